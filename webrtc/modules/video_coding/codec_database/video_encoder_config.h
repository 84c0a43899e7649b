#ifndef WEBRTC_MODULES_VIDEO_CODING_CODEC_DATABASE_VIDEO_ENCODER_CONFIG_H_
#define WEBRTC_MODULES_VIDEO_CODING_CODEC_DATABASE_VIDEO_ENCODER_CONFIG_H_

#include <stddef.h>

#include <vector>

#include "webrtc/modules/rtp_rtcp/include/video_codec_settings.h"
#include "webrtc/rtc_base/refcount.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

namespace webrtc {

// One simulcast or spatial layer as the encoder is asked to produce it.
struct VideoStreamLayer {
  size_t width = 0;
  size_t height = 0;
  int max_framerate = -1;
  int min_bitrate_bps = -1;
  int target_bitrate_bps = -1;
  int max_bitrate_bps = -1;
  int max_qp = -1;
  std::vector<int> temporal_layer_thresholds_bps;
};

// The codec-specific part of an encoder configuration, shared between
// copies of the configuration.
class EncoderSpecificSettings : public rtc::RefCountInterface {
 public:
  // Copies this holder's part into `codec` when the codec's type is the
  // one the holder carries; any other type leaves the codec alone.
  void FillVideoCodec(VideoCodecSettings* codec) const;

 protected:
  ~EncoderSpecificSettings() override = default;
  // Each does nothing unless the holder carries that codec.
  virtual void FillVideoCodecVp8(VideoCodecVP8* /*vp8*/) const {}
  virtual void FillVideoCodecVp9(VideoCodecVP9* /*vp9*/) const {}
  virtual void FillVideoCodecH264(VideoCodecH264* /*h264*/) const {}
};

class H264EncoderSpecificSettings : public EncoderSpecificSettings {
 public:
  explicit H264EncoderSpecificSettings(const VideoCodecH264& specifics) : specifics_(specifics) {}

 private:
  void FillVideoCodecH264(VideoCodecH264* h264) const override { *h264 = specifics_; }
  const VideoCodecH264 specifics_;
};

class Vp8EncoderSpecificSettings : public EncoderSpecificSettings {
 public:
  explicit Vp8EncoderSpecificSettings(const VideoCodecVP8& specifics) : specifics_(specifics) {}

 private:
  void FillVideoCodecVp8(VideoCodecVP8* vp8) const override { *vp8 = specifics_; }
  const VideoCodecVP8 specifics_;
};

class Vp9EncoderSpecificSettings : public EncoderSpecificSettings {
 public:
  explicit Vp9EncoderSpecificSettings(const VideoCodecVP9& specifics) : specifics_(specifics) {}

 private:
  void FillVideoCodecVp9(VideoCodecVP9* vp9) const override { *vp9 = specifics_; }
  const VideoCodecVP9 specifics_;
};

// Makes the layers of a resolution (the video media channel's simulcast
// rules); shared between copies of the configuration.
class VideoStreamFactoryInterface : public rtc::RefCountInterface {
 public:
  virtual std::vector<VideoStreamLayer> CreateEncoderStreams(int width, int height,
                                                             size_t number_of_streams) = 0;

 protected:
  ~VideoStreamFactoryInterface() override = default;
};

// What the video media channel asks of a send stream's encoder. Copies
// share the factory and the codec-specific settings; a move hands them on.
struct VideoEncoderSettings {
  enum class ContentType { kRealtimeVideo = 0, kScreen = 1 };

  rtc::scoped_refptr<VideoStreamFactoryInterface> video_stream_factory;
  ContentType content_type = ContentType::kRealtimeVideo;
  rtc::scoped_refptr<EncoderSpecificSettings> encoder_specific_settings;
  // The VP9 spatial layers, at most VideoCodecSettings::kMaxSpatialLayers.
  std::vector<SpatialLayer> spatial_layers;
  int min_transmit_bitrate_bps = 0;
  int max_bitrate_bps = 0;
  size_t number_of_streams = 0;
  // The stream keeps its frame rate under loss, as screen content does.
  bool loss_framerate_cap_exempt = false;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_CODEC_DATABASE_VIDEO_ENCODER_CONFIG_H_
