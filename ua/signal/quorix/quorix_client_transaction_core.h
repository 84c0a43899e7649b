#ifndef UA_SIGNAL_QUORIX_QUORIX_CLIENT_TRANSACTION_CORE_H_
#define UA_SIGNAL_QUORIX_QUORIX_CLIENT_TRANSACTION_CORE_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ua/base/looper.h"
#include "ua/signal/quorix/quorix_response_schedule.h"
#include "ua/signal/quorix/quorix_transaction_timer.h"

// What a client transaction does alike in both stacks: its ids, type and
// state, and its attempts on the response time-out schedule with the timer
// that sends again. A stack's client transaction adds how the request
// travels and how its replies are read. Looper thread only.
class QuorixClientTransactionCore {
 public:
  enum State : int32_t { kCreated = 0, kWaiting = 1, kTerminated = 2 };

  QuorixClientTransactionCore(const QuorixClientTransactionCore&) = delete;
  QuorixClientTransactionCore& operator=(const QuorixClientTransactionCore&) = delete;

  // No further attempt and no time-out (a copy already queued still goes out).
  void terminate();

  int32_t state() const { return state_; }
  int32_t type() const { return type_; }
  const std::string& transactionId() const { return transaction_id_; }
  const std::string& invokeId() const { return invoke_id_; }

 protected:
  QuorixClientTransactionCore(const std::string& transaction_id, const std::string& invoke_id,
                              int32_t type, std::vector<int64_t> response_timeouts_ms,
                              std::shared_ptr<LooperHandle> looper_handle);
  ~QuorixClientTransactionCore();

  // False (logged) when terminated: nothing may be sent.
  bool Sendable() const;
  // The transport refused the attempt: terminated (logged); reports nothing.
  bool RefusedByTransport();
  // The attempt left: waiting, and `on_timer` runs after `delay_ms`.
  void Waiting(int64_t delay_ms, std::function<void()> on_timer);
  // The attempt's time ran out: true when there is another attempt to send,
  // else terminated (the stack reports the time-out).
  bool NextAttempt();

  const QuorixResponseSchedule& schedule() const { return schedule_; }

 private:
  int32_t state_ = kCreated;
  QuorixTransactionTimer timer_;
  QuorixResponseSchedule schedule_;
  const std::string transaction_id_;
  const std::string invoke_id_;
  const int32_t type_;
};

#endif  // UA_SIGNAL_QUORIX_QUORIX_CLIENT_TRANSACTION_CORE_H_
