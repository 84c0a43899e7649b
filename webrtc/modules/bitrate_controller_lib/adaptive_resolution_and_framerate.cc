/*
 * Picks a frame size, in pixels, for a bitrate by walking a fixed ladder whose thresholds are
 * scaled by the frame rate. Up and down decisions share that lookup but feed it different frame
 * rates, which by default leaves a gap where neither switches. The current size and last switch
 * time belong to the caller and are passed in for each decision. One process-wide object is
 * created lazily through an atomic pointer.
 */
#include "webrtc/modules/bitrate_controller_lib/adaptive_resolution_and_framerate.h"

#include <algorithm>
#include <atomic>

#include "webrtc/modules/bitrate_controller_lib/bitrate_controller_lib_log.h"

namespace webrtc {
namespace {

struct LadderStep {
  int pixels;
  // Chosen for bitrates up to this many bps per fps; the last step has none.
  int standard_threshold;
  int compact_threshold;
  // What the step needs, bps per fps (the threshold of the step below).
  int standard_needed;
  int compact_needed;
};

// The resolution ladder, smallest first.
constexpr LadderStep kLadder[] = {
    {20480, 4000, 5000, 2000, 1000},         {76800, 8000, 8000, 4000, 5000},
    {176640, 22000, 11000, 8000, 8000},      {307200, 36000, 18000, 22000, 11000},
    {486400, 50000, 25000, 36000, 18000},    {691200, 64000, 32000, 50000, 25000},
    {949760, 72000, 36000, 64000, 32000},    {1228800, 80000, 40000, 72000, 36000},
    {1566720, 87000, 44000, 80000, 40000},   {1920000, 94000, 47000, 87000, 44000},
    {2337280, 100000, 50000, 94000, 47000},  {2764800, 0, 0, 100000, 50000},
};
constexpr int kSteps = sizeof(kLadder) / sizeof(kLadder[0]);

std::atomic<AdaptiveResolutionAndFramerate*> instance{nullptr};

}  // namespace

AdaptiveResolutionAndFramerate::AdaptiveResolutionAndFramerate() {
  BitRateControllerLibLog(kBitRateControllerLibLogInfo, "AdaptiveResolutionAndFramerate()");
}

AdaptiveResolutionAndFramerate::~AdaptiveResolutionAndFramerate() {
  BitRateControllerLibLog(kBitRateControllerLibLogInfo, "~AdaptiveResolutionAndFramerate()");
}

void AdaptiveResolutionAndFramerate::SetNormalUpFrameRate(int fps) {
  normal_up_frame_rate_ = fps;
  BitRateControllerLibLog(kBitRateControllerLibLogInfo, "SetNormalUpFrameRate %d ", fps);
}

void AdaptiveResolutionAndFramerate::SetNormalDownFrameRate(int fps) {
  normal_down_frame_rate_ = fps;
  BitRateControllerLibLog(kBitRateControllerLibLogInfo, "SetNormalDownFrameRate %d ", fps);
}

void AdaptiveResolutionAndFramerate::SetLowestResolutionFrameRate(int fps) {
  lowest_resolution_frame_rate_ = fps;
  BitRateControllerLibLog(kBitRateControllerLibLogInfo, "SetLowestResolutionFrameRate %d ", fps);
}

void AdaptiveResolutionAndFramerate::SetLowestResolution(int pixels) {
  lowest_resolution_ = pixels;
  BitRateControllerLibLog(kBitRateControllerLibLogInfo, "SetLowestResolution %d ", pixels);
}

// Scans from the smallest step, so the thresholds must rise along the ladder. 1,000,000 bps at 20
// fps is 50,000 per fps, which gives 486,400 pixels in the standard table and 2,337,280 in the
// compact one.
int AdaptiveResolutionAndFramerate::ResolutionForBitrate(Table table, int bitrate_bps, int fps) {
  for (int i = 0; i < kSteps - 1; ++i) {
    int threshold = table == Table::kStandard ? kLadder[i].standard_threshold : kLadder[i].compact_threshold;
    // Widened to 64 bits so that a high frame rate cannot overflow the product.
    if (static_cast<int64_t>(threshold) * fps >= bitrate_bps) return kLadder[i].pixels;
  }
  return kLadder[kSteps - 1].pixels;
}

int AdaptiveResolutionAndFramerate::MinBitrateForResolution(Table table, int pixels) {
  // Finds the first step that holds the pixels; sizes beyond the ladder stop at the last step.
  int i = 0;
  while (i < kSteps - 1 && pixels > kLadder[i].pixels) ++i;
  return table == Table::kStandard ? kLadder[i].standard_needed : kLadder[i].compact_needed;
}

int AdaptiveResolutionAndFramerate::UpResolution(Table table, int bitrate_bps, int64_t now_ms,
                                                 int* current_pixels, int64_t last_switch_ms) const {
  int target = ResolutionForBitrate(table, bitrate_bps, normal_up_frame_rate_);
  // A switch exactly 4000 ms old still blocks. The time is only read here, so the caller has to
  // record an up switch itself.
  if (target <= *current_pixels || now_ms - last_switch_ms <= kMinUpSwitchIntervalMs) return -1;
  *current_pixels = target;
  return target;
}

int AdaptiveResolutionAndFramerate::GetDownResolution(int bitrate_bps, int64_t now_ms, int* current_pixels,
                                                      int64_t* last_switch_ms) const {
  // With the default rates, 400,000 bps gives 486,400 pixels here (10 fps) but 307,200 when going
  // up (15 fps), so a stream at either size stays put. The floor need not be a ladder step and is
  // then returned as it is.
  int target = std::max(ResolutionForBitrate(Table::kStandard, bitrate_bps, normal_down_frame_rate_),
                        lowest_resolution_);
  if (target >= *current_pixels) return -1;
  *last_switch_ms = now_ms;
  *current_pixels = target;
  return target;
}

AdaptiveResolutionAndFramerate* GetAdaptiveResolutionAndFramerate() {
  AdaptiveResolutionAndFramerate* current = instance.load();
  if (current) return current;
  AdaptiveResolutionAndFramerate* created = new AdaptiveResolutionAndFramerate();
  // Another thread may have stored its object since the load; the failed exchange then puts that
  // pointer in current. The strong form matters: a spurious failure would leave current null and
  // return it.
  if (!instance.compare_exchange_strong(current, created)) {
    delete created;
    return current;
  }
  return created;
}

// Keeps an existing object and its settings.
int InitAdaptiveResolutionAndFramerate() { return GetAdaptiveResolutionAndFramerate() ? 0 : -1; }

// The exchange lets only one of several concurrent calls delete the object. Pointers obtained
// earlier are invalid afterwards.
void DestroyAdaptiveResolutionAndFramerate() { delete instance.exchange(nullptr); }

}  // namespace webrtc
