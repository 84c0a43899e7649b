#ifndef WEBRTC_VIDEO_CALL_STATS_H_
#define WEBRTC_VIDEO_CALL_STATS_H_

#include <stdint.h>

#include <list>
#include <vector>

#include "webrtc/modules/rtp_rtcp/include/rtcp_rtt_stats.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/system_wrappers/include/module.h"

namespace webrtc {

class Clock;

// Told the call's smoothed round-trip time once a second.
class CallStatsObserver {
 public:
  virtual void OnRttUpdate(int64_t avg_rtt_ms, int64_t max_rtt_ms) = 0;

 protected:
  virtual ~CallStatsObserver() = default;
};

// The call-wide round-trip time: gathers what the RTP/RTCP modules measure,
// smooths it once a second (Process, on the call's module process thread)
// and hands the average and the maximum of the last 1.5 s to every
// registered observer. Reports the call's average RTT when destroyed.
// Thread-safe; observers are called under the lock and must not call back.
class CallRttStats : public Module {
 public:
  explicit CallRttStats(const Clock* clock);
  virtual ~CallRttStats();
  CallRttStats(const CallRttStats&) = delete;
  CallRttStats& operator=(const CallRttStats&) = delete;

  // Module.
  int64_t TimeUntilNextProcess() override;
  void Process() override;

  // What the RTP/RTCP modules report to.
  RtcpRttStats* RtcpRttSource() { return &rtt_sink_; }
  // Appended unless already registered.
  void RegisterObserver(CallStatsObserver* observer);
  // Removes its first occurrence.
  void DeregisterObserver(CallStatsObserver* observer);

 private:
  class RttSink : public RtcpRttStats {
   public:
    explicit RttSink(CallRttStats* owner) : owner_(owner) {}
    void OnRttUpdate(int64_t rtt_ms) override { owner_->OnRttReport(rtt_ms); }
    // The smoothed average, negative when none.
    int64_t LastProcessedRtt() const override { return owner_->AverageRttMs(); }

   private:
    CallRttStats* const owner_;
  };
  struct RttReport {
    int64_t rtt_ms;
    int64_t time_ms;
  };

  void OnRttReport(int64_t rtt_ms);
  int64_t AverageRttMs() const;
  void ReportHistogram() RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);

  const Clock* const clock_;
  mutable rtc::Mutex mutex_;
  RttSink rtt_sink_;
  int64_t last_process_ms_ RTC_GUARDED_BY(mutex_);
  int64_t max_rtt_ms_ RTC_GUARDED_BY(mutex_) = -1;
  int64_t avg_rtt_ms_ RTC_GUARDED_BY(mutex_) = -1;
  int64_t sum_avg_rtt_ms_ RTC_GUARDED_BY(mutex_) = 0;
  int64_t num_avg_rtt_ RTC_GUARDED_BY(mutex_) = 0;
  int64_t first_rtt_ms_ RTC_GUARDED_BY(mutex_) = -1;
  std::list<RttReport> reports_ RTC_GUARDED_BY(mutex_);
  std::vector<CallStatsObserver*> observers_ RTC_GUARDED_BY(mutex_);
};

}  // namespace webrtc

#endif  // WEBRTC_VIDEO_CALL_STATS_H_
