#ifndef WEBRTC_VOICE_ENGINE_FILE_AUDIO_CODER_H_
#define WEBRTC_VOICE_ENGINE_FILE_AUDIO_CODER_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "webrtc/api/audio/audio_frame.h"
#include "webrtc/modules/audio_coding/acm2/codec_inst.h"
#include "webrtc/voice_engine/file_coding_module.h"

namespace webrtc {

// Encodes recorded frames and decodes played packets of a file through a
// private audio coding module.
class FileAudioCoder : public AudioPacketizationCallback {
 public:
  // Over the production module.
  explicit FileAudioCoder(uint32_t instance_id);
  // Over the given module (none: every codec is refused).
  FileAudioCoder(uint32_t instance_id, std::unique_ptr<FileCodingModule> module);
  ~FileAudioCoder() override;
  FileAudioCoder(const FileAudioCoder&) = delete;
  FileAudioCoder& operator=(const FileAudioCoder&) = delete;

  int SetEncodeCodec(const CodecInst& codec);
  int SetDecodeCodec(const CodecInst& codec);
  // Inserts the payload (if any) and pulls 10 ms at frequency_hz into the frame.
  int Decode(AudioFrame* decoded_audio, uint32_t frequency_hz, const int8_t* payload,
             size_t payload_length);
  // Encodes the frame; encoded_length is 0 until a packet is complete.
  int Encode(const AudioFrame& audio, int8_t* encoded_data, size_t* encoded_length);

  int32_t SendData(uint8_t payload_type, uint32_t timestamp, const uint8_t* payload_data,
                   size_t payload_len_bytes) override;

 private:
  const std::unique_ptr<FileCodingModule> module_;
  CodecInst receive_codec_;
  uint32_t encode_timestamp_ = 0;
  int8_t* encoded_data_ = nullptr;
  size_t encoded_length_ = 0;
  size_t encoded_capacity_ = 0;
  uint32_t decode_timestamp_ = 0;
  AudioFrame encode_frame_;
};

}  // namespace webrtc

#endif  // WEBRTC_VOICE_ENGINE_FILE_AUDIO_CODER_H_
