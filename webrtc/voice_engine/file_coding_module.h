#ifndef WEBRTC_VOICE_ENGINE_FILE_CODING_MODULE_H_
#define WEBRTC_VOICE_ENGINE_FILE_CODING_MODULE_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "webrtc/api/audio/audio_frame.h"
#include "webrtc/api/audio_codecs/audio_sdp_format.h"
#include "webrtc/modules/audio_coding/acm2/codec_inst.h"

namespace webrtc {

// Receives each packet the audio coding module encodes.
class AudioPacketizationCallback {
 public:
  // 0, or -1 when the packet was not taken.
  virtual int32_t SendData(uint8_t payload_type, uint32_t timestamp, const uint8_t* payload_data,
                           size_t payload_len_bytes) = 0;

 protected:
  virtual ~AudioPacketizationCallback() = default;
};

// The operations of a private audio coding module that the file audio coder
// uses to encode recordings and decode played files: the encoder stack set
// up by the codec manager, the send road, and a receiver over the jitter
// buffer.
class FileCodingModule {
 public:
  virtual ~FileCodingModule() = default;
  // 0 when the codec manager takes the codec and builds the encoder stack.
  virtual int RegisterEncoder(const CodecInst& codec) = 0;
  virtual int RegisterTransportCallback(AudioPacketizationCallback* transport) = 0;
  // 0 or -1; finished packets go to the transport callback.
  virtual int Add10MsData(const AudioFrame& audio_frame) = 0;
  // True when the format is registered as a receive codec under the payload
  // type.
  virtual bool RegisterReceiveCodec(int payload_type, const AudioSdpFormat& format) = 0;
  virtual int IncomingPayload(const uint8_t* payload, size_t payload_length, uint8_t payload_type,
                              uint32_t timestamp) = 0;
  // 10 ms at desired_freq_hz; 0 or -1.
  virtual int PlayoutData10Ms(int desired_freq_hz, AudioFrame* audio_frame) = 0;
};

// The production module: a private audio coding module with the built-in
// codecs, identified by `id` in its log lines.
std::unique_ptr<FileCodingModule> CreateFileCodingModule(int id);

}  // namespace webrtc

#endif  // WEBRTC_VOICE_ENGINE_FILE_CODING_MODULE_H_
