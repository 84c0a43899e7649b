#include "webrtc/modules/video_coding/codec_database/codec_database.h"

#include <string.h>

#include <algorithm>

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

bool SameSimulcastStream(const SimulcastStream& a, const SimulcastStream& b) {
  return a.width == b.width && a.height == b.height &&
         a.number_of_temporal_layers == b.number_of_temporal_layers &&
         a.max_bitrate_kbps == b.max_bitrate_kbps &&
         a.target_bitrate_kbps == b.target_bitrate_kbps &&
         a.min_bitrate_kbps == b.min_bitrate_kbps && a.qp_max == b.qp_max;
}

bool SameH264(const VideoCodecH264& a, const VideoCodecH264& b) {
  return a.frame_dropping_on == b.frame_dropping_on &&
         a.key_frame_interval == b.key_frame_interval && a.sps_length == b.sps_length &&
         a.pps_length == b.pps_length &&
         (a.sps_length == 0 || memcmp(a.sps_data, b.sps_data, a.sps_length) == 0) &&
         (a.pps_length == 0 || memcmp(a.pps_data, b.pps_data, a.pps_length) == 0) &&
         a.profile == b.profile && a.numTempLayer == b.numTempLayer &&
         a.packetization_mode == b.packetization_mode;
}

bool SameVp8(const VideoCodecVP8& a, const VideoCodecVP8& b) {
  return a.picture_loss_indication_on == b.picture_loss_indication_on &&
         a.feedback_mode_on == b.feedback_mode_on && a.complexity == b.complexity &&
         a.resilience == b.resilience &&
         a.number_of_temporal_layers == b.number_of_temporal_layers &&
         a.denoising_on == b.denoising_on && a.error_concealment_on == b.error_concealment_on &&
         a.automatic_resize_on == b.automatic_resize_on &&
         a.frame_dropping_on == b.frame_dropping_on &&
         a.key_frame_interval == b.key_frame_interval &&
         a.temporal_layers_factory == b.temporal_layers_factory;
}

