#ifndef WEBRTC_VOICE_ENGINE_CAPTURE_CHANNEL_LIST_H_
#define WEBRTC_VOICE_ENGINE_CAPTURE_CHANNEL_LIST_H_

#include <functional>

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

// The engine's channels as the transmit mixer walks them once per capture
// block; every channel stays alive while it is visited.
class CaptureChannelList {
 public:
  // Calls `visit` for each channel in creation order until it answers false.
  virtual void ForEachCaptureChannel(const std::function<bool(CaptureChannel&)>& visit) const = 0;

 protected:
  virtual ~CaptureChannelList() = default;
};

}  // namespace webrtc

#endif  // WEBRTC_VOICE_ENGINE_CAPTURE_CHANNEL_LIST_H_
