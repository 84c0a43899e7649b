#include "ua/base/looper.h"


#include <chrono>
#include <sstream>
#include <vector>

#include "ua/base/log_sink_list.h"
#include "ua/base/log_time_stamp.h"
#include "webrtc/rtc_base/platform_thread_types.h"

namespace {

constexpr int64_t kNanosPerMilli = 1000000;
constexpr int64_t kIdleWaitMs = 5000;
constexpr int kTraceLevel = 2;
constexpr int kLevelOff = 7;

Looper* LooperOf(const LooperHandle* handle) {
  return handle ? handle->looper : nullptr;
}

}  // namespace

Looper::Task::Task(std::string task_name)
    : name(std::move(task_name)), time(rtc::TimeNanos()) {}

Looper::Task::~Task() = default;

Looper::ClockWatch::ClockWatch(Looper* looper) : looper_(looper) {
  rtc::AddTimeAdvancedListener(this);
}

Looper::ClockWatch::~ClockWatch() {
  rtc::RemoveTimeAdvancedListener(this);
}

void Looper::ClockWatch::OnTimeAdvanced() {
  looper_->WakeForClockChange();
}

Looper::Looper(std::string name) : name_(std::move(name)) {}

Looper::~Looper() {
  bool stop_thread = false;
  {
    rtc::MutexLock lock(&queue_.mutex);
    if (thread_.joinable() && !queue_.quit) {
      queue_.quit = true;
      stop_thread = true;
    }
  }
  if (stop_thread) {
    queue_.wakeup.notify_all();
    if (IsCurrent())
      thread_.detach();
    else
      thread_.join();
  } else if (thread_.joinable()) {
    // Stopped without waiting earlier, or stopped and never joined: a
    // std::thread must not be destroyed joinable.
    if (IsCurrent())
      thread_.detach();
    else
      thread_.join();
  }
}

bool Looper::Post(const LooperHandle* handle, std::shared_ptr<Task> task) {
  Looper* looper = LooperOf(handle);
  if (!looper || !task)
    return false;
  looper->Insert(std::move(task), rtc::TimeNanos());
  return true;
}

bool Looper::PostDelayed(const LooperHandle* handle, std::shared_ptr<Task> task,
                         uint32_t delay_ms) {
  Looper* looper = LooperOf(handle);
  if (!looper || !task)
    return false;
  looper->Insert(std::move(task),
                 rtc::TimeNanos() + static_cast<int64_t>(delay_ms) * kNanosPerMilli);
  return true;
}

bool Looper::Remove(const LooperHandle* handle, const std::shared_ptr<Task>& task) {
  Looper* looper = LooperOf(handle);
  if (!looper || !task)
    return false;
  return looper->RemoveTask(task);
}

bool Looper::RemoveById(const LooperHandle* handle, int64_t id) {
  Looper* looper = LooperOf(handle);
  return looper && looper->RemoveMatching(id, nullptr);
}

bool Looper::RemoveByName(const LooperHandle* handle, const std::string& name) {
  Looper* looper = LooperOf(handle);
  return looper && looper->RemoveMatching(0, &name);
}

bool Looper::Clear(const LooperHandle* handle) {
  Looper* looper = LooperOf(handle);
  if (!looper)
    return false;
  looper->ClearTasks();
  return true;
}

int64_t Looper::NextTaskId(const LooperHandle* handle) {
  Looper* looper = LooperOf(handle);
  return looper ? looper->TakeTaskId() : -1;
}

bool Looper::Start() {
  std::thread previous;
  {
    rtc::MutexLock lock(&queue_.mutex);
    if (thread_.joinable() && !queue_.quit)
      return true;
    // A thread of an earlier run (stopped and not joined yet) ends at once;
    // it needs the mutex to see the quit flag.
    previous = std::move(thread_);
  }
  if (previous.joinable()) {
    if (previous.get_id() == std::this_thread::get_id())
      previous.detach();
    else
      previous.join();
  }
  rtc::MutexLock lock(&queue_.mutex);
  // Stored under the mutex, which the new thread takes first: its tasks see
  // the looper's thread (for Stop and IsCurrent) already set.
  thread_ = std::thread(&Looper::ThreadMain, this);
  return true;
}

void Looper::Stop(bool wait) {
  {
    rtc::MutexLock lock(&queue_.mutex);
    if (!thread_.joinable() || queue_.quit)
      return;
    queue_.quit = true;
    // A looper cannot join itself: a task stopping its own looper detaches.
    if (!wait || IsCurrent()) {
      // Once the loop sees the flag, a looper may delete itself on its
      // thread: release the thread and wake it while the mutex still holds
      // the loop back, and touch nothing afterwards.
      thread_.detach();
      queue_.wakeup.notify_all();
      return;
    }
  }
  queue_.wakeup.notify_all();
  thread_.join();
}

