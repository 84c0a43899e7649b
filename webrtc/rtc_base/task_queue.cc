#include "webrtc/rtc_base/task_queue.h"

#include <errno.h>
#include <event2/event.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"

namespace rtc {
namespace {

// Bytes written into the wake-up pipe.
constexpr char kQuit = 1;
constexpr char kRunTask = 2;

pthread_key_t g_queue_ptr_tls = 0;

void InitializeTls() {
  RTC_CHECK(pthread_key_create(&g_queue_ptr_tls, nullptr) == 0);
}

pthread_key_t GetQueuePtrTls() {
  static pthread_once_t init_once = PTHREAD_ONCE_INIT;
  RTC_CHECK(pthread_once(&init_once, &InitializeTls) == 0);
  return g_queue_ptr_tls;
}

void SetNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  RTC_CHECK(flags != -1);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

ThreadPriority TaskQueuePriorityToThreadPriority(TaskQueue::Priority priority) {
  switch (priority) {
    case TaskQueue::HIGH:
      return kRealtimePriority;
    case TaskQueue::LOW:
      return kLowPriority;
    case TaskQueue::NORMAL:
    default:
      return kNormalPriority;
  }
}

void SleepOneMillisecond() {
  const timespec one_ms = {0, 1000000};
  nanosleep(&one_ms, nullptr);
}

}  // namespace

// A task posted on the queue's thread: immediate (due now, made active at
// once) or delayed (a libevent timer). Owned by the queue context.
struct TaskQueue::TimerEvent {
  QueueContext* context;
  event* ev = nullptr;
  std::unique_ptr<QueuedTask> task;
  int64_t due_ms;
  uint64_t sequence;  // Posting order among equal due times.
  std::list<std::unique_ptr<TimerEvent>>::iterator position;  // In the context's list.

  ~TimerEvent() {
    if (ev) {
      event_del(ev);
      event_free(ev);
    }
  }
};

// One per running queue, on the queue thread's stack.
struct TaskQueue::QueueContext {
  explicit QueueContext(TaskQueue* q) : queue(q) {}

  // Runs the timer's task and forgets the timer.
  void Fire(TimerEvent* timer) {
    std::unique_ptr<QueuedTask> task = std::move(timer->task);
    pending_timers.erase(timer->position);
    if (!task->Run())
      task.release();
  }

  // Fires every timer due by rtc::TimeMillis, earliest first; tasks that
  // these post and that are due already run in a further round.
  void FireDueTimers() {
    for (;;) {
      const int64_t now = TimeMillis();
      std::vector<TimerEvent*> due;
      for (const auto& timer : pending_timers) {
        if (timer->due_ms <= now)
          due.push_back(timer.get());
      }
      if (due.empty())
        return;
      std::sort(due.begin(), due.end(), [](const TimerEvent* a, const TimerEvent* b) {
        return a->due_ms != b->due_ms ? a->due_ms < b->due_ms : a->sequence < b->sequence;
      });
      // Only Fire removes a timer while the queue runs, so none is stale.
      for (TimerEvent* timer : due)
        Fire(timer);
    }
  }

  TaskQueue* const queue;
  bool is_active = true;
  uint64_t next_sequence = 0;
  std::list<std::unique_ptr<TimerEvent>> pending_timers;
};

// Carries a delayed task posted from another thread to the queue's thread,
// keeping the delay measured from the post.
class TaskQueue::SetTimerTask : public QueuedTask {
 public:
  SetTimerTask(std::unique_ptr<QueuedTask> task, uint32_t milliseconds)
      : task_(std::move(task)), milliseconds_(milliseconds), posted_(Time32()) {}

 private:
  bool Run() override {
    const uint32_t elapsed = Time32() - posted_;
    const uint32_t remaining = elapsed > milliseconds_ ? 0 : milliseconds_ - elapsed;
    TaskQueue::Current()->PostDelayedTask(std::move(task_), remaining);
    return true;
  }

