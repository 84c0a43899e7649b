#ifndef WEBRTC_RTC_BASE_ASYNCINVOKER_H_
#define WEBRTC_RTC_BASE_ASYNCINVOKER_H_

#include <stdint.h>

#include <atomic>
#include <memory>
#include <type_traits>
#include <utility>

#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/location.h"
#include "webrtc/rtc_base/messagehandler.h"

namespace rtc {

class AsyncInvoker;
class Thread;

// A closure of an AsyncInvoker. It counts as pending with its invoker from
// construction to destruction, whether it ran or not.
class AsyncClosure {
 public:
  explicit AsyncClosure(AsyncInvoker* invoker);
  AsyncClosure(const AsyncClosure&) = delete;
  AsyncClosure& operator=(const AsyncClosure&) = delete;
  virtual ~AsyncClosure();

  virtual void Execute() = 0;

 private:
  AsyncInvoker* const invoker_;
  // Shared with the invoker, so that signalling it stays valid even when the
  // invoker finishes destroying itself the moment the count drops.
  const std::shared_ptr<Event> invocation_complete_;
};

namespace internal {

template <class FunctorT>
class FireAndForgetAsyncClosure : public AsyncClosure {
 public:
  FireAndForgetAsyncClosure(AsyncInvoker* invoker, FunctorT&& functor)
      : AsyncClosure(invoker), functor_(std::forward<FunctorT>(functor)) {}
  void Execute() override { functor_(); }

 private:
  typename std::decay<FunctorT>::type functor_;
};

}  // namespace internal

// Runs closures on other threads without waiting for them, and guarantees
// that none of them is queued or running once the invoker is gone: the
// destructor drops the closures not yet started and waits for the running
// ones. A closure must therefore never wait for the thread that destroys its
// invoker.
class AsyncInvoker : public MessageHandler {
 public:
  AsyncInvoker();
  ~AsyncInvoker() override;

  // Runs |functor| on |thread| in posting order with its other messages; the
  // result, if any, is dropped. |ReturnT| is accepted for symmetry with
  // Thread::Invoke and otherwise unused.
  template <class ReturnT = void, class FunctorT>
  void AsyncInvoke(const Location& posted_from,
                   Thread* thread,
                   FunctorT&& functor,
                   uint32_t id = 0) {
    DoInvoke(posted_from, thread, MakeClosure(std::forward<FunctorT>(functor)),
             id);
  }

  // As AsyncInvoke, |delay_ms| from now.
  template <class ReturnT = void, class FunctorT>
  void AsyncInvokeDelayed(const Location& posted_from,
                          Thread* thread,
                          FunctorT&& functor,
                          uint32_t delay_ms,
                          uint32_t id = 0) {
    DoInvokeDelayed(posted_from, thread,
                    MakeClosure(std::forward<FunctorT>(functor)), delay_ms, id);
  }

  // Posts |closure| to |thread|; refused (dropped with a warning) once the
  // invoker is being destroyed.
  void DoInvoke(const Location& posted_from,
                Thread* thread,
                std::unique_ptr<AsyncClosure> closure,
                uint32_t id);
  void DoInvokeDelayed(const Location& posted_from,
                       Thread* thread,
                       std::unique_ptr<AsyncClosure> closure,
                       uint32_t delay_ms,
                       uint32_t id);

 private:
  friend class AsyncClosure;

  template <class FunctorT>
  std::unique_ptr<AsyncClosure> MakeClosure(FunctorT&& functor) {
    return std::unique_ptr<AsyncClosure>(
        new internal::FireAndForgetAsyncClosure<FunctorT>(
            this, std::forward<FunctorT>(functor)));
  }

  void OnMessage(Message* msg) override;

  // Closures of this invoker that exist.
  std::atomic<int> pending_invocations_{0};
  // Set (auto-reset) each time one of them is destroyed.
  const std::shared_ptr<Event> invocation_complete_;
  std::atomic<bool> destroying_{false};
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_ASYNCINVOKER_H_
