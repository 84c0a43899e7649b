#include "webrtc/media/engine/simulcast.h"

#include <ctype.h>
#include <stdint.h>

#include <algorithm>
#include <string>

#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/field_trial.h"

namespace cricket {
namespace {

struct SimulcastFormat {
  int width;
  int height;
  int max_layers;
  int max_bitrate_kbps;
  int target_bitrate_kbps;
  int min_bitrate_kbps;
};

// Searched from the top: a row applies to sizes of at least its pixels.
constexpr SimulcastFormat kSimulcastLayerTable[] = {
    {1920, 1080, 3, 5000, 4000, 800}, {1280, 720, 3, 2500, 2500, 600},
    {960, 540, 3, 900, 900, 450},     {640, 360, 2, 700, 500, 150},
    {480, 270, 2, 450, 350, 150},     {320, 180, 1, 200, 150, 30},
    {0, 0, 1, 200, 150, 30}};

constexpr int kSimulcastTemporalLayers = 3;
constexpr int kMinVideoBitrateBps = 10000;
constexpr int kScreenshareBaseLayerFramerate = 5;
constexpr int kMinScreenshareLayerKbps = 50;
constexpr int kMaxScreenshareLayerKbps = 6000;

// What a negative pixel count reads: no row, every figure -1.
constexpr SimulcastFormat kNoSimulcastFormat = {0, 0, -1, -1, -1, -1};

// The row for a size, the first whose pixels the size reaches.
const SimulcastFormat& FindSimulcastFormat(int width, int height) {
  const int64_t pixels = int64_t{width} * height;
  if (pixels >= 0) {
    for (const SimulcastFormat& row : kSimulcastLayerTable) {
      if (pixels >= int64_t{row.width} * row.height) return row;
    }
  }
  return kNoSimulcastFormat;
}

// A decimal as the "%d" conversion reads it (white space, a sign, digits),
// without its overflow: false when no digit follows or the value leaves
// the int range.
bool ReadDecimal(const std::string& text, size_t* pos, int* value) {
  size_t i = *pos;
  while (i < text.size() && isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const size_t digits_start = i;
  int64_t magnitude = 0;
  while (i < text.size() && isdigit(static_cast<unsigned char>(text[i]))) {
    magnitude = magnitude * 10 + (text[i++] - '0');
    if (magnitude > int64_t{1} << 31) return false;
  }
  if (i == digits_start) return false;
  const int64_t signed_value = negative ? -magnitude : magnitude;
  if (signed_value > INT32_MAX) return false;
  *value = static_cast<int>(signed_value);
  *pos = i;
  return true;
}

// "<base>-<upper>", anything after the second number ignored.
bool ParseLayerRates(const std::string& text, int* base_kbps, int* upper_kbps) {
  size_t pos = 0;
  if (!ReadDecimal(text, &pos, base_kbps)) return false;
  if (pos >= text.size() || text[pos] != '-') return false;
  ++pos;
  return ReadDecimal(text, &pos, upper_kbps);
}

int ClampToInt(int64_t value) {
  return static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// A figure of no row stays -1.
int KbpsToBps(int kbps) { return kbps < 0 ? kbps : kbps * 1000; }

}  // namespace

bool UseSimulcastScreenshare() { return webrtc::field_trial::IsEnabled("WebRTC-SimulcastScreenshare"); }

ScreenshareLayerRates GetScreenshareLayerRates() {
  const std::string group = webrtc::field_trial::FindFullName("WebRTC-ScreenshareLayerRates");
  ScreenshareLayerRates rates;
  if (group.empty()) return rates;
  int base_kbps = 0;
  int upper_kbps = 0;
  if (ParseLayerRates(group, &base_kbps, &upper_kbps) && base_kbps >= kMinScreenshareLayerKbps &&
      upper_kbps <= kMaxScreenshareLayerKbps && base_kbps <= upper_kbps) {
    rates.base_layer_kbps = base_kbps;
    rates.upper_layer_kbps = upper_kbps;
    return rates;
  }
  RTC_LOG(LS_WARNING) << "Unable to parse WebRTC-ScreenshareLayerRates field trial group: '"
                      << group << "'.";
  return rates;
}

bool SlotSimulcastMaxResolution(int layers, int* width, int* height) {
  const int64_t pixels = int64_t{*width} * *height;
  if (pixels >= 0) {
    for (const SimulcastFormat& row : kSimulcastLayerTable) {
      if (pixels >= int64_t{row.width} * row.height && row.max_layers == layers) {
        *width = row.width;
        *height = row.height;
        RTC_LOG(LS_INFO) << "SlotSimulcastMaxResolution to width:" << *width
                         << " height:" << *height;
        return true;
      }
    }
  }
  RTC_LOG(LS_ERROR) << "SlotSimulcastMaxResolution";
  return false;
}

std::vector<webrtc::VideoStreamLayer> GetSimulcastConfig(int max_streams, int width, int height,
                                                         int max_bitrate_bps, int max_qp,
                                                         int max_framerate, bool is_screencast) {
  int layers = is_screencast ? (UseSimulcastScreenshare() ? 2 : 1)
                             : FindSimulcastFormat(width, height).max_layers;
  // A size of no row allows any number of layers, more than asked for.
  const bool unlimited = layers < 0;
  if (unlimited || layers > max_streams) {
    if (!SlotSimulcastMaxResolution(max_streams, &width, &height)) return {};
    layers = max_streams;
  }

  std::vector<webrtc::VideoStreamLayer> streams(layers);
  if (!is_screencast) {
    width = (width >> (layers - 1)) << (layers - 1);
    height = (height >> (layers - 1)) << (layers - 1);
  }
  const ScreenshareLayerRates rates =
      is_screencast ? GetScreenshareLayerRates() : ScreenshareLayerRates();
  for (int s = layers - 1; s >= 0; --s) {
    webrtc::VideoStreamLayer& stream = streams[s];
    stream.width = static_cast<size_t>(width);
    stream.height = static_cast<size_t>(height);
    stream.max_qp = max_qp;
    if (is_screencast && s == 0) {
      stream.min_bitrate_bps = kMinVideoBitrateBps;
      stream.target_bitrate_bps = rates.base_layer_kbps * 1000;
      stream.max_bitrate_bps = rates.upper_layer_kbps * 1000;
      stream.temporal_layer_thresholds_bps = {rates.base_layer_kbps * 1000};
      stream.max_framerate = kScreenshareBaseLayerFramerate;
    } else {
      stream.temporal_layer_thresholds_bps.assign(kSimulcastTemporalLayers - 1, 0);
      const SimulcastFormat& row = FindSimulcastFormat(width, height);
      stream.max_bitrate_bps = KbpsToBps(row.max_bitrate_kbps);
      stream.target_bitrate_bps = KbpsToBps(row.target_bitrate_kbps);
      stream.min_bitrate_bps = KbpsToBps(row.min_bitrate_kbps);
      stream.max_framerate = max_framerate;
    }
    if (!is_screencast) {
      width /= 2;
      height /= 2;
    }
  }

  // What the ceiling leaves above the lower layers' targets, counted in 64
  // bits: a ceiling near the int range must not wrap.
  int64_t lower_targets_bps = 0;
  for (int s = 0; s + 1 < layers; ++s) lower_targets_bps += streams[s].target_bitrate_bps;
  const int64_t top_max_bps = int64_t{max_bitrate_bps} - lower_targets_bps;
  if (top_max_bps > streams.back().max_bitrate_bps)
    streams.back().max_bitrate_bps = ClampToInt(top_max_bps);
  return streams;
}

}  // namespace cricket
