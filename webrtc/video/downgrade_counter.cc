#include "webrtc/video/downgrade_counter.h"

namespace webrtc {
namespace {

// One step from `from` to the next reason.
void MoveStep(int32_t* counts, int from) {
  --counts[from];
  ++counts[(from + 1) % DowngradeCounter::kReasons];
}

int Total(const int32_t* counts) {
  int total = 0;
  for (int i = 0; i < DowngradeCounter::kReasons; ++i) total += counts[i];
  return total;
}

std::string CountsText(const int32_t* counts) {
  return "quality:" + std::to_string(counts[0]) + " cpu:" + std::to_string(counts[1]) +
         " bandwidth:" + std::to_string(counts[2]);
}

}  // namespace

int DowngradeCounter::TotalFramerate() const { return Total(framerate_); }
int DowngradeCounter::TotalResolution() const { return Total(resolution_); }

void DowngradeCounter::RemoveFramerateStep(AdaptReason reason) {
  if (framerate_[reason] == 0) {
    MoveStep(resolution_, reason);
    MoveStep(framerate_, (reason + 1) % kReasons);
  }
  --framerate_[reason];
}

void DowngradeCounter::RemoveResolutionStep(AdaptReason reason) {
  if (resolution_[reason] == 0) {
    MoveStep(framerate_, reason);
    MoveStep(resolution_, (reason + 1) % kReasons);
  }
  --resolution_[reason];
}

void DowngradeCounter::ClearFramerate() {
  for (int i = 0; i < kReasons; ++i) framerate_[i] = 0;
}

std::string DowngradeCounter::ToString() const {
  return "Downgrade counts: fps: {" + CountsText(framerate_) + "}, resolution: {" + CountsText(resolution_) + "}";
}

}  // namespace webrtc
