/*
 * Feeds sender reports to two estimators and chains them for each lookup. A new report updates
 * rtp_to_ntp_ first, then ts_extrapolator_ with its arrival time. Estimate goes from RTP time to
 * sender NTP time, then to local time, then to local NTP time. Both uses of the extrapolator must
 * scale sender milliseconds by 90 and cut to 32 bits alike.
 */
#include "webrtc/modules/rtp_rtcp/source/remote_ntp_time_estimator.h"

#include <math.h>

#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace {

constexpr double kNtpFracPerMs = 4294967.296;

}  // namespace

RemoteNtpTimeEstimator::RemoteNtpTimeEstimator(Clock* clock)
    : clock_(clock),
      ts_extrapolator_(std::make_unique<TimestampExtrapolator>(clock->TimeInMilliseconds())) {}

RemoteNtpTimeEstimator::~RemoteNtpTimeEstimator() = default;

bool RemoteNtpTimeEstimator::UpdateRtcpTimestamp(int64_t rtt_ms, uint32_t ntp_secs,
                                                 uint32_t ntp_frac, uint32_t rtp_timestamp) {
  bool new_rtcp_sr = false;
  if (!rtp_to_ntp_.UpdateMeasurements(ntp_secs, ntp_frac, rtp_timestamp, &new_rtcp_sr)) {
    return false;
  }
  // A repeated report pairs an old send time with a late arrival, which would skew the
  // extrapolator.
  if (!new_rtcp_sr) return true;
  // The sender's clock when the report arrived, in 90 kHz units.
  const int64_t receiver_arrival_time_ms = clock_->TimeInMilliseconds();
  const int64_t sender_send_time_ms =
      static_cast<int64_t>(ntp_secs) * 1000 + static_cast<int64_t>(lround(ntp_frac / kNtpFracPerMs));
  // Half the round trip stands for the one-way delay: rtt_ms 50 adds 25.
  const int64_t sender_arrival_time_ms = sender_send_time_ms + rtt_ms / 2;
  const uint32_t sender_arrival_time_90k = static_cast<uint32_t>(sender_arrival_time_ms * 90);
  ts_extrapolator_->Update(receiver_arrival_time_ms, sender_arrival_time_90k);
  return true;
}

int64_t RemoteNtpTimeEstimator::Estimate(uint32_t rtp_timestamp) {
  int64_t sender_capture_ntp_ms = 0;
  if (!rtp_to_ntp_.Estimate(rtp_timestamp, &sender_capture_ntp_ms)) return -1;
  const uint32_t timestamp = static_cast<uint32_t>(sender_capture_ntp_ms * 90);
  const int64_t receiver_capture_ms = ts_extrapolator_->ExtrapolateLocalTime(timestamp);
  const int64_t now_ms = clock_->TimeInMilliseconds();
  // Adding this moves a local time to NTP: local 1000 and NTP 5000 give 4000, so a capture at 960
  // becomes 4960.
  const int64_t ntp_offset = clock_->CurrentNtpInMilliseconds() - now_ms;
  const int64_t receiver_capture_ntp_ms = receiver_capture_ms + ntp_offset;
  if (last_timing_log_ms_ == -1 || now_ms - last_timing_log_ms_ > kTimingLogIntervalMs) {
    RTC_LOG(LS_INFO) << "RTP timestamp: " << rtp_timestamp
                     << " in NTP clock: " << sender_capture_ntp_ms
                     << " estimated time in receiver clock: " << receiver_capture_ms
                     << " converted to NTP clock: " << receiver_capture_ntp_ms;
    last_timing_log_ms_ = now_ms;
  }
  return receiver_capture_ntp_ms;
}

}  // namespace webrtc
