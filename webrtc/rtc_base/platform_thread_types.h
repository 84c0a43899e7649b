#ifndef WEBRTC_RTC_BASE_PLATFORM_THREAD_TYPES_H_
#define WEBRTC_RTC_BASE_PLATFORM_THREAD_TYPES_H_

#include <pthread.h>
#include <sys/types.h>

namespace rtc {

typedef pid_t PlatformThreadId;
typedef pthread_t PlatformThreadRef;

// The calling thread's kernel thread id (gettid), as log lines print it.
PlatformThreadId CurrentThreadId();
// The calling thread's POSIX handle, for identity comparisons.
PlatformThreadRef CurrentThreadRef();
bool IsThreadRefEqual(const PlatformThreadRef& a, const PlatformThreadRef& b);
// Names the calling thread for the system's tools (ps, top, gdb); the kernel
// keeps the first 15 characters.
void SetCurrentThreadName(const char* name);
// Names another thread of this process the same way. A creator that names
// its new thread before going on leaves no moment in which the thread runs,
// and is listed, under the creator's name.
void SetThreadName(PlatformThreadRef thread, const char* name);

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_PLATFORM_THREAD_TYPES_H_
