#ifndef WEBRTC_VIDEO_STATS_COUNTER_H_
#define WEBRTC_VIDEO_STATS_COUNTER_H_

#include <stdint.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace webrtc {

class Clock;

// What a counter gathered over its lifetime: the number of interval values
// and their minimum, average and maximum (-1 until the first value).
struct IntervalStats {
  int64_t num_samples = 0;
  int32_t min = -1;
  int32_t max = -1;
  int32_t average = -1;

  // "periodic_samples:7, {min:10, avg:20, max:30}".
  std::string ToString() const { return ToStringWithMultiplier(1); }
  // The same with min, average and max each multiplied.
  std::string ToStringWithMultiplier(int64_t multiplier) const;
};

// Notified of every interval value a counter reports.
class IntervalStatsObserver {
 public:
  virtual ~IntervalStatsObserver() = default;
  virtual void OnIntervalValue(int32_t value) = 0;
};

// Turns samples into one value per fixed interval (each kind below says
// which) and aggregates those values over the counter's lifetime. A paused
// counter reports nothing for idle intervals, so a paused stream adds no
// zero rates. Not thread-safe: the owner locks.
class IntervalStatsCounter {
 public:
  virtual ~IntervalStatsCounter();
  IntervalStatsCounter(const IntervalStatsCounter&) = delete;
  IntervalStatsCounter& operator=(const IntervalStatsCounter&) = delete;

  // The lifetime statistics as they stand, without closing intervals.
  IntervalStats GetStats() const;
  // Closes the intervals that are due (once a sample was ever added), then
  // as GetStats.
  IntervalStats ProcessAndGetStats();
  // Closes due intervals and pauses until the next sample.
  void ProcessAndPause();
  // As ProcessAndPause; a sample resumes only after `min_pause_ms`.
  void ProcessAndPauseFor(int64_t min_pause_ms);
  // Closes due intervals and resumes.
  void ProcessAndResume();
  // True once a first sample was added.
  bool HasSample() const { return last_process_ms_ != -1; }

 protected:
  struct StreamSamples {
    int32_t max = INT32_MIN;
    int64_t count = 0;
    int64_t sum = 0;
    int64_t previous_sum = 0;
  };
  struct Samples {
    int64_t total_count = 0;
    std::map<uint32_t, StreamSamples> streams;
  };

  IntervalStatsCounter(const Clock* clock, std::unique_ptr<IntervalStatsObserver> observer,
                       bool include_empty_intervals, int64_t interval_ms);

  void AddSample(int32_t sample);
  void SetStreamTotal(int64_t total, uint32_t stream_id);
  void SetStreamPreviousTotal(int64_t total, uint32_t stream_id);
  const Samples& samples() const { return samples_; }
  int64_t interval_ms() const { return interval_ms_; }
  int32_t last_value() const { return last_value_; }
  bool include_empty_intervals() const { return include_empty_intervals_; }

 private:
  // The kind's value for the interval just closed, none when it has none.
  virtual std::optional<int32_t> IntervalValue() const = 0;
  // The kind's value for an interval without samples.
  virtual int32_t EmptyIntervalValue() const = 0;

  void TryProcess();
  void Report(int32_t value);
  void ResumeIfMinPausePassed();

  const Clock* const clock_;
  const std::unique_ptr<IntervalStatsObserver> observer_;
  const bool include_empty_intervals_;
  const int64_t interval_ms_;

  int32_t last_value_ = 0;
  int64_t sum_ = 0;
  IntervalStats stats_;
  Samples samples_;

  int64_t last_process_ms_ = -1;
  bool paused_ = false;
  int64_t pause_time_ms_ = -1;
  int64_t min_pause_ms_ = 0;
};

// The rounded average of the samples of each interval; an empty interval
// repeats the last value.
class AverageIntervalCounter : public IntervalStatsCounter {
 public:
  AverageIntervalCounter(const Clock* clock, std::unique_ptr<IntervalStatsObserver> observer,
                         bool include_empty_intervals);
  void Add(int32_t sample) { AddSample(sample); }

 private:
  std::optional<int32_t> IntervalValue() const override;
  int32_t EmptyIntervalValue() const override { return last_value(); }
};

// The largest sample of each interval.
class MaxIntervalCounter : public IntervalStatsCounter {
 public:
  MaxIntervalCounter(const Clock* clock, std::unique_ptr<IntervalStatsObserver> observer,
                     int64_t interval_ms);
  void Add(int32_t sample) { AddSample(sample); }

 private:
  std::optional<int32_t> IntervalValue() const override;
  int32_t EmptyIntervalValue() const override { return 0; }
};

// The per-second rate of the summed samples (bytes or packets) of each
// interval; an empty interval is a rate of 0.
class RateIntervalCounter : public IntervalStatsCounter {
 public:
  RateIntervalCounter(const Clock* clock, std::unique_ptr<IntervalStatsObserver> observer,
                      bool include_empty_intervals);
  void Add(int32_t sample) { AddSample(sample); }

 private:
  std::optional<int32_t> IntervalValue() const override;
  int32_t EmptyIntervalValue() const override { return 0; }
};

// The per-second rate of running totals given per stream (such as the
// bytes sent on each SSRC); a stream whose total went down (restarted)
// gives no value for that interval.
class AccumulatedRateIntervalCounter : public IntervalStatsCounter {
 public:
  AccumulatedRateIntervalCounter(const Clock* clock,
                                 std::unique_ptr<IntervalStatsObserver> observer,
                                 bool include_empty_intervals);
  // A total equal to the stream's previous one does not end a pause.
  void SetTotal(int64_t total, uint32_t stream_id) { SetStreamTotal(total, stream_id); }
  // The stream's total before its first SetTotal.
  void SetPreviousTotal(int64_t total, uint32_t stream_id) {
    SetStreamPreviousTotal(total, stream_id);
  }

 private:
  std::optional<int32_t> IntervalValue() const override;
  int32_t EmptyIntervalValue() const override { return 0; }
};

// Minimum, maximum and truncated average of raw samples, without intervals.
// Not thread-safe: the owner locks.
class SampleStatsCounter {
 public:
  void Add(int32_t sample);
  // Forgets every sample.
  void Reset() { *this = SampleStatsCounter(); }
  // The number of samples and their minimum, maximum (-1 without samples)
  // and average (sum / count, truncated; 0 without samples).
  IntervalStats GetStats() const;

 private:
  int64_t count_ = 0;
  int32_t min_ = -1;
  int32_t max_ = -1;
  // 64 bits: a long call's samples overflow 32.
  int64_t sum_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_VIDEO_STATS_COUNTER_H_
