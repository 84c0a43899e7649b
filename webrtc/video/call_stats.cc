/*
 * Turns round-trip time reports into a recent maximum and a smoothed average, and passes both to
 * the registered observers. OnRttReport only queues a sample with its arrival time; Process, which
 * acts at most once per interval, drops old samples, computes the values and notifies. A single
 * mutex guards this state. On destruction, the average over the whole run goes to a histogram if
 * the run was long enough.
 */
#include "webrtc/video/call_stats.h"

#include <algorithm>

#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/metrics.h"

namespace webrtc {
namespace {

constexpr int64_t kProcessIntervalMs = 1000;
// Reports older than this take no part in the maximum or the average.
constexpr int64_t kMaxReportAgeMs = 1500;
// A call shorter than this reports no average.
constexpr int64_t kMinRunTimeForHistogramMs = 10000;

}  // namespace

// The clock is not owned and must outlive this object, since the destructor still reads it.
CallRttStats::CallRttStats(const Clock* clock)
    : clock_(clock), rtt_sink_(this), last_process_ms_(clock->TimeInMilliseconds()) {}

CallRttStats::~CallRttStats() {
  rtc::MutexLock lock(&mutex_);
  ReportHistogram();
}

int64_t CallRttStats::TimeUntilNextProcess() {
  rtc::MutexLock lock(&mutex_);
  // Zero or negative once processing is due.
  return last_process_ms_ + kProcessIntervalMs - clock_->TimeInMilliseconds();
}

void CallRttStats::Process() {
  rtc::MutexLock lock(&mutex_);
  const int64_t now_ms = clock_->TimeInMilliseconds();
  if (now_ms < last_process_ms_ + kProcessIntervalMs) return;
  last_process_ms_ = now_ms;

  // Reports are appended in order of arrival, so the old ones sit at the front and the loop can
  // stop at the first recent one.
  while (!reports_.empty() && now_ms - reports_.front().time_ms > kMaxReportAgeMs)
    reports_.pop_front();
  if (reports_.empty()) {
    // -1 stands for no value. Observers are not called, and the next average starts afresh instead
    // of being blended with an outdated one.
    max_rtt_ms_ = -1;
    avg_rtt_ms_ = -1;
    return;
  }
  int64_t max_rtt_ms = 0;
  int64_t sum_rtt_ms = 0;
  for (const RttReport& report : reports_) {
    max_rtt_ms = std::max(max_rtt_ms, report.rtt_ms);
    sum_rtt_ms += report.rtt_ms;
  }
  max_rtt_ms_ = max_rtt_ms;
  const int64_t current_avg_ms = sum_rtt_ms / static_cast<int64_t>(reports_.size());
  if (avg_rtt_ms_ == -1) {
    avg_rtt_ms_ = current_avg_ms;
  } else {
    // An old average of 100 and a current one of 200 give 70 + 60 = 130; the cast drops any
    // fraction.
    avg_rtt_ms_ = static_cast<int64_t>(static_cast<float>(avg_rtt_ms_) * 0.7f +
                                       static_cast<float>(current_avg_ms) * 0.3f);
  }
  // Called with mutex_ held, so an observer must not call back into this object's locking methods.
  // In return, no update reaches an observer once DeregisterObserver has returned.
  for (CallStatsObserver* observer : observers_) observer->OnRttUpdate(avg_rtt_ms_, max_rtt_ms_);
  sum_avg_rtt_ms_ += avg_rtt_ms_;
  ++num_avg_rtt_;
}

void CallRttStats::RegisterObserver(CallStatsObserver* observer) {
  rtc::MutexLock lock(&mutex_);
  // A duplicate is ignored, so one deregistration is enough to remove an observer.
  if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
    observers_.push_back(observer);
}

void CallRttStats::DeregisterObserver(CallStatsObserver* observer) {
  rtc::MutexLock lock(&mutex_);
  auto it = std::find(observers_.begin(), observers_.end(), observer);
  if (it != observers_.end()) observers_.erase(it);
}

void CallRttStats::OnRttReport(int64_t rtt_ms) {
  rtc::MutexLock lock(&mutex_);
  const int64_t now_ms = clock_->TimeInMilliseconds();
  reports_.push_back({rtt_ms, now_ms});
  if (first_rtt_ms_ == -1) first_rtt_ms_ = now_ms;
}

int64_t CallRttStats::AverageRttMs() const {
  rtc::MutexLock lock(&mutex_);
  return avg_rtt_ms_;
}

// The caller must hold mutex_, as the destructor does.
void CallRttStats::ReportHistogram() {
  // Also keeps the divisor below from being zero.
  if (first_rtt_ms_ == -1 || num_avg_rtt_ < 1) return;
  if (clock_->TimeInMilliseconds() - first_rtt_ms_ < kMinRunTimeForHistogramMs) return;
  // Adding half the divisor rounds to nearest: a sum of 301 over 2 values gives 302 / 2 = 151.
  RTC_HISTOGRAM_COUNTS_10000("WebRTC.Video.AverageRoundTripTimeInMilliseconds",
                             (sum_avg_rtt_ms_ + num_avg_rtt_ / 2) / num_avg_rtt_);
}

}  // namespace webrtc
