#ifndef WEBRTC_SYSTEM_WRAPPERS_INCLUDE_METRICS_H_
#define WEBRTC_SYSTEM_WRAPPERS_INCLUDE_METRICS_H_

// Statistics histograms of the media engine, recorded by name:
//
//   RTC_HISTOGRAM_COUNTS_1000("WebRTC.Video.KeyFramesReceivedInPermille", v);
//   RTC_HISTOGRAM_BOOLEAN("WebRTC.Audio.RecordedOnlyZeros", only_zeros);
//   RTC_HISTOGRAM_ENUMERATION("WebRTC.Video.H264.SpsValid", result, 8);
//
// Metrics are off in this system: the factories answer null and nothing is
// recorded. Each recording site caches its handle in a process-wide pointer
// set once by compare-and-swap, so the name at a site must be a constant; use
// the _SPARSE forms for names built at run time. Tests switch metrics on with
// metrics::Enable() and read samples back with the functions at the end.

#include <map>
#include <string>

#include "webrtc/rtc_base/atomicops.h"
#include "webrtc/rtc_base/checks.h"

#define RTC_HISTOGRAM_COUNTS_100(name, sample) \
  RTC_HISTOGRAM_COUNTS(name, sample, 1, 100, 50)
#define RTC_HISTOGRAM_COUNTS_200(name, sample) \
  RTC_HISTOGRAM_COUNTS(name, sample, 1, 200, 50)
#define RTC_HISTOGRAM_COUNTS_500(name, sample) \
  RTC_HISTOGRAM_COUNTS(name, sample, 1, 500, 50)
#define RTC_HISTOGRAM_COUNTS_1000(name, sample) \
  RTC_HISTOGRAM_COUNTS(name, sample, 1, 1000, 50)
#define RTC_HISTOGRAM_COUNTS_10000(name, sample) \
  RTC_HISTOGRAM_COUNTS(name, sample, 1, 10000, 50)
#define RTC_HISTOGRAM_COUNTS_100000(name, sample) \
  RTC_HISTOGRAM_COUNTS(name, sample, 1, 100000, 50)
#define RTC_HISTOGRAM_COUNTS(name, sample, min, max, bucket_count) \
  RTC_HISTOGRAM_COMMON_BLOCK(                                      \
      name, sample,                                                \
      webrtc::metrics::HistogramFactoryGetCounts(name, min, max, bucket_count))

// Samples in [0, 100].
#define RTC_HISTOGRAM_PERCENTAGE(name, sample) \
  RTC_HISTOGRAM_ENUMERATION(name, sample, 101)
// Samples 0 and 1.
#define RTC_HISTOGRAM_BOOLEAN(name, sample) \
  RTC_HISTOGRAM_ENUMERATION(name, sample, 2)
// Samples in [0, boundary).
#define RTC_HISTOGRAM_ENUMERATION(name, sample, boundary) \
  RTC_HISTOGRAM_COMMON_BLOCK(                             \
      name, sample,                                       \
      webrtc::metrics::HistogramFactoryGetEnumeration(name, boundary))

// Forms for names that vary between calls: no cached handle.
#define RTC_HISTOGRAM_COUNTS_SPARSE_100(name, sample) \
  RTC_HISTOGRAM_COUNTS_SPARSE(name, sample, 1, 100, 50)
#define RTC_HISTOGRAM_COUNTS_SPARSE_1000(name, sample) \
  RTC_HISTOGRAM_COUNTS_SPARSE(name, sample, 1, 1000, 50)
#define RTC_HISTOGRAM_COUNTS_SPARSE_10000(name, sample) \
  RTC_HISTOGRAM_COUNTS_SPARSE(name, sample, 1, 10000, 50)
#define RTC_HISTOGRAM_COUNTS_SPARSE(name, sample, min, max, bucket_count) \
  RTC_HISTOGRAM_COMMON_BLOCK_SLOW(                                        \
      sample,                                                             \
      webrtc::metrics::HistogramFactoryGetCounts(name, min, max, bucket_count))
#define RTC_HISTOGRAM_ENUMERATION_SPARSE(name, sample, boundary) \
  RTC_HISTOGRAM_COMMON_BLOCK_SLOW(                               \
      sample, webrtc::metrics::HistogramFactoryGetEnumeration(name, boundary))

// Indexed forms: `index` 0, 1 or 2 picks one of three constant-name sites
// (for example one per content type), each with its own cached handle.
#define RTC_HISTOGRAMS_COUNTS_100(index, name, sample) \
  RTC_HISTOGRAMS_COMMON(index, name, sample, RTC_HISTOGRAM_COUNTS_100(name, sample))
#define RTC_HISTOGRAMS_COUNTS_200(index, name, sample) \
  RTC_HISTOGRAMS_COMMON(index, name, sample, RTC_HISTOGRAM_COUNTS_200(name, sample))
