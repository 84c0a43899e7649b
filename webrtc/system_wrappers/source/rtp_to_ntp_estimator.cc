/*
 * Converts RTP timestamps to NTP milliseconds with a straight line through two accepted sender
 * reports. UpdateMeasurements filters each report and stores it newest first, keeping at most two;
 * whenever two are stored, UpdateParameters fits the frequency and offset. Estimate then inverts
 * that line, and refuses until a first fit exists.
 */
#include "webrtc/system_wrappers/include/rtp_to_ntp_estimator.h"

#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace {

// Three invalid reports in a row: the third clears the measurements.
constexpr int kMaxInvalidSamples = 2;

// 1 for a forward wrap from `old_timestamp` to `new_timestamp`, -1 for a
// backward one, 0 for none.
int CheckForWrapArounds(uint32_t new_timestamp, uint32_t old_timestamp) {
  // The signed difference gives the shorter way round: from 0xFFFFFFF0 to 0x10 is 32 ticks
  // forward, hence a wrap, although the value fell.
  if (new_timestamp < old_timestamp) {
    if (static_cast<int32_t>(new_timestamp - old_timestamp) > 0)
      return 1;
  } else if (static_cast<int32_t>(old_timestamp - new_timestamp) > 0) {
    return -1;
  }
  return 0;
}

// Unwraps `new_timestamp` against `old_timestamp`; false after a backward
// wrap (a reordered timestamp).
bool CompensateForWrapAround(uint32_t new_timestamp, uint32_t old_timestamp,
                             int64_t* compensated) {
  const int wraps = CheckForWrapArounds(new_timestamp, old_timestamp);
  if (wraps < 0)
    return false;
  *compensated = int64_t{new_timestamp} + (int64_t{wraps} << 32);
  return true;
}

}  // namespace

RtpToNtpEstimator::RtcpMeasurement::RtcpMeasurement(uint32_t ntp_secs,
                                                    uint32_t ntp_frac,
                                                    uint32_t timestamp)
    : ntp_time(ntp_secs, ntp_frac), rtp_timestamp(timestamp) {}

RtpToNtpEstimator::RtpToNtpEstimator() = default;
RtpToNtpEstimator::~RtpToNtpEstimator() = default;

bool RtpToNtpEstimator::UpdateMeasurements(uint32_t ntp_secs,
                                           uint32_t ntp_frac,
                                           uint32_t rtp_timestamp,
                                           bool* new_rtcp_sr) {
  *new_rtcp_sr = false;
  const RtcpMeasurement measurement(ntp_secs, ntp_frac, rtp_timestamp);
  // A match in either time is enough, and a repeat returns true without touching the count of
  // invalid reports.
  for (const RtcpMeasurement& stored : measurements_) {
    if (static_cast<uint64_t>(stored.ntp_time) ==
            static_cast<uint64_t>(measurement.ntp_time) ||
        stored.rtp_timestamp == rtp_timestamp)
      return true;  // Already known.
  }
  if (ntp_secs == 0 && ntp_frac == 0)
    return false;

  const int64_t ntp_ms_new = measurement.ntp_time.ToMs();
  bool invalid_sample = false;
  // A report must be later than the stored ones in both NTP and unwrapped RTP time, or the line
  // could get a zero or negative slope.
  for (const RtcpMeasurement& stored : measurements_) {
    int64_t timestamp_new = 0;
    if (ntp_ms_new <= stored.ntp_time.ToMs()) {
      invalid_sample = true;
    } else if (!CompensateForWrapAround(rtp_timestamp, stored.rtp_timestamp,
                                        &timestamp_new)) {
      invalid_sample = true;
    } else if (timestamp_new <= int64_t{stored.rtp_timestamp}) {
      RTC_LOG(LS_WARNING)
          << "Newer RTCP SR report with older RTP timestamp, dropping";
      invalid_sample = true;
    }
    if (invalid_sample)
      break;
  }

  if (invalid_sample) {
    // The count before the increment is compared: 0 and 1 reject the report, while 2 goes on to
    // clear the list and store this report as its first.
    if (consecutive_invalid_samples_++ < kMaxInvalidSamples)
      return false;
    RTC_LOG(LS_WARNING) << "Multiple consecutively invalid RTCP SR reports, "
                           "clearing measurements.";
    measurements_.clear();
  }
  consecutive_invalid_samples_ = 0;

  if (measurements_.size() == 2)
    measurements_.pop_back();
  measurements_.push_front(measurement);
  *new_rtcp_sr = true;

  if (measurements_.size() == 2)
    UpdateParameters();
  return true;
}

void RtpToNtpEstimator::UpdateParameters() {
  const RtcpMeasurement& newest = measurements_.front();
  const RtcpMeasurement& oldest = measurements_.back();
  int64_t timestamp_new = 0;
  if (!CompensateForWrapAround(newest.rtp_timestamp, oldest.rtp_timestamp,
                               &timestamp_new))
    return;
  const int64_t ntp_ms_new = newest.ntp_time.ToMs();
  const int64_t ntp_ms_old = oldest.ntp_time.ToMs();
  if (ntp_ms_new <= ntp_ms_old)
    return;
  // Unsigned subtraction gives the right distance across a wrap: 45000 minus 4294922296 is 90000.
  const uint32_t ticks = newest.rtp_timestamp - oldest.rtp_timestamp;
  params_.frequency_khz =
      static_cast<double>(ticks) / static_cast<double>(ntp_ms_new - ntp_ms_old);
  // Reports of 90000 ticks at 1000000 ms and 180000 at 1001000 ms give 90 ticks per ms and an
  // offset of 180000 - 90 * 1001000 = -89910000.
  params_.offset_ticks = static_cast<double>(timestamp_new) -
                         params_.frequency_khz * static_cast<double>(ntp_ms_new);
  params_.calculated = true;
}

bool RtpToNtpEstimator::Estimate(uint32_t rtp_timestamp,
                                 int64_t* ntp_timestamp_ms) const {
  if (!params_.calculated || measurements_.empty())
    return false;
  int64_t rtp_timestamp_unwrapped = 0;
  // Uses the same end of the list as the fit does; another reference could shift the result by
  // 2^32 ticks.
  if (!CompensateForWrapAround(rtp_timestamp,
                               measurements_.back().rtp_timestamp,
                               &rtp_timestamp_unwrapped))
    return false;
  // At 90 ticks per ms and offset -89910000, timestamp 225000 gives 90135000 / 90 = 1001500 ms.
  // Adding 0.5 makes the later truncation round to the nearest millisecond.
  const double ntp_ms =
      (static_cast<double>(rtp_timestamp_unwrapped) - params_.offset_ticks) /
          params_.frequency_khz +
      0.5;
  // Checked before the conversion, which is undefined beyond int64.
  if (!(ntp_ms >= 0) || !(ntp_ms < 9223372036854775807.0))
    return false;
  *ntp_timestamp_ms = static_cast<int64_t>(ntp_ms);
  return true;
}

}  // namespace webrtc
