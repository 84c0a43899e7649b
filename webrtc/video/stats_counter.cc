/*
 * Groups samples into fixed intervals, turns each closed interval into one value and keeps the
 * minimum, maximum and sum of those values. There is no timer: intervals are closed lazily by
 * TryProcess, which runs when a sample arrives or a caller processes, pauses or resumes. It asks
 * the subclass for the interval's value, passes that to Report and then clears the samples.
 * Pausing only suppresses the filling of idle intervals. SampleStatsCounter stands apart and works
 * on raw samples without a clock.
 */
#include "webrtc/video/stats_counter.h"

#include <algorithm>
#include <sstream>
#include <utility>

#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

constexpr int64_t kDefaultIntervalMs = 2000;
// Kinds that use AddSample keep everything in this one entry; only running totals are stored under
// the caller's stream ids.
constexpr uint32_t kStreamId0 = 0;

// (sum x 1000 + interval / 2) / interval: a per-second rate, rounded.
int32_t PerSecond(int64_t sum, int64_t interval_ms) {
  // Multiplying before dividing keeps the precision: 2500 over 2000 ms gives 2501000 / 2000 =
  // 1250. The interval must not be 0.
  return static_cast<int32_t>((sum * 1000 + interval_ms / 2) / interval_ms);
}

}  // namespace

// The 64-bit multiplier widens each product. The number of samples is printed unscaled.
std::string IntervalStats::ToStringWithMultiplier(int64_t multiplier) const {
  std::ostringstream out;
  out << "periodic_samples:" << num_samples << ", {"
      << "min:" << min * multiplier << ", "
      << "avg:" << average * multiplier << ", "
      << "max:" << max * multiplier << "}";
  return out.str();
}

IntervalStatsCounter::IntervalStatsCounter(const Clock* clock,
                                           std::unique_ptr<IntervalStatsObserver> observer,
                                           bool include_empty_intervals, int64_t interval_ms)
    : clock_(clock),
      observer_(std::move(observer)),
      include_empty_intervals_(include_empty_intervals),
      interval_ms_(interval_ms) {}

IntervalStatsCounter::~IntervalStatsCounter() = default;

IntervalStats IntervalStatsCounter::GetStats() const {
  // The average is filled in on the copy only; the member stays at -1, which is also the answer
  // while there are no values.
  IntervalStats stats = stats_;
  if (stats.num_samples > 0)
    stats.average = static_cast<int32_t>((sum_ + stats.num_samples / 2) / stats.num_samples);
  return stats;
}

IntervalStats IntervalStatsCounter::ProcessAndGetStats() {
  // Without this check TryProcess would start the interval clock, and HasSample would turn true
  // with no sample added.
  if (HasSample()) TryProcess();
  return GetStats();
}

void IntervalStatsCounter::ProcessAndPause() {
  // Runs before the flag is set, so idle intervals up to this moment are still reported as empty
  // ones.
  if (HasSample()) TryProcess();
  paused_ = true;
  pause_time_ms_ = clock_->TimeInMilliseconds();
}

void IntervalStatsCounter::ProcessAndPauseFor(int64_t min_pause_ms) {
  ProcessAndPause();
  min_pause_ms_ = min_pause_ms;
}

void IntervalStatsCounter::ProcessAndResume() {
  // Runs while still paused, so the intervals that passed during the pause are skipped; clearing
  // the flag first would report them all.
  if (HasSample()) TryProcess();
  paused_ = false;
  min_pause_ms_ = 0;
}

void IntervalStatsCounter::AddSample(int32_t sample) {
  // Closes due intervals first, so the new sample counts towards the interval that is open now and
  // not an older one.
  TryProcess();
  StreamSamples& stream = samples_.streams[kStreamId0];
  stream.sum += sample;
  stream.count += 1;
  stream.max = std::max(stream.max, sample);
  samples_.total_count += 1;
  // Comes after TryProcess for the same reason as in ProcessAndResume: the idle time before this
  // sample stays unreported.
  ResumeIfMinPausePassed();
}

void IntervalStatsCounter::SetStreamTotal(int64_t total, uint32_t stream_id) {
  // The same total again is no sign of life: it must not end a pause. A
  // stream not seen yet stands at 0.
  if (paused_) {
    // Looks the stream up with find because operator[] would create an entry for a total that may
    // then be ignored.
    auto it = samples_.streams.find(stream_id);
    const int64_t previous = it != samples_.streams.end() ? it->second.previous_sum : 0;
    if (total == previous) return;
  }
  TryProcess();
  StreamSamples& stream = samples_.streams[stream_id];
  // Replaces the sum where AddSample adds to it: totals of 100 and then 300 in one interval leave
  // 300.
  stream.sum = total;
  stream.count += 1;
  samples_.total_count += 1;
  ResumeIfMinPausePassed();
}

void IntervalStatsCounter::SetStreamPreviousTotal(int64_t total, uint32_t stream_id) {
  // Leaves the count at 0, so this neither counts as a sample nor starts the interval clock.
  samples_.streams[stream_id].previous_sum = total;
}

// After a plain ProcessAndPause the minimum is normally 0 and the first sample resumes; after
// ProcessAndPauseFor(5000) a sample 1000 ms later does not.
void IntervalStatsCounter::ResumeIfMinPausePassed() {
  if (paused_ && clock_->TimeInMilliseconds() - pause_time_ms_ >= min_pause_ms_) {
    paused_ = false;
    min_pause_ms_ = 0;
  }
}

