/*
 * Sorts unprotect failures into four counters and logs them together at intervals. A failure
 * should go to Count before SummarizeIfDue, since the line reports only what has been counted by
 * then.
 */
#include "webrtc/pc/srtpfailuresummary.h"

#include <srtp2/srtp.h>

#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"

namespace cricket {

SrtpFailureSummary::SrtpFailureSummary(const char* packet_kind)
    : packet_kind_(packet_kind), last_summary_ms_(rtc::TimeMillis()) {}

void SrtpFailureSummary::Count(int code) {
  switch (code) {
    case srtp_err_status_auth_fail:
      ++auth_failures_;
      break;
    case srtp_err_status_replay_fail:
      ++replay_failures_;
      break;
    case srtp_err_status_replay_old:
      ++too_old_failures_;
      break;
    default:
      ++other_failures_;
      break;
  }
}

void SrtpFailureSummary::SummarizeIfDue(int code, int in_length) {
  const int64_t now_ms = rtc::TimeMillis();
  // At 119,999 ms this still returns, and at 120,000 it logs. An early return leaves the counts
  // growing for the next line.
  if (now_ms - last_summary_ms_ < kIntervalMs)
    return;
  RTC_LOG(LS_WARNING) << "Failed to unprotect " << packet_kind_
                      << " packet, err=" << code << " e7 " << auth_failures_
                      << " e9 " << replay_failures_ << " e10 "
                      << too_old_failures_ << " ex " << other_failures_
                      << " inlen " << in_length;
  // `err` and `inlen` describe just the current packet, while these four cover the whole interval
  // and so restart here.
  auth_failures_ = replay_failures_ = too_old_failures_ = other_failures_ = 0;
  last_summary_ms_ = now_ms;
}

}  // namespace cricket
