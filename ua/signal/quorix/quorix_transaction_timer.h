#ifndef UA_SIGNAL_QUORIX_QUORIX_TRANSACTION_TIMER_H_
#define UA_SIGNAL_QUORIX_QUORIX_TRANSACTION_TIMER_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ua/base/looper.h"

// The one timer of a client ("uac") or push ("uas") transaction of either
// stack, a task on the session's looper: arming it again replaces the queued
// one, cancelling or destroying it takes a queued one back. Looper thread only.
class QuorixTransactionTimer {
 public:
  // `kind` is "uac" or "uas"; it names the task ("uacTransactionTimeout")
  // and begins the log lines; `tid` is the transaction's id.
  QuorixTransactionTimer(const char* kind, const std::string& tid,
                         std::shared_ptr<LooperHandle> looper_handle);
  QuorixTransactionTimer(const QuorixTransactionTimer&) = delete;
  QuorixTransactionTimer& operator=(const QuorixTransactionTimer&) = delete;
  // Takes back a timer not yet forgotten.
  ~QuorixTransactionTimer();

  // Runs `on_timer` after `delay_ms`, in place of a timer still queued.
  void Arm(int64_t delay_ms, std::function<void()> on_timer);
  // Takes back a queued timer; nothing when there is none.
  void Cancel();
  // Forgets the timer whose task is running now.
  void Forget() { timer_.reset(); }

 private:
  void Remove(const std::string& prefix);

  const std::string kind_;
  const std::string tid_;
  const std::shared_ptr<LooperHandle> looper_handle_;
  std::shared_ptr<Looper::Task> timer_;
};

#endif  // UA_SIGNAL_QUORIX_QUORIX_TRANSACTION_TIMER_H_
