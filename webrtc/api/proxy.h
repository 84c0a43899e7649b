#ifndef WEBRTC_API_PROXY_H_
#define WEBRTC_API_PROXY_H_

// Proxies run every operation of an interface on the wrapped object's owning
// thread: the signalling thread, or the worker thread for the operations a
// proxy declares as worker operations. A call from the owning thread runs
// inline; a call from any other thread is posted behind whatever is queued
// there and the caller blocks until it ran, then gets the inner result
// moved back. The last release of a proxy, wherever it happens, drops the
// inner reference on the signalling thread.
//
// A call into a thread that is quitting is refused at once, and a call
// still queued when its thread goes away wakes its caller: both log an
// error and return the result type's default value.
//
// A blocked caller serves no messages: two threads must never make proxied
// calls into each other at the same time.
//
//   BEGIN_PROXY_MAP(Foo)                      // FooProxyWithInternal<Internal>
//     PROXY_METHOD1(bool, SetName, const std::string&)
//     PROXY_CONSTMETHOD0(std::string, name)
//   END_PROXY_MAP()
//
//   BEGIN_PROXY_MAP_WITH_WORKER(Bar)          // Create takes the worker too
//     PROXY_WORKER_METHOD1(void, RemoveSink, Sink*)
//   END_PROXY_MAP()

#include <atomic>
#include <type_traits>
#include <utility>

#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/location.h"
#include "webrtc/rtc_base/messagehandler.h"
#include "webrtc/rtc_base/refcount.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"
#include "webrtc/rtc_base/thread.h"

namespace webrtc {

// One operation bound to its target and arguments.
class ProxyCallInterface {
 public:
  virtual void Run() = 0;

 protected:
  virtual ~ProxyCallInterface() = default;
};

// Runs one call on its owning thread; see the top of this file.
class ProxyCallRunner : public rtc::MessageHandler {
 public:
  // True when |call| ran; false, with an error line, when |thread| was
  // quitting or dropped the call unrun.
  static bool Run(rtc::Thread* thread, const rtc::Location& location, ProxyCallInterface* call);

  void OnMessage(rtc::Message* message) override;

 private:
  class Completion;

  explicit ProxyCallRunner(ProxyCallInterface* call) : call_(call), done_(false, false) {}

  ProxyCallInterface* const call_;
  // Set when the posted message is destroyed: after the run, or unrun by a
  // queue that quits, clears or goes away.
  rtc::Event done_;
  // Written before |done_| is set.
  bool ran_ = false;
};

// Holds the functor and the result slot, default-constructed until the call
// runs.
template <typename R, typename F>
class ProxyCall : public ProxyCallInterface {
 public:
  explicit ProxyCall(F& functor) : functor_(functor) {}
  void Run() override { result_ = functor_(); }
  R MoveResult() { return std::move(result_); }

 private:
  F& functor_;
  R result_{};
};

template <typename F>
class ProxyCall<void, F> : public ProxyCallInterface {
 public:
  explicit ProxyCall(F& functor) : functor_(functor) {}
  void Run() override { functor_(); }
  void MoveResult() {}

 private:
  F& functor_;
};

// Runs |functor| on |thread| and returns its result (the default value when
// it was refused).
template <typename R, typename F>
R MarshalCall(rtc::Thread* thread, const rtc::Location& location, F&& functor) {
  ProxyCall<R, typename std::remove_reference<F>::type> call(functor);
  ProxyCallRunner::Run(thread, location, &call);
  return call.MoveResult();
}

// The result type's default value; void for void.
template <typename R>
R ProxyDefault() {
  return R();
}

// The part every proxy shares: its threads, the inner reference and its own
// count.
template <class Interface, class Internal>
class ProxyWithInternalBase : public Interface {
 public:
  ProxyWithInternalBase(const ProxyWithInternalBase&) = delete;
  ProxyWithInternalBase& operator=(const ProxyWithInternalBase&) = delete;

