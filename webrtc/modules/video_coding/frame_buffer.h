#ifndef WEBRTC_MODULES_VIDEO_CODING_FRAME_BUFFER_H_
#define WEBRTC_MODULES_VIDEO_CODING_FRAME_BUFFER_H_

#include <stdint.h>

#include <map>
#include <memory>
#include <vector>

#include "webrtc/modules/video_coding/frame_delay_calculator.h"
#include "webrtc/modules/video_coding/frame_jitter_estimator.h"
#include "webrtc/modules/video_coding/frame_object.h"
#include "webrtc/modules/video_coding/render_timing.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/rtc_base/timeutils.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {

// The receive stream's statistics of completed frames and buffer timings.
class VideoReceiveStatisticsCallback {
 public:
  virtual void OnFrameCompleted(bool is_key_frame, size_t size_bytes,
                                int64_t newest_arrival_time_ms) = 0;
  virtual void OnFrameBufferTimings(const TimingFigures& figures) = 0;

 protected:
  ~VideoReceiveStatisticsCallback() = default;
};

// The complete frames of one received stream between the reference finder
// and the decoder. A frame is continuous when every frame it references was
// received and is continuous, decodable when every frame it references was
// handed to the decoder. NextFrame hands out the oldest continuous,
// decodable frame when the render timing says it is due, feeding the
// jitter estimator on the way. A full buffer, a simulcast stream switch and
// a jump in picture ids empty the buffer instead of refusing frames.
//
// Invariants:
// 1. Frames are keyed by (picture id in 16-bit modular order, spatial
//    layer); an entry may exist before its frame, because a newer frame
//    referred to it.
// 2. The last decoded cursor only moves forward; entries it passes are
//    erased, except the decoded ones, of which the newest 50 stay (their
//    dependents check against them).
// 3. Every entry lists the frames that reference it; a frame is listed
//    only once it is stored, so the lists are bounded by the 600 frames
//    the buffer holds.
//
// One lock guards all state. NextFrame waits on an event without it; the
// event is also woken when a test's fake clock advances.
class FrameBuffer {
 public:
  enum FrameWaitResult { kFrameFound = 0, kTimeout = 1, kStopped = 2 };
  static constexpr int kMaxFramesBuffered = 600;
  static constexpr int kMaxFramesHistory = 50;
  static constexpr int64_t kMaxAllowedFrameDelayMs = 10000;
  static constexpr int kProtectionNackFec = 3;
  static constexpr int kProtectionNack = 1;
  static constexpr int kGapBuckets = 65;

  // `stats_callback` may be null. Reads "enable_stream_jitter_opt" once.
  FrameBuffer(Clock* clock, VCMFrameJitterEstimator* jitter_estimator, VCMRenderTiming* timing,
              VideoReceiveStatisticsCallback* stats_callback);
  ~FrameBuffer();
  FrameBuffer(const FrameBuffer&) = delete;
  FrameBuffer& operator=(const FrameBuffer&) = delete;

  // Takes the frame; the picture id of the newest continuous frame after
  // the insertion, or -1 when there is none.
  int InsertFrame(std::unique_ptr<FrameObject> frame) RTC_LOCKS_EXCLUDED(mutex_);
  // Waits up to `max_wait_ms` for the next decodable frame that is due.
  FrameWaitResult NextFrame(int64_t max_wait_ms, std::unique_ptr<FrameObject>* frame_out)
      RTC_LOCKS_EXCLUDED(mutex_);
  void SetProtectionMode(int mode) RTC_LOCKS_EXCLUDED(mutex_);
  void Start() RTC_LOCKS_EXCLUDED(mutex_);
  // A waiting NextFrame returns kStopped at once.
  void Stop() RTC_LOCKS_EXCLUDED(mutex_);

  // The delay the picture-gap histogram asks for (0 with the option off).
  int64_t StreamJitterDelayMs() RTC_LOCKS_EXCLUDED(mutex_);

