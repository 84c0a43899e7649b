#ifndef WEBRTC_CALL_CALLRTTMAXTRACKER_H_
#define WEBRTC_CALL_CALLRTTMAXTRACKER_H_

#include <stdint.h>

#include <map>

#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

namespace webrtc {

// Where one reader of a call's statistics stands: the reader keeps one
// cursor for its lifetime and hands it to every read. A default cursor has
// read nothing yet.
class CallStatsCursor {
 public:
  CallStatsCursor() = default;

 private:
  friend class CallRttMaxTracker;
  int reader_id_ = 0;
};

// The largest round-trip time per reader. A single running maximum that
// every read resets would hand a peak to whichever reader came first and
// show the others -1; here each reader gets the largest round-trip time
// since its own previous read. Safe from any thread.
class CallRttMaxTracker {
 public:
  CallRttMaxTracker() = default;
  CallRttMaxTracker(const CallRttMaxTracker&) = delete;
  CallRttMaxTracker& operator=(const CallRttMaxTracker&) = delete;

  // Raises every reader's maximum to |rtt_ms| when it is larger.
  void OnRtt(int64_t rtt_ms);
  // The largest round-trip time since this cursor's previous read (since
  // the tracker was made for a first read), or -1 when none; restarts the
  // cursor's maximum at -1.
  int64_t TakeMax(CallStatsCursor* cursor);

 private:
  rtc::Mutex mutex_;
  // The maximum of every reader seen so far, and the one a reader that
  // reads for the first time starts from.
  std::map<int, int64_t> max_by_reader_ RTC_GUARDED_BY(mutex_);
  int64_t max_since_start_ RTC_GUARDED_BY(mutex_) = -1;
  int last_reader_id_ RTC_GUARDED_BY(mutex_) = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_CALL_CALLRTTMAXTRACKER_H_
