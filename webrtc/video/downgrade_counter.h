#ifndef WEBRTC_VIDEO_DOWNGRADE_COUNTER_H_
#define WEBRTC_VIDEO_DOWNGRADE_COUNTER_H_

#include <stdint.h>

#include <string>

#include "webrtc/modules/video_coding/utility/quality_scaler.h"

namespace webrtc {

// The frame-rate and resolution steps taken down, per adaptation reason.
class DowngradeCounter {
 public:
  using AdaptReason = AdaptationObserverInterface::AdaptReason;
  static constexpr int kReasons = 3;

  int framerate(AdaptReason reason) const { return framerate_[reason]; }
  int resolution(AdaptReason reason) const { return resolution_[reason]; }
  int TotalFramerate() const;
  int TotalResolution() const;

  void AddFramerateStep(AdaptReason reason) { ++framerate_[reason]; }
  void AddResolutionStep(AdaptReason reason) { ++resolution_[reason]; }
  // A step back for a reason without a step of its kind first moves steps
  // along the reasons (a step down and its step up may have other reasons).
  void RemoveFramerateStep(AdaptReason reason);
  void RemoveResolutionStep(AdaptReason reason);
  void ClearFramerate();

  // "Downgrade counts: fps: {quality:0 cpu:0 bandwidth:0}, resolution: {...}"
  std::string ToString() const;

 private:
  int32_t framerate_[kReasons] = {0, 0, 0};
  int32_t resolution_[kReasons] = {0, 0, 0};
};

}  // namespace webrtc

#endif  // WEBRTC_VIDEO_DOWNGRADE_COUNTER_H_
