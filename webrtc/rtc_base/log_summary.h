#ifndef WEBRTC_RTC_BASE_LOG_SUMMARY_H_
#define WEBRTC_RTC_BASE_LOG_SUMMARY_H_

#include <stdint.h>

#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

namespace rtc {

// Bounds the lines about an event a peer can repeat at packet rate (a bad
// packet, a stream it makes up): the first is logged at once, then at most
// one an interval, each saying how many were passed over since the last.
//
//   uint64_t passed_over = 0;
//   if (invalid_packets_.Due(&passed_over))
//     RTC_LOG(LS_WARNING) << "Invalid packet (" << passed_over << " more since the last line)";
//
// Thread-safe; on rtc::TimeMillis (the fake clock in tests).
class LogSummary {
 public:
  explicit LogSummary(int64_t interval_ms) : interval_ms_(interval_ms) {}
  LogSummary(const LogSummary&) = delete;
  LogSummary& operator=(const LogSummary&) = delete;

  // Counts one event; true when its line is due, with the events counted
  // but not logged since the last line.
  bool Due(uint64_t* passed_over);
  // Every event counted so far.
  uint64_t total() const;

 private:
  const int64_t interval_ms_;
  mutable Mutex mutex_;
  bool logged_ RTC_GUARDED_BY(mutex_) = false;
  int64_t last_line_ms_ RTC_GUARDED_BY(mutex_) = 0;
  uint64_t passed_over_ RTC_GUARDED_BY(mutex_) = 0;
  uint64_t total_ RTC_GUARDED_BY(mutex_) = 0;
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_LOG_SUMMARY_H_