  std::unique_ptr<QueuedTask> task_;
  const uint32_t milliseconds_;
  const uint32_t posted_;
};

// Runs the timers that a moved test clock has made due.
class TaskQueue::CheckTimersTask : public QueuedTask {
 public:
  explicit CheckTimersTask(TaskQueue* queue) : queue_(queue) {}
  ~CheckTimersTask() override {
    // Dropped unrun (full pipe): let the next clock change post again.
    if (!ran_)
      queue_->timer_check_posted_ = false;
  }

 private:
  bool Run() override {
    ran_ = true;
    queue_->timer_check_posted_ = false;
    auto* context = static_cast<QueueContext*>(pthread_getspecific(GetQueuePtrTls()));
    context->FireDueTimers();
    return true;
  }

  TaskQueue* const queue_;
  bool ran_ = false;
};

void TaskQueue::ClockWatch::OnTimeAdvanced() {
  // One check in flight is enough: it reads the time when it runs.
  if (!queue_->timer_check_posted_.exchange(true))
    queue_->PostTask(std::unique_ptr<QueuedTask>(new CheckTimersTask(queue_)));
}

TaskQueue::TaskQueue(const char* queue_name, Priority priority)
    : event_base_(event_base_new()),
      wakeup_event_(nullptr),
      thread_(&TaskQueue::ThreadMain, this, queue_name,
              TaskQueuePriorityToThreadPriority(priority)) {
  int fds[2];
  RTC_CHECK(pipe2(fds, O_CLOEXEC) == 0);
  SetNonBlocking(fds[0]);
  SetNonBlocking(fds[1]);
  wakeup_pipe_out_ = fds[0];
  wakeup_pipe_in_ = fds[1];
  wakeup_event_ = event_new(nullptr, wakeup_pipe_out_, EV_READ | EV_PERSIST, &TaskQueue::OnWakeup,
                            this);
  RTC_CHECK(wakeup_event_);
  RTC_CHECK(0 == event_base_set(event_base_, wakeup_event_));
  event_add(wakeup_event_, nullptr);
  thread_.Start();
  AddTimeAdvancedListener(&clock_watch_);
}

TaskQueue::~TaskQueue() {
  RTC_DCHECK(!IsCurrent());
  RemoveTimeAdvancedListener(&clock_watch_);
  while (write(wakeup_pipe_in_, &kQuit, sizeof(kQuit)) != 1) {
    RTC_CHECK_EQ(EAGAIN, errno);
    SleepOneMillisecond();
  }
  thread_.Stop();

  event_del(wakeup_event_);
  event_free(wakeup_event_);

  sigset_t sigpipe;
  sigemptyset(&sigpipe);
  sigaddset(&sigpipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &sigpipe, nullptr);
  close(wakeup_pipe_in_);
  close(wakeup_pipe_out_);
  wakeup_pipe_in_ = -1;
  wakeup_pipe_out_ = -1;

  event_base_free(event_base_);

  std::list<std::unique_ptr<QueuedTask>> unrun;
  {
    CritScope lock(&pending_lock_);
    unrun.swap(pending_);
  }
}

TaskQueue* TaskQueue::Current() {
  auto* context = static_cast<QueueContext*>(pthread_getspecific(GetQueuePtrTls()));
  return context ? context->queue : nullptr;
}

bool TaskQueue::IsCurrent() const {
  return IsThreadRefEqual(thread_.GetThreadRef(), CurrentThreadRef());
}

void TaskQueue::PostTask(std::unique_ptr<QueuedTask> task) {
  RTC_DCHECK(task);
  if (IsCurrent()) {
    AddTimer(std::move(task), TimeMillis());
    return;
  }
  QueuedTask* task_id = task.get();  // Only for comparison.
  {
    CritScope lock(&pending_lock_);
    pending_.push_back(std::move(task));
  }
  if (write(wakeup_pipe_in_, &kRunTask, sizeof(kRunTask)) != 1) {
    RTC_LOG(LS_WARNING) << "Failed to queue task.";
    CritScope lock(&pending_lock_);
    pending_.remove_if(
        [task_id](const std::unique_ptr<QueuedTask>& t) { return t.get() == task_id; });
  }
}

void TaskQueue::PostDelayedTask(std::unique_ptr<QueuedTask> task, uint32_t milliseconds) {
  if (IsCurrent()) {
    AddTimer(std::move(task), TimeMillis() + milliseconds);
  } else {
    PostTask(std::unique_ptr<QueuedTask>(new SetTimerTask(std::move(task), milliseconds)));
  }
}

void TaskQueue::AddTimer(std::unique_ptr<QueuedTask> task, int64_t due_ms) {
  auto* context = static_cast<QueueContext*>(pthread_getspecific(GetQueuePtrTls()));
  auto timer = std::make_unique<TimerEvent>();
  timer->context = context;
  timer->task = std::move(task);
  timer->due_ms = due_ms;
  timer->sequence = context->next_sequence++;
  timer->ev = event_new(event_base_, -1, 0, &TaskQueue::OnTimer, timer.get());
  if (!timer->ev)
    return;  // libevent refused: the task is deleted unrun.
  const int64_t delay_ms = due_ms - TimeMillis();
  if (delay_ms <= 0) {
    event_active(timer->ev, EV_TIMEOUT, 1);
  } else {
    const timeval tv = {static_cast<time_t>(delay_ms / 1000),
                        static_cast<suseconds_t>((delay_ms % 1000) * 1000)};
    event_add(timer->ev, &tv);
  }
  TimerEvent* added = timer.get();
  context->pending_timers.push_back(std::move(timer));
  added->position = std::prev(context->pending_timers.end());
}

void TaskQueue::ThreadMain(void* context) {
  TaskQueue* me = static_cast<TaskQueue*>(context);
  QueueContext queue_context(me);
  pthread_setspecific(GetQueuePtrTls(), &queue_context);

  while (queue_context.is_active)
    event_base_loop(me->event_base_, 0);

  pthread_setspecific(GetQueuePtrTls(), nullptr);
  // Timers not yet due are deleted unrun.
  queue_context.pending_timers.clear();
}

void TaskQueue::OnWakeup(int socket, short /*flags*/, void* context) {  // NOLINT
  TaskQueue* me = static_cast<TaskQueue*>(context);
  char buf;
  RTC_CHECK(sizeof(buf) == read(socket, &buf, sizeof(buf)));
  switch (buf) {
    case kQuit: {
      auto* queue_context = static_cast<QueueContext*>(pthread_getspecific(GetQueuePtrTls()));
      queue_context->is_active = false;
      event_base_loopbreak(me->event_base_);
      break;
    }
    case kRunTask: {
      std::unique_ptr<QueuedTask> task;
      {
        CritScope lock(&me->pending_lock_);
        RTC_DCHECK(!me->pending_.empty());
        if (me->pending_.empty())
          break;
        task = std::move(me->pending_.front());
        me->pending_.pop_front();
      }
      if (!task->Run())
        task.release();
      break;
    }
    default:
      break;
  }
}

void TaskQueue::OnTimer(int /*socket*/, short /*flags*/, void* context) {  // NOLINT
  TimerEvent* timer = static_cast<TimerEvent*>(context);
  const int64_t remaining_ms = timer->due_ms - TimeMillis();
  if (remaining_ms > 0) {
    // A test clock has not reached the due time yet: wait for the rest.
    const timeval tv = {static_cast<time_t>(remaining_ms / 1000),
                        static_cast<suseconds_t>((remaining_ms % 1000) * 1000)};
    event_add(timer->ev, &tv);
    return;
  }
  timer->context->Fire(timer);
}

}  // namespace rtc