void IntervalStatsCounter::TryProcess() {
  const int64_t now_ms = clock_->TimeInMilliseconds();
  // The first sample sets the start of the first interval, and later boundaries are whole
  // multiples of the interval from there.
  if (last_process_ms_ == -1) last_process_ms_ = now_ms;
  if (now_ms - last_process_ms_ < interval_ms_) return;
  const int64_t intervals = (now_ms - last_process_ms_) / interval_ms_;
  // Advances by whole intervals only. After 4500 ms with a 2000 ms interval it moves by 4000, and
  // the remaining 500 ms belong to the open interval.
  last_process_ms_ += intervals * interval_ms_;

  const std::optional<int32_t> value = IntervalValue();
  if (value) Report(*value);
  // Tested after the report above, so filling can begin right behind the first value but never
  // before it.
  if (include_empty_intervals_ && !paused_ && stats_.num_samples > 0) {
    // Samples held here all belong to the first of the closed intervals. Three closed intervals
    // thus leave two empty ones if there were samples, and three if there were none.
    const int64_t empty = samples_.total_count == 0 ? intervals : intervals - 1;
    const int32_t empty_value = EmptyIntervalValue();
    for (int64_t i = 0; i < empty; ++i) Report(empty_value);
  }

  for (auto& entry : samples_.streams) {
    StreamSamples& stream = entry.second;
    // A stream without an update keeps its old reference total, so its next total is compared with
    // the last one it really had.
    if (stream.count > 0) stream.previous_sum = stream.sum;
    stream.sum = 0;
    stream.count = 0;
    stream.max = INT32_MIN;
  }
  samples_.total_count = 0;
}

void IntervalStatsCounter::Report(int32_t value) {
  last_value_ = value;
  sum_ += value;
  // The first value must replace the initial -1, which would otherwise remain as the minimum of
  // positive values.
  if (stats_.num_samples == 0) {
    stats_.min = value;
    stats_.max = value;
  } else {
    stats_.min = std::min(stats_.min, value);
    stats_.max = std::max(stats_.max, value);
  }
  stats_.num_samples += 1;
  // The observer is optional and runs inside the caller's call, before the interval's samples are
  // cleared.
  if (observer_) observer_->OnIntervalValue(value);
}

AverageIntervalCounter::AverageIntervalCounter(const Clock* clock,
                                               std::unique_ptr<IntervalStatsObserver> observer,
                                               bool include_empty_intervals)
    : IntervalStatsCounter(clock, std::move(observer), include_empty_intervals,
                           kDefaultIntervalMs) {}

std::optional<int32_t> AverageIntervalCounter::IntervalValue() const {
  const int64_t count = samples().total_count;
  if (count == 0) return std::nullopt;
  int64_t sum = 0;
  for (const auto& entry : samples().streams) sum += entry.second.sum;
  // Adding half the count rounds the result: samples 1 and 2 give (3 + 1) / 2 = 2.
  return static_cast<int32_t>((sum + count / 2) / count);
}

MaxIntervalCounter::MaxIntervalCounter(const Clock* clock,
                                       std::unique_ptr<IntervalStatsObserver> observer,
                                       int64_t interval_ms)
    : IntervalStatsCounter(clock, std::move(observer), false, interval_ms) {}

std::optional<int32_t> MaxIntervalCounter::IntervalValue() const {
  if (samples().total_count == 0) return std::nullopt;
  // Starting from INT32_MIN lets negative samples win: -3 and -8 give -3.
  int32_t max = INT32_MIN;
  for (const auto& entry : samples().streams) max = std::max(max, entry.second.max);
  return max;
}

RateIntervalCounter::RateIntervalCounter(const Clock* clock,
                                         std::unique_ptr<IntervalStatsObserver> observer,
                                         bool include_empty_intervals)
    : IntervalStatsCounter(clock, std::move(observer), include_empty_intervals,
                           kDefaultIntervalMs) {}

std::optional<int32_t> RateIntervalCounter::IntervalValue() const {
  if (samples().total_count == 0) return std::nullopt;
  int64_t sum = 0;
  for (const auto& entry : samples().streams) sum += entry.second.sum;
  return PerSecond(sum, interval_ms());
}

AccumulatedRateIntervalCounter::AccumulatedRateIntervalCounter(
    const Clock* clock, std::unique_ptr<IntervalStatsObserver> observer,
    bool include_empty_intervals)
    : IntervalStatsCounter(clock, std::move(observer), include_empty_intervals,
                           kDefaultIntervalMs) {}

std::optional<int32_t> AccumulatedRateIntervalCounter::IntervalValue() const {
  int64_t difference = 0;
  bool any = false;
  for (const auto& entry : samples().streams) {
    const StreamSamples& stream = entry.second;
    // A stream without updates has its sum zeroed and would look like one that restarted, so the
    // count is checked first.
    if (stream.count == 0 || stream.sum < stream.previous_sum) continue;
    difference += stream.sum - stream.previous_sum;
    any = true;
  }
  if (!any || difference < 0) return std::nullopt;
  // Unchanged totals are a rate of 0 only where empty intervals are reported; otherwise they give
  // no value.
  if (difference == 0 && !include_empty_intervals()) return std::nullopt;
  return PerSecond(difference, interval_ms());
}

void SampleStatsCounter::Add(int32_t sample) {
  // The first sample sets both bounds: -1 is a sample like any other, not a
  // marker of "none yet".
  min_ = count_ == 0 ? sample : std::min(min_, sample);
  max_ = count_ == 0 ? sample : std::max(max_, sample);
  sum_ += sample;
  count_ += 1;
}

IntervalStats SampleStatsCounter::GetStats() const {
  IntervalStats stats;
  stats.num_samples = count_;
  stats.min = min_;
  stats.max = max_;
  // The check prevents a division by zero on a fresh or reset counter.
  stats.average = count_ > 0 ? static_cast<int32_t>(sum_ / count_) : 0;
  return stats;
}

}  // namespace webrtc
