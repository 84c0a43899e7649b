/*
 * Builds the codec settings record from the application's encoder configuration and its list of
 * streams. The payload name picks the codec type, then codec-specific settings are filled in, and
 * last the sizes and bitrates of the streams are gathered into limits for the whole codec. The
 * order matters, because later steps overwrite or read what earlier ones set.
 * VCMGenericEncoder::InitEncode takes its stream count, frame rate and timing thresholds from such
 * a record.
 */
#include "webrtc/modules/video_coding/codec_database/video_codec_initializer.h"

#include <string.h>

#include <algorithm>

#include "webrtc/modules/video_coding/codec_database/codec_database.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace {

constexpr uint32_t kMinBitrateKbps = 10;
constexpr TimingFrameTriggerThresholds kTimingFrameThresholds = {200, 250};

// Thresholds lie between layers, so there is one layer more than thresholds: none gives 1, two
// give 3.
uint8_t TemporalLayers(const VideoStreamLayer& stream) {
  return static_cast<uint8_t>(stream.temporal_layer_thresholds_bps.size() + 1);
}

}  // namespace

// With no streams it returns false and leaves `codec` untouched.
bool VideoCodecInitializer::SetupCodec(const VideoEncoderSettings& config,
                                       const std::string& payload_name, int payload_type,
                                       const std::vector<VideoStreamLayer>& streams,
                                       bool nack_enabled, VideoCodecSettings* codec) {
  if (streams.empty())
    return false;
  *codec = VideoEncoderConfigToVideoCodec(config, streams, payload_name, payload_type,
                                          nack_enabled);
  return true;
}

