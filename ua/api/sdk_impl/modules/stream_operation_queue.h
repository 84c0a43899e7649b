#ifndef UA_API_SDK_IMPL_MODULES_STREAM_OPERATION_QUEUE_H_
#define UA_API_SDK_IMPL_MODULES_STREAM_OPERATION_QUEUE_H_

#include <stdint.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "ua/api/sdk_impl/modules/sdk_result_codes.h"
#include "ua/base/looper.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

// Code of an operation parked behind another one of the same key.
// Delay between the end of an operation and the start of the next parked one.
constexpr uint32_t kParkedOperationDelayMs = 100;
// How long an operation the provider accepted may wait for its result before
// its key is released.
constexpr uint32_t kStreamResultTimeoutMs = 60000;

// Posts `body` to the looper as the task `name`, `delay_ms` later.
bool PostStreamTask(const LooperHandle* looper, const std::string& name,
                    std::function<void()> body, uint32_t delay_ms);

// Runs stream operations one at a time per key (a call id) and parks later
// ones: a parked operation starts on the looper 100 ms after the one ahead
// has finished. An accepted operation whose result never comes releases its
// key after the result time-out, so that no key stays taken for good.
// Thread-safe: the tables are under the queue's own lock, and an operation's
// work and time-out handler run with no lock of the queue held, so that they
// may wait for other threads and call the queue again.
template <typename Config>
class StreamOperationQueue {
 public:
  using Work = std::function<int()>;
  // Runs on the looper when an accepted operation got no result in time; it
  // reports the failure.
  using TimeoutHandler = std::function<void()>;

  explicit StreamOperationQueue(const LooperHandle* looper,
                                uint32_t result_timeout_ms = kStreamResultTimeoutMs)
      : looper_(looper), result_timeout_ms_(result_timeout_ms) {}
  StreamOperationQueue(const StreamOperationQueue&) = delete;
  StreamOperationQueue& operator=(const StreamOperationQueue&) = delete;

  // With the key idle: records `request` as running and returns `work()`,
  // run at once on the calling thread. Otherwise parks the operation under
  // `key + suffix` and returns SDK_RESULT_PARKED.
  int Run(const std::string& key, const std::string& suffix, const Config& request, Work work)
      RTC_LOCKS_EXCLUDED(mutex_) {
    {
      rtc::MutexLock lock(&mutex_);
      std::deque<Waiting>& queue = waiting_[key];
      if (running_.count(key) != 0 || !queue.empty()) {
        queue.push_back(Waiting{key + suffix, request, std::move(work)});
        return SDK_RESULT_PARKED;
      }
      running_[key] = Running{request, std::string(), ++generation_};
    }
    return work();
  }

  // The running operation of `key` was accepted under `invoke_id`: unless its
  // result arrives within the result time-out, `on_timeout` runs and the key
  // is released.
  void Accepted(const std::string& key, const std::string& invoke_id,
                TimeoutHandler on_timeout) {
    rtc::MutexLock lock(&mutex_);
    auto it = running_.find(key);
    if (it == running_.end()) return;
    it->second.invoke_id = invoke_id;
    const uint64_t generation = it->second.generation;
    std::weak_ptr<char> alive = alive_;
    PostStreamTask(
        looper_, key + ".result_timeout",
        [this, alive, key, generation, on_timeout] {
          if (alive.lock()) OnResultTimeout(key, generation, on_timeout);
        },
        result_timeout_ms_);
  }

  // Ends the running operation of `key` (when there is one and, with a
  // non-empty `invoke_id`, when it was accepted under that id) and starts the
  // next parked one 100 ms later. A result that comes after its operation was
  // released therefore cannot end the next one.
  void RunWaiting(const std::string& key, const std::string& invoke_id = std::string()) {
    rtc::MutexLock lock(&mutex_);
    auto it = running_.find(key);
    if (it == running_.end()) return;
    if (!invoke_id.empty() && it->second.invoke_id != invoke_id) return;
    running_.erase(it);
    StartNext(key);
  }

