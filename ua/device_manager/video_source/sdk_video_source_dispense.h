#ifndef UA_DEVICE_MANAGER_VIDEO_SOURCE_SDK_VIDEO_SOURCE_DISPENSE_H_
#define UA_DEVICE_MANAGER_VIDEO_SOURCE_SDK_VIDEO_SOURCE_DISPENSE_H_

#include <stdint.h>

#include "ua/base/drop_burst.h"
#include "ua/device_manager/video_source/aspect_adaptation.h"
#include "ua/device_manager/video_source/debug_input.h"
#include "ua/device_manager/video_source/frame_conversion.h"
#include "ua/device_manager/video_source/frame_geometry.h"
#include "ua/device_manager/video_source/grow_only_buffer.h"
#include "ua/device_manager/video_source/sdk_video_source_base.h"

// A local video source with the frame path. Every raw frame a producer
// hands to DeliverFrame, on the producer's thread and under the source
// mutex, is counted by the device monitor, checked, converted to I420,
// adapted to the target's aspect, shown to the raw-frame observers, run
// through the stream's effects and handed to each sink through its
// adapter. The first renderer gets a copy of its own when its preview must
// differ from the published frame (a watermark hidden from the preview or
// drawn mirrored).
class SDKVideoSourceDispense : public SDKVideoSourceBase {
 public:
  static constexpr int kNoKind = -1;  // the external-input proxy's
  static constexpr int kCameraKind = 0;
  static constexpr int kScreenKind = 1;
  static constexpr int kSubscriptionKind = 3;
  static constexpr int32_t kDefaultAdaptMode = kAdaptCropDefault;

  SDKVideoSourceDispense();
  explicit SDKVideoSourceDispense(int kind);
  ~SDKVideoSourceDispense() override;

  // The frame entry; 0 always. The producer's bytes may be changed in
  // place (debug input, effects). A frame whose planes do not fit in its
  // length, or for which no buffer can be had, is dropped with a line per
  // burst.
  int DeliverFrame(const ProducedFrame& frame);
  // Frames come from the application's external input, adapted by `mode`.
  void SetExternalInputSource(bool external_source, int32_t adapt_mode);

  int kind() const { return kind_; }
  bool external_source();
  int32_t adapt_mode();

 private:
  // The adaptation mode: the external input's, else pad for the screen
  // and crop for every other kind.
  int32_t AdaptModeLocked() RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  void Drop(const ProducedFrame& produced, const char* problem) RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  // Sends the first renderer its own copy when its preview must differ;
  // the adapter it served, or null.
  std::shared_ptr<VideoSinkAdapter> SendPreviewCopy(const RawVideoFrame& frame, const WatermarkState& watermark)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);

  const int kind_;
  bool external_source_ RTC_GUARDED_BY(mutex_) = false;
  int32_t adapt_mode_ RTC_GUARDED_BY(mutex_) = kDefaultAdaptMode;
  DropBurst misfit_frames_ RTC_GUARDED_BY(mutex_);
  DebugInput debug_input_ RTC_GUARDED_BY(mutex_);
  FrameConverter converter_ RTC_GUARDED_BY(mutex_);
  AspectAdapter adapter_ RTC_GUARDED_BY(mutex_);
  // The preview's copy, reused from frame to frame.
  GrowOnlyBuffer preview_copy_ RTC_GUARDED_BY(mutex_);
};

#endif  // UA_DEVICE_MANAGER_VIDEO_SOURCE_SDK_VIDEO_SOURCE_DISPENSE_H_
