#include "webrtc/modules/video_coding/codec_database/codec_database.h"

#include <string.h>

#include "webrtc/modules/video_coding/codecs/h264/include/h264.h"
#include "webrtc/modules/video_coding/codecs/i420/i420_decoder.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace {

constexpr int32_t kDefaultKeyFrameInterval = 3000;  // frames

// A record with every byte zero, padding included, so that records compare
// equal byte for byte when their fields do.
template <typename Record>
Record Zeroed() {
  Record record;
  memset(static_cast<void*>(&record), 0, sizeof(record));
  return record;
}

}  // namespace

VideoCodecVP8 DefaultVp8CodecSettings() {
  VideoCodecVP8 vp8 = Zeroed<VideoCodecVP8>();
  vp8.resilience = 1;
  vp8.number_of_temporal_layers = 1;
  vp8.denoising_on = true;
  vp8.frame_dropping_on = true;
  vp8.key_frame_interval = kDefaultKeyFrameInterval;
  return vp8;
}

VideoCodecVP9 DefaultVp9CodecSettings() {
  VideoCodecVP9 vp9 = Zeroed<VideoCodecVP9>();
  vp9.resilience_on = true;
  vp9.number_of_temporal_layers = 1;
  vp9.denoising_on = true;
  vp9.frame_dropping_on = true;
  vp9.key_frame_interval = kDefaultKeyFrameInterval;
  vp9.adaptive_qp_on = true;
  vp9.automatic_resize_on = true;
  vp9.number_of_spatial_layers = 1;
  return vp9;
}

VideoCodecH264 DefaultH264CodecSettings() {
  VideoCodecH264 h264 = Zeroed<VideoCodecH264>();
  h264.frame_dropping_on = true;
  h264.key_frame_interval = kDefaultKeyFrameInterval;
  h264.numTempLayer = 3;
  return h264;
}

CodecDatabase::CodecDatabase(VCMEncodedFrameCallback* encoded_frame_callback)
    : encoded_frame_callback_(encoded_frame_callback) {}

CodecDatabase::~CodecDatabase() {
  if (encoder_) encoder_->Release();
  // The current decoder deletes the decoder it wraps unless that is external.
  ReleaseCurrentDecoder();
}

bool CodecDatabase::RegisterReceiveCodec(const VideoCodecSettings& settings,
                                         int number_of_cores, bool require_key_frame) {
  if (number_of_cores < 0) return false;
  DeregisterReceiveCodec(settings.payload_type);
  if (settings.codec_type == kVideoCodecUnknown) return false;
  DecoderItem& item = decoders_[settings.payload_type];
  item.settings = std::make_unique<VideoCodecSettings>(settings);
  item.number_of_cores = number_of_cores;
  item.require_key_frame = require_key_frame;
  return true;
}

bool CodecDatabase::DeregisterReceiveCodec(uint8_t payload_type) {
  if (decoders_.erase(payload_type) == 0) return false;
  if (receive_codec_.payload_type == payload_type) receive_codec_ = VideoCodecSettings();
  return true;
}

void CodecDatabase::RegisterExternalDecoder(VideoDecoder* decoder, uint8_t payload_type) {
  DeregisterExternalDecoder(payload_type);
  external_decoders_[payload_type] = {payload_type, decoder};
}

bool CodecDatabase::DeregisterExternalDecoder(uint8_t payload_type) {
  const auto it = external_decoders_.find(payload_type);
  if (it == external_decoders_.end()) return false;
  // The current decoder may wrap it; the external decoder itself stays.
  if (current_decoder_ && current_decoder_->IsExternal() &&
      current_decoder_->decoder() == it->second.decoder) {
    ReleaseCurrentDecoder();
  }
  DeregisterReceiveCodec(payload_type);
  external_decoders_.erase(it);
  return true;
}

VCMGenericDecoder* CodecDatabase::GetDecoder(const EncodedFrameRecord& frame,
                                             VCMDecodedFrameCallback* callback) {
  if (frame.payload_type == 0 || frame.payload_type == receive_codec_.payload_type) {
    return current_decoder_.get();
  }
  ReleaseCurrentDecoder();
  receive_codec_ = VideoCodecSettings();
  current_decoder_ = CreateAndInitDecoder(frame);
  if (!current_decoder_) return nullptr;
  if (VCMReceiveCallback* receive = callback->ReceiveCallback()) {
    receive->OnIncomingPayloadType(receive_codec_.payload_type);
  }
  if (current_decoder_->RegisterDecodeCompleteCallback(callback) < 0) {
    ReleaseCurrentDecoder();
    receive_codec_ = VideoCodecSettings();
    return nullptr;
  }
  return current_decoder_.get();
}

std::unique_ptr<VCMGenericDecoder> CodecDatabase::CreateAndInitDecoder(
    const EncodedFrameRecord& frame) {
  const uint8_t payload_type = frame.payload_type;
  RTC_LOG(LS_INFO) << "Initializing decoder with payload type '" << static_cast<int>(payload_type)
                   << "'.";
  const auto item = decoders_.find(payload_type);
  if (item == decoders_.end()) {
    RTC_LOG(LS_ERROR) << "Can't find a decoder associated with payload type: "
                      << static_cast<int>(payload_type);
    return nullptr;
  }
  std::unique_ptr<VCMGenericDecoder> decoder;
  const auto external = external_decoders_.find(payload_type);
  if (external != external_decoders_.end()) {
    decoder = std::make_unique<VCMGenericDecoder>(external->second.decoder, true);
  } else if (item->second.settings->codec_type == kVideoCodecH264 && IsH264CodecSupported()) {
    decoder = std::make_unique<VCMGenericDecoder>(CreateH264Decoder().release(), false);
  } else if (item->second.settings->codec_type == kVideoCodecI420) {
    decoder = std::make_unique<VCMGenericDecoder>(new I420Decoder(), false);
  } else {
    RTC_LOG(LS_WARNING) << "No internal decoder of this type exists.";
    return nullptr;
  }
  VideoCodecSettings& settings = *item->second.settings;
  // The first frame's size, so that it forces no later re-initialisation.
  if (frame.image.encoded_width != 0 && frame.image.encoded_height != 0) {
    settings.width = static_cast<uint16_t>(frame.image.encoded_width);
    settings.height = static_cast<uint16_t>(frame.image.encoded_height);
  }
  if (decoder->InitDecode(&settings, item->second.number_of_cores) < 0) {
    decoder->Release();
    return nullptr;
  }
  receive_codec_ = settings;
  return decoder;
}

void CodecDatabase::ReleaseCurrentDecoder() {
  if (!current_decoder_) return;
  current_decoder_->Release();
  current_decoder_.reset();
}

}  // namespace webrtc
