#include "webrtc/rtc_base/platform_thread_types.h"

#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace rtc {

PlatformThreadId CurrentThreadId() {
  return static_cast<PlatformThreadId>(syscall(__NR_gettid));
}

PlatformThreadRef CurrentThreadRef() {
  return pthread_self();
}

bool IsThreadRefEqual(const PlatformThreadRef& a, const PlatformThreadRef& b) {
  return pthread_equal(a, b) != 0;
}

void SetCurrentThreadName(const char* name) {
  prctl(PR_SET_NAME, reinterpret_cast<unsigned long>(name));  // NOLINT
}

}  // namespace rtc
