#ifndef UA_SIGNAL_QUORIX_QUORIX_PUSH_TRANSACTION_CORE_H_
#define UA_SIGNAL_QUORIX_QUORIX_PUSH_TRANSACTION_CORE_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ua/base/looper.h"
#include "ua/signal/quorix/quorix_message.h"
#include "ua/signal/quorix/quorix_push_decoder.h"
#include "ua/signal/quorix/quorix_transaction_events.h"
#include "ua/signal/quorix/quorix_transaction_timer.h"

// What a server push's transaction does alike in both stacks: its state,
// its lifetime, whether the session asked for an answer, and the reading of
// each delivery. A stack's push transaction adds how its answer travels and
// when the lifetime starts. Looper thread only.
class QuorixPushTransactionCore {
 public:
  enum State : int32_t { kUasReceived = 0, kUasResponded = 1, kUasTerminated = 2 };
  // The lifetime of a push given none.
  static constexpr int64_t kDefaultLifetimeMs = 10000;

  QuorixPushTransactionCore(const QuorixPushTransactionCore&) = delete;
  QuorixPushTransactionCore& operator=(const QuorixPushTransactionCore&) = delete;

  void terminate();

  int32_t state() const { return state_; }
  int32_t type() const { return type_; }
  const std::string& tid() const { return tid_; }

 protected:
  QuorixPushTransactionCore(const std::string& tid, int32_t type, int64_t lifetime_ms,
                            QuorixTransactionEvents* listener,
                            std::shared_ptr<LooperHandle> looper_handle);
  ~QuorixPushTransactionCore();

  // Starts the lifetime; `on_end` runs when it is over and calls onTimer.
  void ArmLifetime(std::function<void()> on_end);
  // The lifetime is over: terminated, and reported as timed out when the
  // session never asked for an answer.
  void onTimer();
  // False (logged) when the transaction is terminated.
  bool Receivable() const;
  // Reads one delivery and tells the session; true when the kept answer is
  // to be sent again (an answered push other than "statusnotify").
  bool DecodeAndAnswerAgain(const QuorixMessage& message);
  // Notes that the session asked for an answer; false (logged) when the
  // transaction is terminated and nothing may be sent.
  bool BeginAnswer();
  // Responded when the transport took the answer, else terminated (logged).
  bool EndAnswer(bool sent);

 private:
  QuorixTransactionEvents* const events_;
  int32_t state_ = kUasReceived;
  QuorixTransactionTimer timer_;
  const int64_t lifetime_ms_;
  bool answered_ = false;
  const std::string tid_;
  const int32_t type_;
  QuorixPushDecoder decoder_;
};

#endif  // UA_SIGNAL_QUORIX_QUORIX_PUSH_TRANSACTION_CORE_H_