  // The request of the running operation of `key`; false when idle.
  bool GetRunning(const std::string& key, Config* request) {
    rtc::MutexLock lock(&mutex_);
    auto it = running_.find(key);
    if (it == running_.end()) return false;
    *request = it->second.request;
    return true;
  }
  // The key whose running operation was accepted under `invoke_id`; "" when none.
  std::string KeyOfInvoke(const std::string& invoke_id) {
    rtc::MutexLock lock(&mutex_);
    if (invoke_id.empty()) return std::string();
    for (const auto& entry : running_) {
      if (entry.second.invoke_id == invoke_id) return entry.first;
    }
    return std::string();
  }
  // Forgets the running and the parked operations of `key`: none of them
  // runs, even one already posted. False when the key was idle; otherwise
  // `invoke_id` (when given) receives the running one's ("" if not accepted).
  bool Drop(const std::string& key, std::string* invoke_id = nullptr) {
    rtc::MutexLock lock(&mutex_);
    auto it = running_.find(key);
    if (it == running_.end()) return false;
    if (invoke_id) *invoke_id = it->second.invoke_id;
    running_.erase(it);
    waiting_.erase(key);
    return true;
  }
  // Number of operations parked under `key`.
  size_t WaitingCount(const std::string& key) {
    rtc::MutexLock lock(&mutex_);
    auto it = waiting_.find(key);
    return it == waiting_.end() ? 0 : it->second.size();
  }

  // Forgets every running and parked operation; parked ones already posted
  // and pending time-outs do nothing when they come due.
  void Clear() {
    rtc::MutexLock lock(&mutex_);
    running_.clear();
    waiting_.clear();
    ++epoch_;
  }

 private:
  struct Waiting {
    std::string name;
    Config request;
    Work work;
  };
  struct Running {
    Config request;
    std::string invoke_id;
    uint64_t generation;
  };

  void StartNext(const std::string& key) RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_) {
    auto queue = waiting_.find(key);
    if (queue == waiting_.end() || queue->second.empty()) return;
    Waiting next = std::move(queue->second.front());
    queue->second.pop_front();
    const uint64_t generation = ++generation_;
    running_[key] = Running{next.request, std::string(), generation};
    const uint64_t epoch = epoch_;
    Work work = std::move(next.work);
    std::weak_ptr<char> alive = alive_;
    PostStreamTask(
        looper_, next.name,
        [this, alive, epoch, key, generation, work] {
          if (!alive.lock()) return;
          {
            rtc::MutexLock lock(&mutex_);
            if (epoch != epoch_) return;
            // Dropped meanwhile: the key no longer runs this operation.
            auto it = running_.find(key);
            if (it == running_.end() || it->second.generation != generation) return;
          }
          work();  // reports through the listener like any other run
        },
        kParkedOperationDelayMs);
  }

  void OnResultTimeout(const std::string& key, uint64_t generation,
                       const TimeoutHandler& on_timeout) RTC_LOCKS_EXCLUDED(mutex_) {
    {
      rtc::MutexLock lock(&mutex_);
      auto it = running_.find(key);
      if (it == running_.end() || it->second.generation != generation) return;
      running_.erase(it);
      // The next one starts 100 ms later, after the handler has reported.
      StartNext(key);
    }
    if (on_timeout) on_timeout();
  }

  rtc::Mutex mutex_;
  const LooperHandle* const looper_;
  const uint32_t result_timeout_ms_;
  std::map<std::string, Running> running_ RTC_GUARDED_BY(mutex_);
  std::map<std::string, std::deque<Waiting>> waiting_ RTC_GUARDED_BY(mutex_);
  uint64_t generation_ RTC_GUARDED_BY(mutex_) = 0;
  uint64_t epoch_ RTC_GUARDED_BY(mutex_) = 0;
  // Tasks still queued when the queue is gone find this expired and do nothing.
  std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

#endif  // UA_API_SDK_IMPL_MODULES_STREAM_OPERATION_QUEUE_H_
