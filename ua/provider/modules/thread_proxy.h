#ifndef UA_PROVIDER_MODULES_THREAD_PROXY_H_
#define UA_PROVIDER_MODULES_THREAD_PROXY_H_

#include <functional>
#include <utility>

#include "webrtc/rtc_base/messagehandler.h"
#include "webrtc/rtc_base/messagequeue.h"

namespace rtc {
class Thread;
}  // namespace rtc

// Payload of a message handled by a ThreadProxy: runs once, then is deleted.
class ProxyTask : public rtc::MessageData {
 public:
  virtual void Run() = 0;
};

// A task that runs a function.
class FunctionTask : public ProxyTask {
 public:
  explicit FunctionTask(std::function<void()> function)
      : function_(std::move(function)) {}
  void Run() override { function_(); }  // empty: std::bad_function_call

 private:
  std::function<void()> function_;
};

// The handler of task messages on one thread. Messages still queued for it
// are dropped unrun when it is destroyed or cleared.
class ThreadProxy : public rtc::MessageHandler {
 public:
  explicit ThreadProxy(rtc::Thread* thread);
  ~ThreadProxy() override;

  rtc::Thread* thread() const { return thread_; }
  // Queues |task| (owned) to run on the thread in posting order.
  void Post(const rtc::Location& posted_from, ProxyTask* task);
  // Queues |task| to run after |delay_ms|.
  void PostDelayed(const rtc::Location& posted_from,
                   int delay_ms,
                   ProxyTask* task);
  // Drops every queued task of this proxy unrun.
  void ClearPending();

  void OnMessage(rtc::Message* msg) override;

 private:
  rtc::Thread* const thread_;
};

#endif  // UA_PROVIDER_MODULES_THREAD_PROXY_H_