  void AddRef() const override { ref_count_.fetch_add(1, std::memory_order_relaxed); }
  rtc::RefCountReleaseStatus Release() const override {
    if (ref_count_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      delete this;
      return rtc::RefCountReleaseStatus::kDroppedLastRef;
    }
    return rtc::RefCountReleaseStatus::kOtherRefsRemained;
  }
  bool HasOneRef() const { return ref_count_.load(std::memory_order_acquire) == 1; }

  // The wrapped object, for code of the layer that needs more than the
  // interface offers.
  Internal* internal() const { return c_.get(); }

 protected:
  ProxyWithInternalBase(rtc::Thread* signaling_thread,
                        rtc::Thread* worker_thread,
                        rtc::scoped_refptr<Internal> c)
      : signaling_thread_(signaling_thread), worker_thread_(worker_thread), c_(std::move(c)) {}
  ~ProxyWithInternalBase() override = default;

  // The destructor step: the inner reference goes on the signalling thread.
  // When that thread refuses, it goes here rather than leak.
  void ReleaseInner(const rtc::Location& location) {
    MarshalCall<void>(signaling_thread_, location, [this] { c_ = nullptr; });
    c_ = nullptr;
  }

  rtc::Thread* const signaling_thread_;
  rtc::Thread* const worker_thread_;  // null for single-thread proxies
  rtc::scoped_refptr<Internal> c_;

 private:
  mutable std::atomic<int> ref_count_{0};
};

}  // namespace webrtc

#define PROXY_MAP_BODY(c, create_params, create_args)                                           \
  template <class Internal>                                                                     \
  class c##ProxyWithInternal : public ::webrtc::ProxyWithInternalBase<c##Interface, Internal> { \
    typedef ::webrtc::ProxyWithInternalBase<c##Interface, Internal> Base;                       \
                                                                                                \
   public:                                                                                      \
    static rtc::scoped_refptr<c##ProxyWithInternal> Create create_params {                      \
      return rtc::scoped_refptr<c##ProxyWithInternal>(new c##ProxyWithInternal create_args);    \
    }                                                                                           \
                                                                                                \
   protected:                                                                                   \
    using Base::Base;                                                                           \
    ~c##ProxyWithInternal() override {                                                          \
      this->ReleaseInner(RTC_FROM_HERE_WITH_FUNCTION("~" #c "ProxyWithInternal"));              \
    }                                                                                           \
                                                                                                \
   public:

#define BEGIN_PROXY_MAP(c)                                                                \
  PROXY_MAP_BODY(c, (rtc::Thread * signaling_thread, rtc::scoped_refptr<Internal> inner), \
                 (signaling_thread, nullptr, std::move(inner)))

#define BEGIN_PROXY_MAP_WITH_WORKER(c)                                         \
  PROXY_MAP_BODY(c,                                                            \
                 (rtc::Thread * signaling_thread, rtc::Thread * worker_thread, \
                  rtc::scoped_refptr<Internal> inner),                         \
                 (signaling_thread, worker_thread, std::move(inner)))

#define END_PROXY_MAP() \
  }                     \
  ;

