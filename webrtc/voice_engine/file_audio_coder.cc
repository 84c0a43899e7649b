#include "webrtc/voice_engine/file_audio_coder.h"

#include <string.h>

#include "webrtc/modules/audio_coding/codecs/format_conversion/audio_format_conversion.h"

namespace webrtc {

namespace {

// Room for one encoded packet of a recording.
constexpr size_t kMaxEncodedBytes = 3840;

}  // namespace

FileAudioCoder::FileAudioCoder(uint32_t instance_id)
    : FileAudioCoder(instance_id, CreateFileCodingModule(static_cast<int>(instance_id))) {}

FileAudioCoder::FileAudioCoder(uint32_t /*instance_id*/, std::unique_ptr<FileCodingModule> module)
    : module_(std::move(module)) {
  memset(&receive_codec_, 0, sizeof(receive_codec_));
  if (module_) module_->RegisterTransportCallback(this);
}

FileAudioCoder::~FileAudioCoder() = default;

int FileAudioCoder::SetEncodeCodec(const CodecInst& codec) {
  return module_ && module_->RegisterEncoder(codec) == 0 ? 0 : -1;
}

int FileAudioCoder::SetDecodeCodec(const CodecInst& codec) {
  // The record comes from the file or the caller: one that names no SDP
  // format is refused here, before the conversion's checks could stop the
  // process.
  if (!module_ || !CanConvertCodecInst(codec) ||
      !module_->RegisterReceiveCodec(codec.pltype, CodecInstToAudioSdpFormat(codec))) {
    return -1;
  }
  receive_codec_ = codec;
  return 0;
}

int FileAudioCoder::Decode(AudioFrame* decoded_audio, uint32_t frequency_hz, const int8_t* payload,
                           size_t payload_length) {
  if (!module_) return -1;
  if (payload_length > 0) {
    decode_timestamp_ += static_cast<uint32_t>(receive_codec_.pacsize);
    if (module_->IncomingPayload(reinterpret_cast<const uint8_t*>(payload), payload_length,
                                 static_cast<uint8_t>(receive_codec_.pltype),
                                 decode_timestamp_) == -1) {
      return -1;
    }
  }
  return module_->PlayoutData10Ms(static_cast<int>(frequency_hz), decoded_audio);
}

int FileAudioCoder::Encode(const AudioFrame& audio, int8_t* encoded_data, size_t* encoded_length) {
  if (!module_) return -1;
  encode_frame_.CopyFrom(audio);
  encode_frame_.timestamp_ = encode_timestamp_;
  encode_timestamp_ += static_cast<uint32_t>(encode_frame_.samples_per_channel_);
  encoded_length_ = 0;
  encoded_data_ = encoded_data;
  encoded_capacity_ = kMaxEncodedBytes;
  const int result = module_->Add10MsData(encode_frame_);
  encoded_data_ = nullptr;
  if (result == -1) return -1;
  *encoded_length = encoded_length_;
  return 0;
}

int32_t FileAudioCoder::SendData(uint8_t /*payload_type*/, uint32_t /*timestamp*/,
                                 const uint8_t* payload_data, size_t payload_len_bytes) {
  // A packet larger than the recorder's buffer is dropped, not written past it.
  if (encoded_data_ == nullptr || payload_len_bytes > encoded_capacity_) return -1;
  memcpy(encoded_data_, payload_data, payload_len_bytes);
  encoded_length_ = payload_len_bytes;
  return 0;
}

}  // namespace webrtc
