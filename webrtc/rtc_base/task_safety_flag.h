#ifndef WEBRTC_RTC_BASE_TASK_SAFETY_FLAG_H_
#define WEBRTC_RTC_BASE_TASK_SAFETY_FLAG_H_

#include <atomic>
#include <memory>
#include <utility>

namespace rtc {

// Tells the closures an object posted whether the object still exists. The
// object holds a ScopedTaskSafety and wraps what it posts with SafeTask; a
// wrapped closure that runs after the object went does nothing.
//
// The flag is cleared by the object's destruction, so the object must be
// destroyed on the thread that runs its closures (or after that thread
// stopped): a closure then either ran completely before the destruction or
// sees the cleared flag.
class PendingTaskSafetyFlag {
 public:
  PendingTaskSafetyFlag() = default;
  PendingTaskSafetyFlag(const PendingTaskSafetyFlag&) = delete;
  PendingTaskSafetyFlag& operator=(const PendingTaskSafetyFlag&) = delete;

  // True until SetNotAlive.
  bool alive() const { return alive_.load(std::memory_order_acquire); }
  void SetNotAlive() { alive_.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> alive_{true};
};

// The owner's side of a PendingTaskSafetyFlag: clears it when destroyed.
// Declare it as the owner's last member, so it goes first.
class ScopedTaskSafety {
 public:
  ScopedTaskSafety() : flag_(std::make_shared<PendingTaskSafetyFlag>()) {}
  ~ScopedTaskSafety() { flag_->SetNotAlive(); }
  ScopedTaskSafety(const ScopedTaskSafety&) = delete;
  ScopedTaskSafety& operator=(const ScopedTaskSafety&) = delete;

  const std::shared_ptr<PendingTaskSafetyFlag>& flag() const { return flag_; }

 private:
  const std::shared_ptr<PendingTaskSafetyFlag> flag_;
};

// `closure` wrapped so that it runs only while `flag` is alive.
template <class Closure>
auto SafeTask(std::shared_ptr<PendingTaskSafetyFlag> flag, Closure&& closure) {
  return [flag = std::move(flag), closure = std::forward<Closure>(closure)]() mutable {
    if (flag->alive()) closure();
  };
}

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_TASK_SAFETY_FLAG_H_
