#ifndef UA_BASE_LOG_TIME_STAMP_H_
#define UA_BASE_LOG_TIME_STAMP_H_

#include <stdint.h>

#include <string>

// The current local wall-clock time as "2019-03-01 16:05:09.042".
std::string FormatLogTime();

// A point in time taken when made, for timing an operation in log lines.
class LogTimeStamp {
 public:
  LogTimeStamp();

  // Whole milliseconds of the monotonic clock since construction.
  int64_t ElapsedMs() const;
  // The local wall-clock time of construction, as FormatLogTime gives it.
  const std::string& text() const { return text_; }

 private:
  int64_t time_ns_;
  std::string text_;
};

#endif  // UA_BASE_LOG_TIME_STAMP_H_
