#ifndef UA_DEVICE_MANAGER_VIDEO_SOURCE_SDK_VIDEO_SOURCE_DISPENSE_H_
#define UA_DEVICE_MANAGER_VIDEO_SOURCE_SDK_VIDEO_SOURCE_DISPENSE_H_

#include <stdint.h>

#include "ua/base/drop_burst.h"
#include "ua/device_manager/video_source/frame_geometry.h"
#include "ua/device_manager/video_source/sdk_video_source_base.h"

// A local video source with the frame path: every raw frame a producer
// hands to DeliverFrame is counted by the device monitor and handed to each
// sink through its adapter, all under the source mutex on the producer's
// thread. Frame conversion, aspect adaptation, raw-frame observers and
// effects come with the video-processing objects: until then I420 frames
// get their planes and every other type passes on as given.
class SDKVideoSourceDispense : public SDKVideoSourceBase {
 public:
  static constexpr int kNoKind = -1;  // the external-input proxy's
  static constexpr int kCameraKind = 0;
  static constexpr int kScreenKind = 1;
  static constexpr int kSubscriptionKind = 3;
  static constexpr int32_t kDefaultAdaptMode = 4;

  SDKVideoSourceDispense();
  explicit SDKVideoSourceDispense(int kind);
  ~SDKVideoSourceDispense() override;

  // The frame entry; 0 always. A frame whose planes do not fit in its
  // length is dropped, with a line per burst.
  int DeliverFrame(const ProducedFrame& frame);
  // Frames come from the application's external input, adapted by `mode`.
  void SetExternalInputSource(bool external_source, int32_t adapt_mode);

  int kind() const { return kind_; }
  bool external_source();
  int32_t adapt_mode();

 private:
  const int kind_;
  bool external_source_ RTC_GUARDED_BY(mutex_) = false;
  int32_t adapt_mode_ RTC_GUARDED_BY(mutex_) = kDefaultAdaptMode;
  DropBurst misfit_frames_ RTC_GUARDED_BY(mutex_);
};

#endif  // UA_DEVICE_MANAGER_VIDEO_SOURCE_SDK_VIDEO_SOURCE_DISPENSE_H_