VideoCodecSettings VideoCodecInitializer::VideoEncoderConfigToVideoCodec(
    const VideoEncoderSettings& config, const std::vector<VideoStreamLayer>& streams,
    const std::string& payload_name, int payload_type, bool nack_enabled) {
  // The code below reads streams[0] and streams.back() without further checks.
  RTC_CHECK(!streams.empty());
  VideoCodecSettings codec;
  // An unknown payload name is not an error: it becomes the generic codec, which gets no
  // codec-specific defaults below.
  codec.codec_type = VideoCodecTypeFromName(payload_name).value_or(kVideoCodecGeneric);

  const bool screen = config.content_type == VideoEncoderSettings::ContentType::kScreen;
  if (screen) {
    codec.mode = kScreensharing;
    // Exactly one threshold means two temporal layers; a threshold of 200000 bps then gives a
    // target of 200 kbps.
    if (streams[0].temporal_layer_thresholds_bps.size() == 1)
      codec.target_bitrate_kbps = streams[0].temporal_layer_thresholds_bps[0] / 1000;
  } else {
    codec.mode = kRealtimeVideo;
  }

  const bool specific = config.encoder_specific_settings != nullptr;
  // The application's settings go in before the switch, so the layer counts and the resilience
  // value set there win over them.
  if (specific)
    config.encoder_specific_settings->FillVideoCodec(&codec);

  switch (codec.codec_type) {
    case kVideoCodecVP8: {
      if (!specific)
        codec.codec_specific.VP8 = DefaultVp8CodecSettings();
      codec.codec_specific.VP8.number_of_temporal_layers = TemporalLayers(streams.back());
      // Resilience is turned off only when no stream has temporal layers and lost packets can be
      // sent again through NACK.
      const bool any_thresholds =
          std::any_of(streams.begin(), streams.end(), [](const VideoStreamLayer& s) {
            return !s.temporal_layer_thresholds_bps.empty();
          });
      if (!any_thresholds && nack_enabled) {
        RTC_LOG(LS_INFO) << "No temporal layers and nack enabled -> resilience off";
        codec.codec_specific.VP8.resilience = 0;
      }
      break;
    }
    case kVideoCodecVP9:
      if (!specific)
        codec.codec_specific.VP9 = DefaultVp9CodecSettings();
      if (screen && specific)
        codec.codec_specific.VP9.flexible_mode = true;
      codec.codec_specific.VP9.number_of_temporal_layers = TemporalLayers(streams.back());
      break;
    case kVideoCodecH264:
      if (!specific)
        codec.codec_specific.H264 = DefaultH264CodecSettings();
      break;
    default:
      break;
  }

  // Longer names are cut to leave room for the terminating zero.
  const size_t name_length = std::min(payload_name.size(), VideoCodecSettings::kPayloadNameSize - 1);
  memcpy(codec.payload_name, payload_name.data(), name_length);
  codec.payload_name[name_length] = '\0';
  codec.payload_type = static_cast<uint8_t>(payload_type);

  // A record holds four streams; more would write past it.
  const size_t stream_count = std::min(streams.size(), VideoCodecSettings::kMaxSimulcastStreams);
  codec.number_of_simulcast_streams = static_cast<uint8_t>(stream_count);
  const uint32_t first_min_kbps = static_cast<uint32_t>(streams[0].min_bitrate_bps / 1000);
  codec.min_bitrate_kbps = first_min_kbps > kMinBitrateKbps ? first_min_kbps : kMinBitrateKbps;
  codec.timing_frame_thresholds = kTimingFrameThresholds;

  if (codec.codec_type == kVideoCodecVP9) {
    // Surplus spatial layers are left out, as the record's array has a fixed size.
    const size_t layers =
        std::min(config.spatial_layers.size(), VideoCodecSettings::kMaxSpatialLayers);
    std::copy_n(config.spatial_layers.begin(), layers, codec.spatial_layers);
  }

  // The codec takes the largest width, height and qp_max of its streams, the smallest minimum
  // bitrate and the sum of the maximums: streams of 500 and 1500 kbps give 2000.
  for (size_t i = 0; i < stream_count; ++i) {
    const VideoStreamLayer& stream = streams[i];
    SimulcastStream& sim = codec.simulcast_stream[i];
    sim.width = static_cast<uint16_t>(stream.width);
    sim.height = static_cast<uint16_t>(stream.height);
    sim.number_of_temporal_layers = TemporalLayers(stream);
    sim.max_bitrate_kbps = static_cast<uint32_t>(stream.max_bitrate_bps / 1000);
    sim.target_bitrate_kbps = static_cast<uint32_t>(stream.target_bitrate_bps / 1000);
    sim.min_bitrate_kbps = static_cast<uint32_t>(stream.min_bitrate_bps / 1000);
    sim.qp_max = static_cast<uint32_t>(stream.max_qp);
    codec.width = std::max(codec.width, sim.width);
    codec.height = std::max(codec.height, sim.height);
    codec.min_bitrate_kbps = std::min(static_cast<uint16_t>(codec.min_bitrate_kbps),
                                      static_cast<uint16_t>(stream.min_bitrate_bps / 1000));
    codec.max_bitrate_kbps += sim.max_bitrate_kbps;
    codec.qp_max = std::max(codec.qp_max, sim.qp_max);
  }

  // The smallest stream minimum may lie below the floor the first stream's
  // was held to; the floor holds for the codec as well.
  codec.min_bitrate_kbps = std::max(codec.min_bitrate_kbps, kMinBitrateKbps);
  // This applies when the stream maximums add up to 0 kbps. For 1280x720 at 30 frames, 1280 * 720
  // * 30 / 1000 gives 27648 kbps. The 64-bit product avoids overflow, and the clamp turns a
  // negative frame rate into 0, which the floor below lifts to 10.
  if (codec.max_bitrate_kbps == 0) {
    // One bit per pixel.
    const int64_t bits = int64_t{codec.width} * codec.height * streams[0].max_framerate / 1000;
    codec.max_bitrate_kbps = static_cast<uint32_t>(std::clamp<int64_t>(bits, 0, UINT32_MAX));
  }
  if (codec.max_bitrate_kbps < kMinBitrateKbps)
    codec.max_bitrate_kbps = kMinBitrateKbps;
  // The first stream's frame rate stands for the whole codec; those of other streams are not
  // looked at.
  codec.max_framerate = static_cast<uint32_t>(streams[0].max_framerate);
  return codec;
}

}  // namespace webrtc
