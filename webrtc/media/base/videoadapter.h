#ifndef WEBRTC_MEDIA_BASE_VIDEOADAPTER_H_
#define WEBRTC_MEDIA_BASE_VIDEOADAPTER_H_

#include <stdint.h>

#include <atomic>
#include <optional>

#include "webrtc/api/call_server_switches.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

namespace cricket {

// Decides for each captured frame whether it goes on and at which size, so
// that frame rate and pixel count stay within what the sinks asked for: it
// drops frames above the requested rate, picks a downscale factor from the
// series 3/4, 1/2, 3/8, 1/4, ..., crops a few pixels so the factor divides
// the size, and rounds the output up to multiples of 16 (which may stretch
// the picture slightly: 640x360 goes out as 640x368). Requests and frames
// may come from different threads.
class VideoAdapter {
 public:
  // `pxf_params_profile` (borrowed) caps requested frame rates: 2 at 20
  // fps, 3 and 6 at 15, 5 at 18.
  explicit VideoAdapter(const std::atomic<int>* pxf_params_profile =
                            &webrtc::GetCallServerSwitches().pxf_params_profile);
  VideoAdapter(const VideoAdapter&) = delete;
  VideoAdapter& operator=(const VideoAdapter&) = delete;

  // False when the frame is to be dropped; otherwise the region to crop
  // (centred by the caller) and the size to scale it to.
  bool AdaptFrameResolution(int in_width, int in_height, int64_t in_timestamp_ns,
                            int* cropped_width, int* cropped_height, int* out_width,
                            int* out_height);
  // The frame-rate gate alone, for frames that keep their size: false when
  // a frame captured at `in_timestamp_ns` comes before the requested rate
  // lets the next one pass.
  bool KeepFrame(int64_t in_timestamp_ns);
  // New requests from the sinks; a request with no pixels or no frame
  // rate is refused and the previous ones stay.
  void OnResolutionFramerateRequest(const std::optional<int>& target_pixel_count,
                                    int max_pixel_count, int max_framerate_fps);

 private:
  struct Fraction {
    int64_t numerator;
    int64_t denominator;
  };
  static Fraction FindScale(int64_t input_pixels, int64_t target_pixels, int64_t max_pixels);
  // The frame-rate gate: true when a frame captured at `in_timestamp_ns`
  // may pass; advances the gate.
  bool KeepFrameLocked(int64_t in_timestamp_ns) RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  int CappedFramerate(int max_framerate_fps) const;

  // Constant after construction.
  const std::atomic<int>* const pxf_params_profile_;

  rtc::Mutex mutex_;
  int frames_in_ RTC_GUARDED_BY(mutex_) = 0;
  int frames_out_ RTC_GUARDED_BY(mutex_) = 0;
  int frames_scaled_ RTC_GUARDED_BY(mutex_) = 0;
  int adaption_changes_ RTC_GUARDED_BY(mutex_) = 0;
  int previous_width_ RTC_GUARDED_BY(mutex_) = 0;
  int previous_height_ RTC_GUARDED_BY(mutex_) = 0;
  const int required_resolution_alignment_ = 1;
  // The earliest capture time at which the next frame may pass.
  std::optional<int64_t> next_frame_timestamp_ns_ RTC_GUARDED_BY(mutex_);
  int resolution_request_target_pixel_count_ RTC_GUARDED_BY(mutex_);
  int resolution_request_max_pixel_count_ RTC_GUARDED_BY(mutex_);
  int max_framerate_request_ RTC_GUARDED_BY(mutex_);
  int64_t last_change_time_ms_ RTC_GUARDED_BY(mutex_) = -1;
};

}  // namespace cricket

#endif  // WEBRTC_MEDIA_BASE_VIDEOADAPTER_H_
