/*
 * Holds one process-wide atomic flag, initially off; relaxed order suffices for the flag alone but
 * publishes no other data.
 */
#include "webrtc/modules/video_coding/utility/video_quality_mode_flag.h"

#include <atomic>

namespace webrtc {
namespace {
std::atomic<bool> g_video_quality_mode{false};
}  // namespace

bool VideoQualityModeFlag() {
  return g_video_quality_mode.load(std::memory_order_relaxed);
}

void SetVideoQualityModeFlag(bool on) {
  g_video_quality_mode.store(on, std::memory_order_relaxed);
}

}  // namespace webrtc
