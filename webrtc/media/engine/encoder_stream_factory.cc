/*
 * Works out size, frame rate, bitrate limits and temporal layers for each stream of a video
 * encoder. CreateEncoderStreams either hands the whole job to GetSimulcastConfig or fills in one
 * stream itself. For a single stream the size is settled first, since the default bitrate is
 * looked up from it. The VP9 trial matters only on the single-stream path.
 */
#include "webrtc/media/engine/encoder_stream_factory.h"

#include <stdio.h>

#include <algorithm>

#include "webrtc/media/base/codec.h"
#include "webrtc/media/engine/simulcast.h"
#include "webrtc/system_wrappers/include/field_trial.h"

namespace cricket {
namespace {

constexpr int kMinStreamBitrateBps = 10000;
constexpr int kSmallStreamLongSide = 160;
constexpr int kSmallStreamFramerate = 10;

// The small stream's size: the long side at most 160, the short side at
// most 90 for wide frames (aspect above 1.5), else 120; never enlarged.
void ClampToSmallStream(int* width, int* height) {
  const int long_side = std::max(*width, *height);
  const int short_side = std::min(*width, *height);
  // 1280x720 has aspect 1.78 and becomes 160x90; 640x480 has 1.33 and becomes 160x120; 480x640
  // becomes 120x160. Testing short_side first avoids dividing by zero. Each side is capped by
  // itself, so other aspects are not kept exactly.
  const int cap = short_side > 0 && static_cast<double>(long_side) / short_side > 1.5 ? 90 : 120;
  if (*width >= *height) {
    *width = std::min(*width, kSmallStreamLongSide);
    *height = std::min(*height, cap);
  } else {
    *width = std::min(*width, cap);
    *height = std::min(*height, kSmallStreamLongSide);
  }
}

}  // namespace

int DefaultMaxBitrateBps(int width, int height) {
  // Multiplied in 64 bits so that large sides cannot overflow an int.
  const int64_t pixels = static_cast<int64_t>(width) * height;
  // The bounds are inclusive: 640x480 is 307200 pixels and gets 1700000, while 1280x720 is 921600
  // and gets 2500000.
  if (pixels <= 76800) return 600000;
  if (pixels <= 307200) return 1700000;
  if (pixels <= 518400) return 2000000;
  return 2500000;
}

std::optional<Vp9SvcLayers> Vp9SvcLayersFromTrial() {
  const std::string value = webrtc::field_trial::FindFullName("WebRTC-SupportVP9SVC");
  Vp9SvcLayers layers;
  // sscanf must fill both counts before they are compared, as Vp9SvcLayers gives them no initial
  // value.
  if (value.empty() ||
      sscanf(value.c_str(), "EnabledByFlag_%dSL%dTL", &layers.spatial, &layers.temporal) != 2 ||
      layers.spatial < 1 || layers.spatial > 2 || layers.temporal < 1 || layers.temporal > 3) {
    return std::nullopt;
  }
  return layers;
}

std::vector<webrtc::VideoStreamLayer> EncoderStreamFactory::CreateEncoderStreams(
    int width, int height, size_t number_of_streams) {
  // A VP8 screencast in conference mode takes the simulcast path even when one stream is asked
  // for.
  if (number_of_streams > 1 || (CodecNamesEq(settings_.codec_name, "VP8") &&
                                settings_.is_screencast && settings_.conference_mode)) {
    return GetSimulcastConfig(static_cast<int>(number_of_streams), width, height,
                              settings_.max_bitrate_bps, settings_.max_qp, settings_.max_framerate,
                              settings_.is_screencast);
  }
  webrtc::VideoStreamLayer stream;
  stream.width = width;
  stream.height = height;
  stream.max_framerate = settings_.max_framerate;
  if (settings_.small_stream) {
    // Overwrites the parameters themselves, so the bitrate lookup below sees the reduced size:
    // 160x90 gives 600000.
    ClampToSmallStream(&width, &height);
    stream.width = width;
    stream.height = height;
    stream.max_framerate = kSmallStreamFramerate;
  }
  // The bitrate follows the size actually encoded: a small stream asking
  // for the bitrate of its camera input would overshoot it many times.
  const int max_bitrate_bps = settings_.max_bitrate_bps > 0 ? settings_.max_bitrate_bps
                                                            : DefaultMaxBitrateBps(width, height);
  stream.min_bitrate_bps = kMinStreamBitrateBps;
  stream.target_bitrate_bps = max_bitrate_bps;
  stream.max_bitrate_bps = max_bitrate_bps;
  stream.max_qp = settings_.max_qp;
  if (CodecNamesEq(settings_.codec_name, "VP9") && !settings_.is_screencast) {
    // One threshold fewer than there are temporal layers: "EnabledByFlag_2SL3TL" gives two
    // entries, a single layer none. The spatial count is not used here.
    if (const std::optional<Vp9SvcLayers> layers = Vp9SvcLayersFromTrial())
      stream.temporal_layer_thresholds_bps.resize(layers->temporal - 1);
  }
  return {stream};
}

}  // namespace cricket
