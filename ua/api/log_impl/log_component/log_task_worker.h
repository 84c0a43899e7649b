#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_LOG_TASK_WORKER_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_LOG_TASK_WORKER_H_

#include <stdint.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "webrtc/rtc_base/mutex.h"

// A named unit of work of a log manager; it gets its sequence number when
// posted and owns what its function captured.
struct LogTask {
  std::string name;
  uint64_t sequence = 0;
  std::function<void(uint64_t sequence)> function;
};

// One thread running a log manager's tasks one after the other in posting
// order. The loop's state is shared with the thread, so a task may destroy
// the worker's owner (and the worker) and the loop still ends safely.
class LogTaskWorker {
 public:
  LogTaskWorker();
  // Stops, quits and detaches the thread; it ends on its own.
  ~LogTaskWorker();
  LogTaskWorker(const LogTaskWorker&) = delete;
  LogTaskWorker& operator=(const LogTaskWorker&) = delete;

  // Starts the thread; once per worker.
  void start();
  // Numbers the task and queues it; dropped once stopped or quitting.
  void post(std::shared_ptr<LogTask> task);
  // Drops the queue and accepts no further task.
  void stop();
  void stopAndQuit();
  // Drops the queue.
  void clear();
  // Every task posted so far becomes invalid.
  void invalidateAll();
  bool isValid(uint64_t sequence) const;
  // Waits until the thread has ended (after a stop, once the running task
  // has returned).
  void JoinForTesting();

 private:
  struct State {
    rtc::Mutex lock;
    std::condition_variable_any wake;
    std::deque<std::shared_ptr<LogTask>> queue RTC_GUARDED_BY(lock);
    bool stopped RTC_GUARDED_BY(lock) = false;
    std::atomic<bool> quit{false};
    std::atomic<uint64_t> posted{0};
    // Read by running tasks without the lock, hence atomic.
    std::atomic<uint64_t> invalidated_up_to{0};
  };
  static void Loop(std::shared_ptr<State> state);

  const std::shared_ptr<State> state_;
  std::thread thread_;
};

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_LOG_TASK_WORKER_H_