#define PROXY_CALL_ON(thread, r, method, call)                                 \
  ::webrtc::MarshalCall<r>(this->thread, RTC_FROM_HERE_WITH_FUNCTION(#method), \
                           [&]() -> r { return call; })

#define PROXY_METHOD0(r, method)                                            \
  r method() override {                                                     \
    return PROXY_CALL_ON(signaling_thread_, r, method, this->c_->method()); \
  }
#define PROXY_CONSTMETHOD0(r, method)                                       \
  r method() const override {                                               \
    return PROXY_CALL_ON(signaling_thread_, r, method, this->c_->method()); \
  }
#define PROXY_METHOD1(r, method, t1)                                                            \
  r method(t1 a1) override {                                                                    \
    return PROXY_CALL_ON(signaling_thread_, r, method, this->c_->method(std::forward<t1>(a1))); \
  }
#define PROXY_METHOD2(r, method, t1, t2)                                                \
  r method(t1 a1, t2 a2) override {                                                     \
    return PROXY_CALL_ON(signaling_thread_, r, method,                                  \
                         this->c_->method(std::forward<t1>(a1), std::forward<t2>(a2))); \
  }
#define PROXY_METHOD3(r, method, t1, t2, t3)                                                 \
  r method(t1 a1, t2 a2, t3 a3) override {                                                   \
    return PROXY_CALL_ON(                                                                    \
        signaling_thread_, r, method,                                                        \
        this->c_->method(std::forward<t1>(a1), std::forward<t2>(a2), std::forward<t3>(a3))); \
  }
#define PROXY_CONSTMETHOD1(r, method, t1)                                                       \
  r method(t1 a1) const override {                                                              \
    return PROXY_CALL_ON(signaling_thread_, r, method, this->c_->method(std::forward<t1>(a1))); \
  }
#define PROXY_METHOD4(r, method, t1, t2, t3, t4)                                            \
  r method(t1 a1, t2 a2, t3 a3, t4 a4) override {                                           \
    return PROXY_CALL_ON(signaling_thread_, r, method,                                      \
                         this->c_->method(std::forward<t1>(a1), std::forward<t2>(a2),       \
                                          std::forward<t3>(a3), std::forward<t4>(a4)));     \
  }
#define PROXY_METHOD5(r, method, t1, t2, t3, t4, t5)                                        \
  r method(t1 a1, t2 a2, t3 a3, t4 a4, t5 a5) override {                                    \
    return PROXY_CALL_ON(signaling_thread_, r, method,                                      \
                         this->c_->method(std::forward<t1>(a1), std::forward<t2>(a2),       \
                                          std::forward<t3>(a3), std::forward<t4>(a4),       \
                                          std::forward<t5>(a5)));                           \
  }
// For proxies that may wrap no object (one made over a failed creation):
// over no object the call answers the result type's default at once and
// touches nothing.
#define PROXY_NULLABLE_CALL(r, method, call)                                \
  (this->c_ ? PROXY_CALL_ON(signaling_thread_, r, method, call)            \
            : ::webrtc::ProxyDefault<r>())
#define PROXY_NULLABLE_METHOD0(r, method) \
  r method() override { return PROXY_NULLABLE_CALL(r, method, this->c_->method()); }
#define PROXY_NULLABLE_CONSTMETHOD0(r, method) \
  r method() const override { return PROXY_NULLABLE_CALL(r, method, this->c_->method()); }
#define PROXY_NULLABLE_METHOD1(r, method, t1)                                         \
  r method(t1 a1) override {                                                          \
    return PROXY_NULLABLE_CALL(r, method, this->c_->method(std::forward<t1>(a1)));    \
  }
#define PROXY_NULLABLE_METHOD3(r, method, t1, t2, t3)                                    \
  r method(t1 a1, t2 a2, t3 a3) override {                                               \
    return PROXY_NULLABLE_CALL(                                                          \
        r, method,                                                                       \
        this->c_->method(std::forward<t1>(a1), std::forward<t2>(a2), std::forward<t3>(a3))); \
  }
#define PROXY_WORKER_METHOD1(r, method, t1)                                                  \
  r method(t1 a1) override {                                                                 \
    return PROXY_CALL_ON(worker_thread_, r, method, this->c_->method(std::forward<t1>(a1))); \
  }
#define PROXY_WORKER_METHOD2(r, method, t1, t2)                                         \
  r method(t1 a1, t2 a2) override {                                                     \
    return PROXY_CALL_ON(worker_thread_, r, method,                                     \
                         this->c_->method(std::forward<t1>(a1), std::forward<t2>(a2))); \
  }

#endif  // WEBRTC_API_PROXY_H_
