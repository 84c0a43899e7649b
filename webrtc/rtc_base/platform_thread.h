#ifndef WEBRTC_RTC_BASE_PLATFORM_THREAD_H_
#define WEBRTC_RTC_BASE_PLATFORM_THREAD_H_

#include <pthread.h>

#include <cstdint>
#include <string>

#include "webrtc/rtc_base/platform_thread_types.h"

namespace rtc {

// Called again and again while it returns true and the thread is not stopped.
typedef bool (*ThreadRunFunctionDeprecated)(void*);
// Called once; the thread ends when it returns.
typedef void (*ThreadRunFunction)(void*);

enum ThreadPriority {
  kLowPriority = 1,
  kNormalPriority = 2,
  kHighPriority = 3,
  kHighestPriority = 4,
  kRealtimePriority = 5,
};

// A joinable, named operating-system thread with a 1 MiB stack.
// Constructed -> Start -> Stop -> may Start again. Start and Stop run on the
// owner's thread; the owner stops the thread before destroying the object.
class PlatformThread {
 public:
  // Looping form: `func` runs until it returns false or Stop is called; it
  // runs at least once. A null name becomes "webrtc".
  PlatformThread(ThreadRunFunctionDeprecated func,
                 void* obj,
                 const char* thread_name);
  // Plain form: `func` runs once at `priority`; the owner makes it return
  // before calling Stop.
  PlatformThread(ThreadRunFunction func,
                 void* obj,
                 const char* thread_name,
                 ThreadPriority priority = kNormalPriority);
  PlatformThread(const PlatformThread&) = delete;
  PlatformThread& operator=(const PlatformThread&) = delete;
  virtual ~PlatformThread();

  const std::string& name() const { return name_; }

  void Start();
  // True from Start until Stop has joined the thread.
  bool IsRunning() const;
  // The thread's handle; 0 when not started.
  PlatformThreadRef GetThreadRef() const;
  // Stops (looping form) and joins; nothing when not started. Never called
  // by the thread itself.
  void Stop();
  // Applies `priority` to the running thread with the real-time FIFO
  // policy; false when not running or when the platform refuses (for
  // example in an unprivileged process).
  bool SetPriority(ThreadPriority priority);

 private:
  static void* StartThread(void* param);
  void Run();

  ThreadRunFunctionDeprecated const run_function_deprecated_ = nullptr;
  ThreadRunFunction const run_function_ = nullptr;
  const ThreadPriority priority_ = kNormalPriority;
  void* const obj_;
  const std::string name_;
  volatile int32_t stop_flag_ = 0;
  pthread_t thread_ = 0;
};

// Puts `thread` back on the platform's ordinary, non-real-time scheduling:
// for a thread whose work has no bound, which at a real-time priority would
// keep every ordinary thread from its core. False when the platform refuses.
bool SetOrdinaryScheduling(PlatformThreadRef thread);

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_PLATFORM_THREAD_H_
