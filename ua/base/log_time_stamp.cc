/*
 * Pairs a wall-clock text for display with a monotonic reading for measuring, so a change of the
 * system time does not distort the elapsed time.
 */
#include "ua/base/log_time_stamp.h"

#include <time.h>

#include "webrtc/rtc_base/timeutils.h"

std::string FormatLogTime() {
  // Seconds and milliseconds come from one reading and so belong together: 5042999 microseconds
  // give second 5 and "042".
  int64_t micros = rtc::TimeUTCMicros();
  time_t seconds = static_cast<time_t>(micros / 1000000);
  struct tm local;
  localtime_r(&seconds, &local);
  char text[64];
  size_t length = strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S.", &local);
  snprintf(text + length, sizeof(text) - length, "%03d",
           static_cast<int>((micros / 1000) % 1000));
  return text;
}

LogTimeStamp::LogTimeStamp() : time_ns_(rtc::TimeNanos()), text_(FormatLogTime()) {}

int64_t LogTimeStamp::ElapsedMs() const {
  return (rtc::TimeNanos() - time_ns_) / 1000000;
}
