#ifndef WEBRTC_MODULES_VIDEO_CODING_RTP_FRAME_REFERENCE_FINDER_H_
#define WEBRTC_MODULES_VIDEO_CODING_RTP_FRAME_REFERENCE_FINDER_H_

#include <stdint.h>

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "webrtc/modules/video_coding/frame_object.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/sequence_number_order.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {

// Receives each frame whose references are set.
class ResolvedFrameCallback {
 public:
  virtual void OnResolvedFrame(std::unique_ptr<FrameObject> frame) = 0;

 protected:
  ~ResolvedFrameCallback() = default;
};

// 15-bit picture-id order: whether `b` comes after `a` (a distance of
// exactly 16384 is after when `b` is the larger number).
bool AheadOf15(uint16_t b, uint16_t a);
bool AheadOrAt15(uint16_t b, uint16_t a);

// Gives each assembled frame a 16-bit picture id and the ids it refers to,
// then hands it on, keeps it (stashes it) until what it refers to has
// arrived, or drops it. H.264 frames take their references from the picture
// id extension of their first packet (picture id minus reference delta);
// frames without it fall back to groups of pictures keyed by sequence
// number, where each delta frame refers to the previous frame of its group.
// The finder starts over when a simulcast sender switches streams and when
// no frame came for more than 50 s.
//
// One lock guards everything. The callback runs with that lock held and
// must not call back into the finder.
class RtpFrameReferenceFinder {
 public:
  static constexpr size_t kMaxStashedFrames = 50;
  static constexpr int64_t kFlushAfterMs = 50000;
  static constexpr uint16_t kMaxNotYetReceivedAge = 100;
  static constexpr uint16_t kMaxGroupAge = 100;
  static constexpr uint16_t kMaxPaddingAge = 100;
  static constexpr uint16_t kMaxGroupDistance = 10000;

  enum ReferenceDecision { kStash = 0, kHandOff = 1, kDrop = 2 };

  // `clock` is the process-wide real-time clock in production.
  explicit RtpFrameReferenceFinder(ResolvedFrameCallback* frame_callback,
                                   Clock* clock = Clock::GetRealTimeClock());
  RtpFrameReferenceFinder(const RtpFrameReferenceFinder&) = delete;
  RtpFrameReferenceFinder& operator=(const RtpFrameReferenceFinder&) = delete;

  // Takes a new frame from the packet buffer.
  void ManageFrame(std::unique_ptr<FrameObject> frame) RTC_LOCKS_EXCLUDED(mutex_);
  // A padding packet arrived.
  void PaddingReceived(uint16_t seq_num) RTC_LOCKS_EXCLUDED(mutex_);
  // Frames were decoded up to this sequence number: older ones are dropped.
  void ClearTo(uint16_t seq_num) RTC_LOCKS_EXCLUDED(mutex_);

 private:
  struct Older15First {
    bool operator()(uint16_t a, uint16_t b) const { return AheadOf15(b, a); }
  };
  // Last picture id of a group of pictures, and the same extended by
  // continuous padding.
  using GopInfo = std::pair<uint16_t, uint16_t>;

  ReferenceDecision ManageFrameInternal(FrameObject* frame) RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  ReferenceDecision ManageFrameH264(FrameObject* frame) RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  ReferenceDecision ManageFrameGeneric(FrameObject* frame, int picture_id)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  void RetryStashedFrames() RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  void UpdateLastPictureIdWithPadding(uint16_t seq_num) RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  uint16_t UnwrapPictureId(uint16_t picture_id) RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  void UnwrapPictureIds(FrameObject* frame) RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  // Forgets the stash and the picture-id tracking.
  void RestartPictureIds() RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  void LogFrameDecision(const FrameObject& frame, ReferenceDecision decision,
                        const char* prefix) const;

  // Constant after construction.
  Clock* const clock_;
  ResolvedFrameCallback* const frame_callback_;

  rtc::Mutex mutex_;
  std::map<uint16_t, GopInfo, OlderSequenceNumberFirst> last_seq_num_gop_ RTC_GUARDED_BY(mutex_);
  int32_t last_picture_id_ RTC_GUARDED_BY(mutex_) = -1;
  int32_t last_stream_group_ RTC_GUARDED_BY(mutex_) = -1;
  uint16_t last_seq_num_ RTC_GUARDED_BY(mutex_) = 0;
  uint8_t last_simulcast_stream_ RTC_GUARDED_BY(mutex_) = 0;
  std::set<uint16_t, OlderSequenceNumberFirst> stashed_padding_ RTC_GUARDED_BY(mutex_);
  int32_t last_unwrap_ RTC_GUARDED_BY(mutex_) = -1;
  std::set<uint16_t, Older15First> not_yet_received_frames_ RTC_GUARDED_BY(mutex_);
  // Newest at the front.
  std::deque<std::unique_ptr<FrameObject>> stashed_frames_ RTC_GUARDED_BY(mutex_);
  int32_t cleared_to_seq_num_ RTC_GUARDED_BY(mutex_) = -1;
  int64_t last_manage_frame_ms_ RTC_GUARDED_BY(mutex_) = -1;
  uint32_t managed_frames_[4] RTC_GUARDED_BY(mutex_) = {};
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_RTP_FRAME_REFERENCE_FINDER_H_
