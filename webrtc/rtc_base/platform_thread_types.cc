/*
 * Thin wrappers over the POSIX and Linux calls that identify, compare and name threads.
 */
#include "webrtc/rtc_base/platform_thread_types.h"

#include <stdio.h>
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
  // POSIX leaves pthread_t opaque, so equality goes through its own call.
  return pthread_equal(a, b) != 0;
}

void SetCurrentThreadName(const char* name) {
  SetThreadName(CurrentThreadRef(), name);
}

void SetThreadName(PlatformThreadRef thread, const char* name) {
  // pthread_setname_np refuses a name the kernel would have to cut.
  char kept[16];
  // Cuts to 15 characters plus the null: "call_worker_queue" becomes "call_worker_que".
  snprintf(kept, sizeof(kept), "%s", name);
  pthread_setname_np(thread, kept);
}

}  // namespace rtc