bool Looper::IsCurrent() const {
  return thread_.get_id() == std::this_thread::get_id();
}

bool Looper::OnThreadStart() {
  return true;
}

void Looper::Run() {
  while (std::shared_ptr<Task> task = TakeNextTask()) {
    TraceExec(*task);
    task->Run();
  }  // The loop's reference is dropped here, before the next wait.
}

void Looper::OnThreadExit() {}

void Looper::Insert(std::shared_ptr<Task> task, int64_t due_ns) {
  rtc::MutexLock lock(&queue_.mutex);
  task->time = due_ns;
  // A multimap inserts behind the entries with an equal key, in logarithmic
  // time however many delayed tasks wait.
  auto it = queue_.tasks.emplace(due_ns, std::move(task));
  // The loop's current wait ends no later than the first entry's due time,
  // so only a new first entry needs to wake it. Woken under the mutex: once
  // it is released the task may run and end a looper that deletes itself,
  // so nothing of this looper is touched afterwards.
  if (it == queue_.tasks.begin())
    queue_.wakeup.notify_all();
}

bool Looper::RemoveTask(const std::shared_ptr<Task>& task) {
  std::shared_ptr<Task> removed;  // Released after the mutex.
  rtc::MutexLock lock(&queue_.mutex);
  for (auto it = queue_.tasks.begin(); it != queue_.tasks.end(); ++it) {
    if (it->second == task) {
      removed = std::move(it->second);
      queue_.tasks.erase(it);
      return true;
    }
  }
  return false;
}

bool Looper::RemoveMatching(int64_t id, const std::string* name) {
  std::vector<std::shared_ptr<Task>> removed;  // Released after the mutex.
  rtc::MutexLock lock(&queue_.mutex);
  for (auto it = queue_.tasks.begin(); it != queue_.tasks.end();) {
    const Task& task = *it->second;
    if (name ? task.name == *name : task.id == id) {
      removed.push_back(std::move(it->second));
      it = queue_.tasks.erase(it);
    } else {
      ++it;
    }
  }
  return !removed.empty();
}

void Looper::ClearTasks() {
  std::multimap<int64_t, std::shared_ptr<Task>> removed;  // Released after the mutex.
  rtc::MutexLock lock(&queue_.mutex);
  removed.swap(queue_.tasks);
}

int64_t Looper::TakeTaskId() {
  rtc::MutexLock lock(&queue_.mutex);
  ++queue_.id_counter;
  if (queue_.id_counter == -1)
    queue_.id_counter = 0;
  return queue_.id_counter;
}

std::shared_ptr<Looper::Task> Looper::TakeNextTask() {
  rtc::MutexLock lock(&queue_.mutex);
  while (!queue_.quit) {
    if (queue_.tasks.empty()) {
      queue_.wakeup.wait_for(queue_.mutex, std::chrono::milliseconds(kIdleWaitMs));
      continue;
    }
    int64_t now = rtc::TimeNanos();
    auto first = queue_.tasks.begin();
    int64_t due = first->first;
    if (due <= now) {
      std::shared_ptr<Task> task = std::move(first->second);
      queue_.tasks.erase(first);
      return task;
    }
    // The whole remaining time: a wait cut to whole milliseconds ends before
    // the due time and spins through waits of 0 ms for the rest.
    queue_.wakeup.wait_for(queue_.mutex, std::chrono::nanoseconds(due - now));
  }
  return nullptr;
}

void Looper::TraceExec(const Task& task) const {
  int level = LogSinkList::Instance()->min_level();
  if (level > kTraceLevel || level == kLevelOff)
    return;
  std::ostringstream line;
  line << "[" << FormatLogTime() << "] " << "[" << std::this_thread::get_id() << "] "
       << "(" << "looper" << ":" << __LINE__ << "): " << "exec: " << task.name << "\n";
  LogSinkList::Instance()->Dispatch(kTraceLevel, line.str());
}

void Looper::WakeForClockChange() {
  // Taking the mutex orders this wake-up after a loop that is about to wait,
  // so the loop either sees the new time or is already waiting.
  { rtc::MutexLock lock(&queue_.mutex); }
  queue_.wakeup.notify_all();
}

void Looper::ThreadMain() {
  { rtc::MutexLock lock(&queue_.mutex); }  // Start has stored thread_.
  rtc::SetCurrentThreadName(name_.c_str());
  if (OnThreadStart()) {
    Run();
    OnThreadExit();
  }
}