 private:
  struct PictureKey {
    uint16_t picture_id;
    uint8_t spatial_layer;
  };
  struct OlderKeyFirst {
    bool operator()(const PictureKey& a, const PictureKey& b) const;
  };
  struct FrameEntry {
    std::vector<PictureKey> dependents;
    int missing_for_continuity = 0;
    int missing_for_decodability = 0;
    bool continuous = false;
    std::unique_ptr<FrameObject> frame;
  };
  using FrameMap = std::map<PictureKey, FrameEntry, OlderKeyFirst>;

  class ClockWatch : public rtc::TimeAdvancedListener {
   public:
    explicit ClockWatch(rtc::Event* wake_up) : wake_up_(wake_up) {}
    void OnTimeAdvanced() override { wake_up_->Set(); }

   private:
    rtc::Event* const wake_up_;
  };

  bool ValidReferences(const FrameObject& frame) const;
  // Empties the buffer and resets the estimator and the timing.
  void ClearAndReset() RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  void ClearBuffer() RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  bool UpdateFrameInfoWithIncomingFrame(const FrameObject& frame, FrameMap::iterator info)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  void PropagateContinuity(FrameMap::iterator start) RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  void PropagateDecodability(const FrameEntry& entry) RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  void AdvanceLastDecodedFrame(FrameMap::iterator decoded) RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  void UpdatePlayoutDelays(const FrameObject& frame) RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  void UpdateStreamJitter(const FrameObject& frame) RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  void ResetGapHistogram() RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  void UpdateJitterDelay() RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  // Resets the estimator and the timing when the frame's render time is unusable.
  void CheckRenderDelayBounds(FrameObject* frame, int64_t now_ms)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  int LastContinuousPictureId() const RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);

  // Constant after construction.
  Clock* const clock_;
  VCMFrameJitterEstimator* const jitter_estimator_;
  VCMRenderTiming* const timing_;
  VideoReceiveStatisticsCallback* const stats_callback_;
  const bool stream_jitter_opt_;
  // Auto-reset: a new continuous frame, a stop, or a moved test clock.
  rtc::Event new_continuous_frame_event_;
  ClockWatch clock_watch_;

  rtc::Mutex mutex_;
  FrameMap frames_ RTC_GUARDED_BY(mutex_);
  FrameMap::iterator last_decoded_frame_it_ RTC_GUARDED_BY(mutex_);
  FrameMap::iterator last_continuous_frame_it_ RTC_GUARDED_BY(mutex_);
  FrameMap::iterator next_frame_it_ RTC_GUARDED_BY(mutex_);
  uint32_t last_decoded_timestamp_ RTC_GUARDED_BY(mutex_) = 0;
  int frames_buffered_ RTC_GUARDED_BY(mutex_) = 0;
  int frames_in_history_ RTC_GUARDED_BY(mutex_) = 0;
  bool stopped_ RTC_GUARDED_BY(mutex_) = false;
  int protection_mode_ RTC_GUARDED_BY(mutex_) = kProtectionNackFec;
  VCMFrameDelayCalculator frame_delay_calculator_ RTC_GUARDED_BY(mutex_);
  int last_stream_index_ RTC_GUARDED_BY(mutex_) = -1;
  int last_spatial_layer_ RTC_GUARDED_BY(mutex_) = 0;
  int full_buffer_count_ RTC_GUARDED_BY(mutex_) = 0;
  int64_t last_full_buffer_report_ms_ RTC_GUARDED_BY(mutex_) = -1;
  // The picture-gap delay histogram: 65 buckets of 20 ms, probabilities in Q30.
  uint32_t gap_buckets_[kGapBuckets] RTC_GUARDED_BY(mutex_);
  int64_t stream_jitter_delay_ms_ RTC_GUARDED_BY(mutex_) = 0;
  uint16_t gap_last_picture_id_ RTC_GUARDED_BY(mutex_) = 0;
  uint32_t gap_last_timestamp_ RTC_GUARDED_BY(mutex_) = 0;
  bool gap_started_ RTC_GUARDED_BY(mutex_) = false;
  int64_t picture_interval_ms_ RTC_GUARDED_BY(mutex_) = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_FRAME_BUFFER_H_
