/*
 * Runs a caller's function on a joinable POSIX thread. Start passes the object itself to
 * pthread_create, and StartThread casts it back and calls Run, which names the thread and then
 * calls the plain function once or repeats the looping one. Stop raises a flag that the loop reads
 * after each call, joins, then resets flag and handle so that Start may follow. The nonzero handle
 * doubles as the mark that the thread is running.
 */
#include "webrtc/rtc_base/platform_thread.h"

#include <sched.h>

#include <algorithm>

#include "webrtc/rtc_base/atomicops.h"
#include "webrtc/rtc_base/checks.h"

namespace rtc {
namespace {

constexpr size_t kStackSize = 1024 * 1024;

// Maps `priority` onto the real-time FIFO range and applies it to `thread`.
bool SetThreadPriority(pthread_t thread, ThreadPriority priority) {
  const int policy = SCHED_FIFO;
  const int min_prio = sched_get_priority_min(policy);
  const int max_prio = sched_get_priority_max(policy);
  // At a difference of 2, the low and top levels computed below would be the same number.
  if (min_prio == -1 || max_prio == -1 || max_prio - min_prio <= 2)
    return false;

  sched_param param;
  const int top_prio = max_prio - 1;
  const int low_prio = min_prio + 1;
  // With the 1 to 99 range of Linux, low is 2 and top is 98, so the levels are 2, (2 + 98 - 1) / 2
  // = 49, 96, 97 and 98. In a narrow range, std::max keeps the high levels from falling below low.
  switch (priority) {
    case kLowPriority:
      param.sched_priority = low_prio;
      break;
    case kNormalPriority:
      param.sched_priority = (low_prio + top_prio - 1) / 2;
      break;
    case kHighPriority:
      param.sched_priority = std::max(top_prio - 2, low_prio);
      break;
    case kHighestPriority:
      param.sched_priority = std::max(top_prio - 1, low_prio);
      break;
    case kRealtimePriority:
      param.sched_priority = top_prio;
      break;
    default:
      return false;
  }
  return pthread_setschedparam(thread, policy, &param) == 0;
}

}  // namespace

PlatformThread::PlatformThread(ThreadRunFunctionDeprecated func,
                               void* obj,
                               const char* thread_name)
    : run_function_deprecated_(func),
      obj_(obj),
      name_(thread_name ? thread_name : "webrtc") {
  RTC_DCHECK(func);
}

PlatformThread::PlatformThread(ThreadRunFunction func,
                               void* obj,
                               const char* thread_name,
                               ThreadPriority priority)
    : run_function_(func),
      priority_(priority),
      obj_(obj),
      name_(thread_name ? thread_name : "webrtc") {
  RTC_DCHECK(func);
}

PlatformThread::~PlatformThread() = default;

void* PlatformThread::StartThread(void* param) {
  static_cast<PlatformThread*>(param)->Run();
  return nullptr;
}

void PlatformThread::Start() {
  RTC_DCHECK(!thread_) << "thread already started";
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kStackSize);
  // Start returns nothing, so a failed creation ends the process.
  RTC_CHECK_EQ(0, pthread_create(&thread_, &attr, &StartThread, this));
  pthread_attr_destroy(&attr);
}

bool PlatformThread::IsRunning() const {
  return thread_ != 0;
}

PlatformThreadRef PlatformThread::GetThreadRef() const {
  return thread_;
}

void PlatformThread::Stop() {
  if (!IsRunning())
    return;
  // The result must be 1: a second Stop overlapping this one would get 2 and fail the check. The
  // plain form is sent no signal.
  if (run_function_deprecated_)
    RTC_CHECK_EQ(1, AtomicOps::Increment(&stop_flag_));
  RTC_CHECK_EQ(0, pthread_join(thread_, nullptr));
  // Lowered only after the join; any earlier and the loop could miss the request and run on.
  if (run_function_deprecated_)
    AtomicOps::ReleaseStore(&stop_flag_, 0);
  thread_ = 0;
}

void PlatformThread::Run() {
  SetCurrentThreadName(name_.c_str());
  if (run_function_) {
    // Applied by the thread itself, so it is settled before the function starts.
    SetThreadPriority(pthread_self(), priority_);  // Refusal is harmless.
    run_function_(obj_);
    return;
  }
  do {
    if (!run_function_deprecated_(obj_))
      break;
    sched_yield();
  } while (AtomicOps::AcquireLoad(&stop_flag_) == 0);
}

bool SetOrdinaryScheduling(PlatformThreadRef thread) {
  // SCHED_OTHER accepts no priority but 0.
  const sched_param ordinary = {};
  return pthread_setschedparam(thread, SCHED_OTHER, &ordinary) == 0;
}

bool PlatformThread::SetPriority(ThreadPriority priority) {
  if (!IsRunning())
    return false;
  return SetThreadPriority(thread_, priority);
}

}  // namespace rtc