bool SameVp9(const VideoCodecVP9& a, const VideoCodecVP9& b) {
  return a.complexity == b.complexity && a.resilience_on == b.resilience_on &&
         a.number_of_temporal_layers == b.number_of_temporal_layers &&
         a.denoising_on == b.denoising_on && a.frame_dropping_on == b.frame_dropping_on &&
         a.key_frame_interval == b.key_frame_interval && a.adaptive_qp_on == b.adaptive_qp_on &&
         a.automatic_resize_on == b.automatic_resize_on &&
         a.number_of_spatial_layers == b.number_of_spatial_layers &&
         a.flexible_mode == b.flexible_mode;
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

bool CodecDatabase::SetSendCodec(const VideoCodecSettings& settings, int number_of_cores,
                                 size_t max_payload_size) {
  bool reset = pending_encoder_reset_;
  if (history_highest_width_ == 0 && history_highest_height_ == 0) {
    history_highest_width_ = settings.width;
    history_highest_height_ = settings.height;
  }
  if (number_of_cores != number_of_cores_) {
    number_of_cores_ = number_of_cores;
    reset = true;
  }
  if (max_payload_size == 0) max_payload_size = kDefaultPayloadSize;
  if (max_payload_size != max_payload_size_) {
    max_payload_size_ = max_payload_size;
    reset = true;
  }
  VideoCodecSettings new_send_codec = settings;
  if (new_send_codec.max_bitrate_kbps == 0) {
    // One bit per pixel per frame.
    new_send_codec.max_bitrate_kbps = std::max<uint32_t>(
        static_cast<uint32_t>(settings.width) * settings.height * settings.max_framerate / 1000,
        new_send_codec.start_bitrate_kbps);
  }
  if (new_send_codec.start_bitrate_kbps > new_send_codec.max_bitrate_kbps) {
    new_send_codec.start_bitrate_kbps = new_send_codec.max_bitrate_kbps;
  }
  if (!reset) reset = RequiresEncoderReset(new_send_codec);
  send_codec_ = new_send_codec;
  if (!reset) return true;

  if (encoder_) {
    encoder_->Release();
    encoder_.reset();
  }
  encoder_ = std::make_unique<VCMGenericEncoder>(external_encoder_, encoded_frame_callback_,
                                                 internal_source_);
  encoded_frame_callback_->SetInternalSource(internal_source_);
  if (encoder_->InitEncode(&send_codec_, number_of_cores_, max_payload_size_) < 0) {
    RTC_LOG(LS_ERROR) << "Failed to initialize video encoder.";
    encoder_->Release();
    encoder_.reset();
    return false;
  }
  // The settings' key-frame interval governs; an encoder without the
  // switch refuses, which changes nothing.
  encoder_->SetPeriodicKeyFrames(false);
  pending_encoder_reset_ = false;
  return true;
}

bool CodecDatabase::RequiresEncoderReset(const VideoCodecSettings& new_send_codec) {
  if (!encoder_) return true;
  const VideoCodecSettings& old = send_codec_;
  if (new_send_codec.codec_type != old.codec_type ||
      strncmp(new_send_codec.payload_name, old.payload_name, VideoCodecSettings::kPayloadNameSize) !=
          0 ||
      new_send_codec.payload_type != old.payload_type ||
      new_send_codec.max_bitrate_kbps != old.max_bitrate_kbps ||
      new_send_codec.min_bitrate_kbps != old.min_bitrate_kbps ||
      new_send_codec.qp_max != old.qp_max ||
      new_send_codec.number_of_simulcast_streams != old.number_of_simulcast_streams ||
      new_send_codec.mode != old.mode) {
    return true;
  }
  const bool size_changed =
      new_send_codec.width != old.width || new_send_codec.height != old.height;
  if (new_send_codec.mode == kScreensharing && size_changed) return true;

  switch (new_send_codec.codec_type) {
    case kVideoCodecH264: {
      const uint32_t new_area = uint32_t{new_send_codec.width} * new_send_codec.height;
      const uint32_t history_area = uint32_t{history_highest_width_} * history_highest_height_;
      if (new_area > history_area) {
        RTC_LOG(LS_INFO) << "history_highest_width_ " << history_highest_width_
                         << "history_highest_height_ " << history_highest_height_
                         << "new_send_codec->width " << new_send_codec.width
                         << "new_send_codec->height " << new_send_codec.height;
        history_highest_width_ = new_send_codec.width;
        history_highest_height_ = new_send_codec.height;
        return true;
      }
      // The H.264 encoder follows a smaller size by itself.
      if (size_changed) return false;
      if (!SameH264(new_send_codec.codec_specific.H264, old.codec_specific.H264)) return true;
      break;
    }
    case kVideoCodecUnknown:
      return true;
    case kVideoCodecVP9:
      if (size_changed || !SameVp9(new_send_codec.codec_specific.VP9, old.codec_specific.VP9)) {
        return true;
      }
      break;
    case kVideoCodecVP8:
      if (size_changed || !SameVp8(new_send_codec.codec_specific.VP8, old.codec_specific.VP8)) {
        return true;
      }
      break;
    default:
      if (size_changed) return true;
      break;
  }
  for (int i = 0; i < new_send_codec.number_of_simulcast_streams &&
                  i < static_cast<int>(VideoCodecSettings::kMaxSimulcastStreams);
       ++i) {
    if (!SameSimulcastStream(new_send_codec.simulcast_stream[i], old.simulcast_stream[i])) {
      return true;
    }
  }
  return false;
}

void CodecDatabase::RegisterExternalEncoder(VideoEncoder* encoder, uint8_t payload_type,
                                            bool internal_source) {
  external_encoder_ = encoder;
  encoder_payload_type_ = payload_type;
  internal_source_ = internal_source;
  pending_encoder_reset_ = true;
  history_highest_width_ = 0;
  history_highest_height_ = 0;
}

bool CodecDatabase::DeregisterExternalEncoder(uint8_t payload_type, bool* was_send_codec) {
  *was_send_codec = false;
  if (payload_type != encoder_payload_type_) return false;
  if (send_codec_.payload_type == payload_type) {
    if (encoder_) {
      encoder_->Release();
      encoder_.reset();
    }
    send_codec_ = VideoCodecSettings();
    *was_send_codec = true;
  }
  encoder_payload_type_ = 0;
  external_encoder_ = nullptr;
  internal_source_ = false;
  history_highest_width_ = 0;
  history_highest_height_ = 0;
  return true;
}

bool CodecDatabase::MatchesCurrentResolution(int width, int height) const {
  return send_codec_.width == width && send_codec_.height == height;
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
