#ifndef UA_BASE_LOOPER_H_
#define UA_BASE_LOOPER_H_

#include <stdint.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <thread>

#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/rtc_base/timeutils.h"

class Looper;

// The cell through which components post to a looper. It does not own the
// looper; a cell holding null makes every posting operation fail.
struct LooperHandle {
  Looper* looper = nullptr;
};

// A named worker thread running named tasks in due-time order; tasks with
// equal due times run in posting order. Queued tasks can be taken back out by
// task, by id or by name before they run.
class Looper {
 public:
  // The unit of work, shared between the poster and the queue.
  class Task {
   public:
    explicit Task(std::string task_name);
    virtual ~Task();
    virtual void Run() = 0;

    std::string name;
    // Monotonic nanoseconds: the creation time, then the due time once posted.
    int64_t time;
    // -1 when the task has none; take one from NextTaskId to cancel by id.
    int64_t id = -1;
  };

  // A named task running one closure: the common unit of posted work.
  class ClosureTask : public Task {
   public:
    ClosureTask(std::string task_name, std::function<void()> body)
        : Task(std::move(task_name)), body_(std::move(body)) {}
    void Run() override {
      if (body_) body_();
    }
    static std::shared_ptr<Task> Make(std::string task_name, std::function<void()> body) {
      return std::make_shared<ClosureTask>(std::move(task_name), std::move(body));
    }

   private:
    std::function<void()> body_;
  };

  explicit Looper(std::string name);
  Looper(const Looper&) = delete;
  Looper& operator=(const Looper&) = delete;
  // Stops the thread if it still runs (detaching it when called on the looper
  // thread itself) and drops the queued tasks unrun.
  virtual ~Looper();

  // Each returns false (NextTaskId -1) when the handle or the task is null or
  // the handle holds no looper. Safe from any thread, tasks included.
  static bool Post(const LooperHandle* handle, std::shared_ptr<Task> task);
  static bool PostDelayed(const LooperHandle* handle, std::shared_ptr<Task> task,
                          uint32_t delay_ms);
  // Removes the first queued entry holding this very task object.
  static bool Remove(const LooperHandle* handle, const std::shared_ptr<Task>& task);
  // Remove every queued task with that id / that exact name; true when any was.
  static bool RemoveById(const LooperHandle* handle, int64_t id);
  static bool RemoveByName(const LooperHandle* handle, const std::string& name);
  // Drops every queued task; false only when the handle holds no looper.
  static bool Clear(const LooperHandle* handle);
  // A fresh task id, never -1; the first one of a looper is 0.
  static int64_t NextTaskId(const LooperHandle* handle);

  // Starts the thread; returns true. A looper runs once: after Stop the quit
  // flag stays set and a new thread ends at once.
  bool Start();
  // Lets the running task finish and runs no further task; joins the thread
  // when `wait`, detaches it otherwise.
  void Stop(bool wait);
  bool IsCurrent() const;

 protected:
  // Called on the looper thread before the loop; false skips the loop.
  virtual bool OnThreadStart();
  // The loop: runs due tasks until the quit flag is set.
  virtual void Run();
  // Called on the looper thread after the loop. A looper stopped without
  // waiting may delete itself here.
  virtual void OnThreadExit();

 private:
  struct Queue {
    // By due time; tasks with equal due times in posting order.
    rtc::Mutex mutex;
    std::multimap<int64_t, std::shared_ptr<Task>> tasks RTC_GUARDED_BY(mutex);
    std::condition_variable_any wakeup;
    bool quit RTC_GUARDED_BY(mutex) = false;
    int64_t id_counter RTC_GUARDED_BY(mutex) = -1;
  };
  // Wakes the loop when a test clock moves, so that it re-reads the time.
  class ClockWatch : public rtc::TimeAdvancedListener {
   public:
    explicit ClockWatch(Looper* looper);
    ~ClockWatch() override;
    void OnTimeAdvanced() override;

   private:
    Looper* const looper_;
  };

  void Insert(std::shared_ptr<Task> task, int64_t due_ns);
  bool RemoveTask(const std::shared_ptr<Task>& task);
  bool RemoveMatching(int64_t id, const std::string* name);
  void ClearTasks();
  int64_t TakeTaskId();
  // Blocks until the first task is due; null once the quit flag is set.
  std::shared_ptr<Task> TakeNextTask();
  void TraceExec(const Task& task) const;
  void WakeForClockChange();
  void ThreadMain();

  // Written under the queue's mutex (Start, Stop); IsCurrent reads it
  // without, which only the looper's own thread or its owner may do.
  std::thread thread_;
  Queue queue_;
  std::string name_;
  ClockWatch clock_watch_{this};
};

#endif  // UA_BASE_LOOPER_H_
