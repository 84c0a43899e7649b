#ifndef UA_PROVIDER_MODULES_ROUTINE_THREAD_HOLDER_H_
#define UA_PROVIDER_MODULES_ROUTINE_THREAD_HOLDER_H_

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>

#include "ua/provider/modules/thread_proxy.h"
#include "webrtc/rtc_base/location.h"
#include "webrtc/rtc_base/messagehandler.h"

namespace rtc {
class Thread;
}  // namespace rtc

// A task that runs again after its interval while Run returns true.
class RoutineTask {
 public:
  virtual ~RoutineTask() = default;
  virtual bool Run() = 0;
};

// Owns the RoutineThread, where the statistics routine and delayed notices run
// one at a time in due-time order.
class RoutineThreadHolder {
 public:
  explicit RoutineThreadHolder(const std::string& name);
  RoutineThreadHolder(const RoutineThreadHolder&) = delete;
  RoutineThreadHolder& operator=(const RoutineThreadHolder&) = delete;
  // Drops the pending tasks, then stops and joins the thread.
  ~RoutineThreadHolder();

  rtc::Thread* GetThread() const { return thread_.get(); }
  // Runs |task| once on the RoutineThread after |delay_ms|.
  void PostDelayedTask(const rtc::Location& posted_from,
                       std::function<void()> task,
                       uint32_t delay_ms);
  // Runs |task| every |interval_ms| (first run one interval from now) while
  // it returns true.
  void PostRepeatingTask(const rtc::Location& posted_from,
                         std::shared_ptr<RoutineTask> task,
                         uint32_t interval_ms);
  // Drops every pending delayed and repeating task.
  void ClearPending();

 private:
  class RepeatingHandler : public rtc::MessageHandler {
   public:
    explicit RepeatingHandler(RoutineThreadHolder* holder) : holder_(holder) {}
    void OnMessage(rtc::Message* msg) override;

   private:
    RoutineThreadHolder* const holder_;
  };

  bool started_ = false;
  std::unique_ptr<rtc::Thread> thread_;
  std::shared_ptr<ThreadProxy> proxy_;
  RepeatingHandler repeating_handler_{this};
};

#endif  // UA_PROVIDER_MODULES_ROUTINE_THREAD_HOLDER_H_
