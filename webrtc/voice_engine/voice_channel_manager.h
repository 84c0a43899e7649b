#ifndef WEBRTC_VOICE_ENGINE_VOICE_CHANNEL_MANAGER_H_
#define WEBRTC_VOICE_ENGINE_VOICE_CHANNEL_MANAGER_H_

#include <stddef.h>

#include "webrtc/api/audio/audio_frame.h"
#include "webrtc/modules/audio_coding/acm2/codec_inst.h"

namespace webrtc {

// A voice channel as the capture side sees it.
class CaptureChannel {
 public:
  virtual bool Sending() const = 0;
  // Whether the channel's input is muted.
  virtual bool InputMute() const = 0;
  // 0 and the send codec, -1 when there is none.
  virtual int GetSendCodec(CodecInst* codec) const = 0;
  // Hands one processed 10 ms capture frame to the channel's encoder.
  virtual void EncodeCapturedFrame(const AudioFrame& audio_frame) = 0;

 protected:
  virtual ~CaptureChannel() = default;
};

// The engine's channel registry as the transmit mixer walks it once per
// capture block; the registry keeps the channels alive during the walk.
class VoiceChannelManager {
 public:
  virtual size_t NumChannels() const = 0;
  virtual CaptureChannel* GetChannel(size_t index) const = 0;

 protected:
  virtual ~VoiceChannelManager() = default;
};

// Told about the voice engine's asynchronous errors.
class VoiceEngineObserver {
 public:
  virtual void CallbackOnError(int channel, int error_code) = 0;

 protected:
  virtual ~VoiceEngineObserver() = default;
};

}  // namespace webrtc

#endif  // WEBRTC_VOICE_ENGINE_VOICE_CHANNEL_MANAGER_H_
