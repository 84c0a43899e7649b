#include "webrtc/rtc_base/heap_policy.h"

#include <malloc.h>

namespace rtc {

namespace {
// glibc's own start value of the threshold.
constexpr int kMmapThresholdBytes = 128 * 1024;
}  // namespace

bool KeepLargeBlocksMapped() {
  // Setting the threshold turns glibc's dynamic rise off (for the trim
  // threshold too); sanitizer runtimes, which keep their own heap, refuse it.
  return mallopt(M_MMAP_THRESHOLD, kMmapThresholdBytes) == 1;
}

}  // namespace rtc
