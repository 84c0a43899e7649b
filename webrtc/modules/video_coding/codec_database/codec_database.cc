#include "webrtc/modules/video_coding/codec_database/codec_database.h"

#include <string.h>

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
  if (current_decoder_) current_decoder_->Release();
}

}  // namespace webrtc
