/*
 * Records samples in named histograms and answers queries about them. g_map is null until Enable
 * installs a map; until then the factories return null, HistogramAdd ignores it and queries see no
 * samples. A recording site gets its Histogram from a factory and adds to it directly, while the
 * query functions look it up by name and work on a copy of its samples. The map's mutex guards the
 * set of histograms, and each histogram's own mutex guards its samples.
 */
#include "webrtc/system_wrappers/include/metrics.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "webrtc/rtc_base/mutex.h"

namespace webrtc {
namespace metrics {

// Counts samples per exact value instead of per bucket.
class Histogram {
 public:
  Histogram(const std::string& name, int min, int max)
      : name_(name), min_(std::min(min, max)), max_(max) {}

  const std::string& name() const { return name_; }

  void Add(int sample) {
    // Clamped to min_ - 1 through max_, so the value just below the range collects underflow: for
    // 1 to 100, -50 counts as 0 and 1000 as 100.
    sample = std::min(std::max(sample, min_ - 1), max_);
    rtc::MutexLock lock(&mutex_);
    auto it = samples_.find(sample);
    if (it != samples_.end()) {
      ++it->second;
    } else if (samples_.size() < kMaxDistinctValues) {
      // A new value is dropped once 300 are known; known values still count.
      samples_[sample] = 1;
    }
  }

  std::map<int, int> Samples() const {
    rtc::MutexLock lock(&mutex_);
    return samples_;
  }

  void Reset() {
    rtc::MutexLock lock(&mutex_);
    samples_.clear();
  }

 private:
  static constexpr size_t kMaxDistinctValues = 300;

  const std::string name_;
  const int min_;
  const int max_;
  mutable rtc::Mutex mutex_;
  std::map<int, int> samples_ RTC_GUARDED_BY(mutex_);
};

namespace {

// Every histogram ever made, by name. Never destroyed, because recording
// sites keep plain pointers to its histograms.
class HistogramMap {
 public:
  // The first call for a name fixes its range; later calls get the same histogram whatever min and
  // max they pass.
  Histogram* Get(const std::string& name, int min, int max) {
    rtc::MutexLock lock(&mutex_);
    std::unique_ptr<Histogram>& histogram = histograms_[name];
    if (!histogram)
      histogram = std::make_unique<Histogram>(name, min, max);
    return histogram.get();
  }

  Histogram* Find(const std::string& name) {
    rtc::MutexLock lock(&mutex_);
    auto it = histograms_.find(name);
    return it == histograms_.end() ? nullptr : it->second.get();
  }

  void Reset() {
    rtc::MutexLock lock(&mutex_);
    for (auto& entry : histograms_)
      entry.second->Reset();
  }

 private:
  rtc::Mutex mutex_;
  std::map<std::string, std::unique_ptr<Histogram>> histograms_ RTC_GUARDED_BY(mutex_);
};

// Null while metrics are off, which is always outside tests.
std::atomic<HistogramMap*> g_map{nullptr};

std::map<int, int> SamplesOf(const std::string& name) {
  HistogramMap* map = g_map.load();
  Histogram* histogram = map ? map->Find(name) : nullptr;
  return histogram ? histogram->Samples() : std::map<int, int>();
}

}  // namespace

Histogram* HistogramFactoryGetCounts(const std::string& name,
                                     int min,
                                     int max,
                                     int /*bucket_count*/) {
  HistogramMap* map = g_map.load();
  return map ? map->Get(name, min, max) : nullptr;
}

Histogram* HistogramFactoryGetEnumeration(const std::string& name,
                                          int boundary) {
  HistogramMap* map = g_map.load();
  return map ? map->Get(name, 1, boundary) : nullptr;
}

// Unlike HistogramAdd, this needs a non-null histogram.
std::string GetHistogramName(Histogram* histogram) {
  return histogram->name();
}

void HistogramAdd(Histogram* histogram, int sample) {
  if (histogram)
    histogram->Add(sample);
}

void Enable() {
  if (g_map.load())
    return;
  HistogramMap* map = new HistogramMap();
  HistogramMap* expected = nullptr;
  // If two threads enable at once, one exchange succeeds and the other thread deletes its own
  // unused map.
  if (!g_map.compare_exchange_strong(expected, map))
    delete map;
}

void Reset() {
  if (HistogramMap* map = g_map.load())
    map->Reset();
}

int NumSamples(const std::string& name) {
  int total = 0;
  for (const auto& entry : SamplesOf(name))
    total += entry.second;
  return total;
}

int NumEvents(const std::string& name, int sample) {
  std::map<int, int> samples = SamplesOf(name);
  auto it = samples.find(sample);
  return it == samples.end() ? 0 : it->second;
}

// Returns -1 when nothing was recorded under the name.
int MinSample(const std::string& name) {
  std::map<int, int> samples = SamplesOf(name);
  return samples.empty() ? -1 : samples.begin()->first;
}

std::map<int, int> Samples(const std::string& name) {
  return SamplesOf(name);
}

}  // namespace metrics
}  // namespace webrtc
