#ifndef WEBRTC_RTC_BASE_TASK_QUEUE_H_
#define WEBRTC_RTC_BASE_TASK_QUEUE_H_

#include <stdint.h>

#include <atomic>
#include <list>
#include <memory>
#include <type_traits>
#include <utility>

#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/platform_thread.h"
#include "webrtc/rtc_base/timeutils.h"

struct event_base;
struct event;

namespace rtc {

// A unit of work for a TaskQueue.
class QueuedTask {
 public:
  QueuedTask() = default;
  QueuedTask(const QueuedTask&) = delete;
  QueuedTask& operator=(const QueuedTask&) = delete;
  virtual ~QueuedTask() = default;

  // True: the task is done and the queue deletes it. False: the task has
  // taken over its own lifetime and the queue only forgets it.
  virtual bool Run() = 0;
};

// A task that calls a closure once.
template <class Closure>
class ClosureTask : public QueuedTask {
 public:
  explicit ClosureTask(Closure&& closure) : closure_(std::forward<Closure>(closure)) {}

 private:
  bool Run() override {
    closure_();
    return true;
  }

  typename std::decay<Closure>::type closure_;
};

template <class Closure>
std::unique_ptr<QueuedTask> NewClosure(Closure&& closure) {
  return std::unique_ptr<QueuedTask>(new ClosureTask<Closure>(std::forward<Closure>(closure)));
}

// A named queue of tasks with a thread of its own, driven by a libevent loop.
// Tasks from other threads travel through a pending list and one wake-up
// byte each on a pipe; tasks from the queue's own thread go straight into the
// loop; delayed tasks become timers on the queue's thread. Due times follow
// rtc::TimeMillis, so a test clock drives them.
class TaskQueue {
 public:
  // Selects the thread priority: HIGH runs at the realtime priority.
  enum Priority {
    NORMAL = 0,
    HIGH = 1,
    LOW = 2,
  };

  explicit TaskQueue(const char* queue_name, Priority priority = NORMAL);
  TaskQueue(const TaskQueue&) = delete;
  TaskQueue& operator=(const TaskQueue&) = delete;
  // Must run on another thread. Tasks not yet run are deleted unrun.
  ~TaskQueue();

  // The queue whose thread is the caller, or null.
  static TaskQueue* Current();
  bool IsCurrent() const;

  // Safe from any thread. A task posted from another thread while the pipe
  // is full is dropped with the warning "Failed to queue task.".
  void PostTask(std::unique_ptr<QueuedTask> task);
  // Runs the task `milliseconds` after the call (measured from the post, even
  // when it reaches the queue's thread later).
  void PostDelayedTask(std::unique_ptr<QueuedTask> task, uint32_t milliseconds);

  template <class Closure,
            typename std::enable_if<!std::is_convertible<
                Closure, std::unique_ptr<QueuedTask>>::value>::type* = nullptr>
  void PostTask(Closure&& closure) {
    PostTask(NewClosure(std::forward<Closure>(closure)));
  }
  template <class Closure,
            typename std::enable_if<!std::is_convertible<
                Closure, std::unique_ptr<QueuedTask>>::value>::type* = nullptr>
  void PostDelayedTask(Closure&& closure, uint32_t milliseconds) {
    PostDelayedTask(NewClosure(std::forward<Closure>(closure)), milliseconds);
  }

 private:
  struct QueueContext;
  struct TimerEvent;
  class SetTimerTask;
  class CheckTimersTask;
  // Makes the queue look at its timers again when a test clock moves.
  class ClockWatch : public TimeAdvancedListener {
   public:
    explicit ClockWatch(TaskQueue* queue) : queue_(queue) {}
    void OnTimeAdvanced() override;

   private:
    TaskQueue* const queue_;
  };

  static void ThreadMain(void* context);
  static void OnWakeup(int socket, short flags, void* context);  // NOLINT
  static void OnTimer(int socket, short flags, void* context);   // NOLINT
  // On the queue thread: arms a timer owning `task`, due at `due_ms`.
  void AddTimer(std::unique_ptr<QueuedTask> task, int64_t due_ms);

  int wakeup_pipe_in_ = -1;   // Write end.
  int wakeup_pipe_out_ = -1;  // Read end.
  event_base* event_base_;
  event* wakeup_event_;
  PlatformThread thread_;
  CriticalSection pending_lock_;
  std::list<std::unique_ptr<QueuedTask>> pending_;
  std::atomic<bool> timer_check_posted_{false};
  ClockWatch clock_watch_{this};
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_TASK_QUEUE_H_
