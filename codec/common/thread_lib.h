#ifndef CODEC_COMMON_THREAD_LIB_H_
#define CODEC_COMMON_THREAD_LIB_H_

// The codec's thin layer over POSIX threads and unnamed semaphores, and over
// the runtime base's mutex. Every multi-threaded piece of the codec goes
// through it. It keeps no state and takes no locks; each call hands back the
// system call's status (0 for success) unless its comment says otherwise, and
// nothing logs.

#include <pthread.h>
#include <semaphore.h>
#include <stdint.h>

#include "webrtc/rtc_base/mutex.h"

namespace wels {

// The room for one rtc::Mutex, which WelsLockInit makes in it and
// WelsLockDestroy ends. The room itself has no constructor or destructor, so
// a record holding one may come from the codec's allocator (zeroed memory,
// no constructors run) as well as from a C++ constructor.
struct RTC_LOCKABLE WelsMutex {
  alignas(rtc::Mutex) unsigned char room[sizeof(rtc::Mutex)];
};
typedef WelsMutex WELS_MUTEX;
typedef pthread_t WELS_THREAD_HANDLE;
// A heap block holding one unnamed semaphore; null means "not open".
typedef sem_t* WELS_EVENT;
typedef void* (*LPWELS_THREAD_ROUTINE)(void* argument);

// The first member is the count; the record may grow without breaking callers.
struct WelsLogicalProcessInfo {
  int32_t ProcessorCount;
};

// Initialises a plain (non-recursive) mutex with default attributes: makes
// an rtc::Mutex in the room. Making one cannot fail: always 0. Every
// initialised mutex is destroyed once, unheld, before its room is freed or
// initialised again.
int32_t WelsLockInit(WELS_MUTEX* mutex);
// The calling thread must not hold the mutex. Always 0.
int32_t WelsLockAcquire(WELS_MUTEX* mutex) RTC_EXCLUSIVE_LOCK_FUNCTION(mutex);
// The calling thread must hold the mutex. Always 0.
int32_t WelsLockRelease(WELS_MUTEX* mutex) RTC_UNLOCK_FUNCTION(mutex);
// Ends the rtc::Mutex; the room may be freed afterwards. Always 0.
int32_t WelsLockDestroy(WELS_MUTEX* mutex);

// Asks for system contention scope and FIFO policy but leaves the
// inherit-scheduler attribute alone, so the thread runs with its creator's
// scheduling. A failing attribute step returns at once; no thread is made.
int32_t WelsThreadStart(WELS_THREAD_HANDLE* thread, LPWELS_THREAD_ROUTINE routine, void* argument);
// Naming hook: names nothing, always 0.
int32_t WelsThreadSetName(const char* name);
// Joins the thread, discarding its result.
int32_t WelsThreadWait(WELS_THREAD_HANDLE thread);
// Sleeps `milliseconds` ms.
int32_t WelsSleepMs(uint32_t milliseconds);

// A semaphore with count 0, private to the process. A failed allocation
// leaves *event null and returns -1; a failed initialisation frees the block,
// leaves *event null and returns its status. The name is not used.
int32_t WelsSemaphoreOpen(WELS_EVENT* event, const char* name);
// Destroys and frees; *event is null afterwards whatever the result.
int32_t WelsSemaphoreClose(WELS_EVENT* event, const char* name);

// The event protocol: the waiter sets *event_counter to the number of signals
// it expects, then waits once. Each signal decrements the counter; only a
// signal that leaves it at 0 or below posts (every further one posts too).
// The counter is not guarded here: callers serialise their signals. A null
// `event` pointer only decrements. The mutex is not used.
int32_t WelsSemaphorePost(WELS_EVENT* event, WELS_MUTEX* mutex, int32_t* event_counter);
// Waits for one post without a time limit. Mutex and counter are not used.
int32_t WelsSemaphoreWait(WELS_EVENT* event, WELS_MUTEX* mutex, int32_t* event_counter);

// The number of CPUs in the calling process's affinity mask (not the number
// installed); 1 when the query fails. Always returns 0.
int32_t WelsGetCpuCount(WelsLogicalProcessInfo* info);

}  // namespace wels

#endif  // CODEC_COMMON_THREAD_LIB_H_