#define RTC_HISTOGRAMS_COUNTS_1000(index, name, sample) \
  RTC_HISTOGRAMS_COMMON(index, name, sample, RTC_HISTOGRAM_COUNTS_1000(name, sample))
#define RTC_HISTOGRAMS_COUNTS_10000(index, name, sample) \
  RTC_HISTOGRAMS_COMMON(index, name, sample, RTC_HISTOGRAM_COUNTS_10000(name, sample))
#define RTC_HISTOGRAMS_COUNTS_100000(index, name, sample) \
  RTC_HISTOGRAMS_COMMON(index, name, sample, RTC_HISTOGRAM_COUNTS_100000(name, sample))
#define RTC_HISTOGRAMS_PERCENTAGE(index, name, sample) \
  RTC_HISTOGRAMS_COMMON(index, name, sample, RTC_HISTOGRAM_PERCENTAGE(name, sample))
#define RTC_HISTOGRAMS_ENUMERATION(index, name, sample, boundary) \
  RTC_HISTOGRAMS_COMMON(index, name, sample,                      \
                        RTC_HISTOGRAM_ENUMERATION(name, sample, boundary))

#define RTC_HISTOGRAMS_COMMON(index, name, sample, macro_invocation) \
  do {                                                               \
    switch (index) {                                                 \
      case 0:                                                        \
        macro_invocation;                                            \
        break;                                                       \
      case 1:                                                        \
        macro_invocation;                                            \
        break;                                                       \
      case 2:                                                        \
        macro_invocation;                                            \
        break;                                                       \
      default:                                                       \
        RTC_NOTREACHED();                                            \
    }                                                                \
  } while (0)

// One recording site: look the handle up until the factory gives one, keep
// it, add the sample when there is a histogram.
#define RTC_HISTOGRAM_COMMON_BLOCK(constant_name, sample,                    \
                                   factory_get_invocation)                   \
  do {                                                                       \
    static webrtc::metrics::Histogram* volatile atomic_histogram_pointer =   \
        nullptr;                                                             \
    webrtc::metrics::Histogram* histogram_pointer =                          \
        rtc::AtomicOps::AcquireLoadPtr(&atomic_histogram_pointer);           \
    if (!histogram_pointer) {                                                \
      histogram_pointer = factory_get_invocation;                            \
      webrtc::metrics::Histogram* prev_pointer =                             \
          rtc::AtomicOps::CompareAndSwapPtr(                                 \
              &atomic_histogram_pointer,                                     \
              static_cast<webrtc::metrics::Histogram*>(nullptr),             \
              histogram_pointer);                                            \
      RTC_DCHECK(prev_pointer == nullptr ||                                  \
                 prev_pointer == histogram_pointer);                         \
    }                                                                        \
    if (histogram_pointer) {                                                 \
      RTC_DCHECK_EQ(constant_name,                                           \
                    webrtc::metrics::GetHistogramName(histogram_pointer))    \
          << "the histogram name must be constant at a site";                \
      webrtc::metrics::HistogramAdd(histogram_pointer, sample);              \
    }                                                                        \
  } while (0)

#define RTC_HISTOGRAM_COMMON_BLOCK_SLOW(sample, factory_get_invocation) \
  do {                                                                  \
    webrtc::metrics::Histogram* histogram_pointer =                     \
        factory_get_invocation;                                         \
    if (histogram_pointer)                                              \
      webrtc::metrics::HistogramAdd(histogram_pointer, sample);         \
  } while (0)

namespace webrtc {
namespace metrics {

// Opaque handle of one process-wide histogram.
class Histogram;

// The histogram of `name`, created on first use; null while metrics are off.
// Samples are clamped to [min - 1, max].
Histogram* HistogramFactoryGetCounts(const std::string& name,
                                     int min,
                                     int max,
                                     int bucket_count);
// Samples clamped to [0, boundary].
Histogram* HistogramFactoryGetEnumeration(const std::string& name,
                                          int boundary);
std::string GetHistogramName(Histogram* histogram);
// Counts `sample` once; a histogram holds at most 300 distinct values, and
// drops values beyond those. Nothing happens for a null histogram.
void HistogramAdd(Histogram* histogram, int sample);

// Test hooks. Enable switches metrics on for the rest of the process (sites
// pick their handle up at their next recording); Reset forgets every sample.
void Enable();
void Reset();
// Samples recorded under `name`: total, count of one value, the least value
// (-1 when none), and value -> count.
int NumSamples(const std::string& name);
int NumEvents(const std::string& name, int sample);
int MinSample(const std::string& name);
std::map<int, int> Samples(const std::string& name);

}  // namespace metrics
}  // namespace webrtc

#endif  // WEBRTC_SYSTEM_WRAPPERS_INCLUDE_METRICS_H_
