#ifndef WEBRTC_MODULES_AUDIO_CODING_ACM2_MODULE_PACKETIZATION_CALLBACK_H_
#define WEBRTC_MODULES_AUDIO_CODING_ACM2_MODULE_PACKETIZATION_CALLBACK_H_

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

class RTPFragmentationHeader;

// What a packet's frame type says: nothing to send, speech, comfort noise.
enum AudioPacketFrameType { kAudioFrameEmpty = 0, kAudioFrameSpeech = 1, kAudioFrameCN = 2 };

// Receives every packet the audio coding module encodes (the voice
// channel's send road). Called with the module's locks held.
class PacketizationCallback {
 public:
  // The answer is not looked at.
  virtual int32_t SendData(AudioPacketFrameType frame_type, uint8_t payload_type, uint32_t timestamp,
                           int64_t capture_time_ms, const uint8_t* payload_data,
                           float speech_activity, size_t payload_len_bytes,
                           const RTPFragmentationHeader* fragmentation) = 0;

 protected:
  virtual ~PacketizationCallback() = default;
};

// Told the frame type of every packet the module delivers.
class AcmVadCallback {
 public:
  virtual int32_t OnEncodedFrameType(AudioPacketFrameType frame_type) = 0;

 protected:
  virtual ~AcmVadCallback() = default;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_ACM2_MODULE_PACKETIZATION_CALLBACK_H_
