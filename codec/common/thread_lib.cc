/*
 * Mutexes are built by placement new inside the caller's own storage, while threads and semaphores
 * go to the matching POSIX calls and hand back their status. WelsLockInit has to come before the
 * other lock calls and WelsSemaphoreOpen before a wait, since those calls do not check for it.
 * Posting adds a countdown of its own in front of the system call.
 */
#include "codec/common/thread_lib.h"

#include <sched.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <new>

namespace wels {
namespace {

// The mutex WelsLockInit made in the room.
rtc::Mutex* MutexIn(WELS_MUTEX* mutex) { return std::launder(reinterpret_cast<rtc::Mutex*>(mutex->room)); }

}  // namespace

int32_t WelsLockInit(WELS_MUTEX* mutex) {
  new (mutex->room) rtc::Mutex();
  return 0;
}

// The analysis sees the room taken; the rtc::Mutex inside is what locks.
int32_t WelsLockAcquire(WELS_MUTEX* mutex) RTC_NO_THREAD_SAFETY_ANALYSIS {
  MutexIn(mutex)->Lock();
  return 0;
}

int32_t WelsLockRelease(WELS_MUTEX* mutex) RTC_NO_THREAD_SAFETY_ANALYSIS {
  MutexIn(mutex)->Unlock();
  return 0;
}

int32_t WelsLockDestroy(WELS_MUTEX* mutex) {
  // The room is raw bytes, so no destructor runs on its own when its owner goes away; it has to be
  // called by hand.
  MutexIn(mutex)->~Mutex();
  return 0;
}

int32_t WelsThreadStart(WELS_THREAD_HANDLE* thread, LPWELS_THREAD_ROUTINE routine, void* argument) {
  pthread_attr_t attributes;
  int32_t status = pthread_attr_init(&attributes);
  if (status != 0) return status;
  status = pthread_attr_setscope(&attributes, PTHREAD_SCOPE_SYSTEM);
  if (status == 0) status = pthread_attr_setschedpolicy(&attributes, SCHED_FIFO);
  if (status == 0) status = pthread_create(thread, &attributes, routine, argument);
  // Reached whether or not a step above failed, so the initialised attributes are released either
  // way; a created thread no longer needs them.
  pthread_attr_destroy(&attributes);
  return status;
}

int32_t WelsThreadSetName(const char* /*name*/) { return 0; }

int32_t WelsThreadWait(WELS_THREAD_HANDLE thread) { return pthread_join(thread, nullptr); }

int32_t WelsSleepMs(uint32_t milliseconds) { return usleep(milliseconds * 1000); }

int32_t WelsSemaphoreOpen(WELS_EVENT* event, const char* /*name*/) {
  *event = static_cast<sem_t*>(malloc(sizeof(sem_t)));
  if (*event == nullptr) return -1;
  const int32_t status = sem_init(*event, 0, 0);
  if (status != 0) {
    free(*event);
    *event = nullptr;
  }
  return status;
}

int32_t WelsSemaphoreClose(WELS_EVENT* event, const char* /*name*/) {
  int32_t status = 0;
  // A null handle skips both calls, so closing twice or after a failed open returns 0.
  if (*event != nullptr) {
    status = sem_destroy(*event);
    free(*event);
  }
  *event = nullptr;
  return status;
}

int32_t WelsSemaphorePost(WELS_EVENT* event, WELS_MUTEX* /*mutex*/, int32_t* event_counter) {
  // Starting from 3, successive calls leave 2, 1 and 0, and only the third goes on to sem_post.
  --*event_counter;
  if (*event_counter > 0) return 0;
  if (event == nullptr) return 0;
  return sem_post(*event);
}

int32_t WelsSemaphoreWait(WELS_EVENT* event, WELS_MUTEX* /*mutex*/, int32_t* /*event_counter*/) {
  return sem_wait(*event);
}

int32_t WelsGetCpuCount(WelsLogicalProcessInfo* info) {
  // A set of 1024 CPUs: 128 bytes.
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (sched_getaffinity(0, sizeof(mask), &mask) != 0) {
    info->ProcessorCount = 1;
  } else {
    info->ProcessorCount = CPU_COUNT(&mask);
  }
  return 0;
}

}  // namespace wels
