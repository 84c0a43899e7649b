/*
 * Keeps the state, lifetime and answer flag of one server push. A delivery is meant to pass
 * Receivable and then DecodeAndAnswerAgain; an answer is bracketed by BeginAnswer before the send
 * and EndAnswer with the transport's result after it.
 */
#include "ua/signal/quorix/quorix_push_transaction_core.h"

#include "ua/signal/quorix/quorix_signal_types.h"
#include "webrtc/rtc_base/logging.h"

QuorixPushTransactionCore::QuorixPushTransactionCore(const std::string& tid, int32_t type,
                                                     int64_t lifetime_ms,
                                                     QuorixTransactionEvents* listener,
                                                     std::shared_ptr<LooperHandle> looper_handle)
    : events_(listener),
      timer_("uas", tid, std::move(looper_handle)),
      lifetime_ms_(lifetime_ms),
      tid_(tid),
      type_(type),
      decoder_(tid, type, listener) {}

QuorixPushTransactionCore::~QuorixPushTransactionCore() = default;

void QuorixPushTransactionCore::ArmLifetime(std::function<void()> on_end) {
  // A lifetime of 0 or less becomes 10000 ms; 1 is kept as it is.
  timer_.Arm(lifetime_ms_ >= 1 ? lifetime_ms_ : kDefaultLifetimeMs, std::move(on_end));
}

void QuorixPushTransactionCore::onTimer() {
  state_ = kUasTerminated;
  // An answered push ends silently when its lifetime is over.
  if (!answered_) events_->onUasTransactionTimeout(type_);
}

void QuorixPushTransactionCore::terminate() {
  state_ = kUasTerminated;
  // Without the cancel, the timer could still report a timeout for a push that was ended on
  // purpose.
  timer_.Cancel();
}

bool QuorixPushTransactionCore::Receivable() const {
  if (state_ != kUasTerminated) return true;
  RTC_LOG(LS_WARNING) << "recv " << QuorixUasTypeName(type_) << " notify in wrong state";
  return false;
}

bool QuorixPushTransactionCore::DecodeAndAnswerAgain(const QuorixMessage& message) {
  if (!decoder_.Decode(message)) {
    RTC_LOG(LS_WARNING) << "recv " << QuorixUasTypeName(type_) << " notify, wrong format";
    return false;
  }
  // "statusnotify" is told on every delivery and never answered again.
  return type_ != kQuorixUasStatusNotify && answered_;
}

bool QuorixPushTransactionCore::BeginAnswer() {
  answered_ = true;
  if (state_ != kUasTerminated) return true;
  RTC_LOG(LS_ERROR) << "failed send quorix signal, transaction state error";
  return false;
}

bool QuorixPushTransactionCore::EndAnswer(bool sent) {
  if (!sent) {
    RTC_LOG(LS_ERROR) << "failed send quorix signal response, transport error";
    // A failed send is final: Receivable then refuses later deliveries.
    terminate();
    return false;
  }
  RTC_LOG(LS_INFO) << "send message response to transport, tid:[" << tid_ << "]";
  // Set without a look at the old state, so call EndAnswer only after BeginAnswer returned true;
  // otherwise a terminated push would become responded again.
  state_ = kUasResponded;
  return true;
}
