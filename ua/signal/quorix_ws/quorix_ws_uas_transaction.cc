#include "ua/signal/quorix_ws/quorix_ws_uas_transaction.h"

#include "ua/signal/quorix/quorix_signal_types.h"
#include "ua/signal/quorix_ws/quorix_signal_websocket_transport.h"
#include "ua/base/looper.h"
#include "ua/signal/quorix_ws/quorix_ws_transaction_listener.h"
#include "webrtc/rtc_base/logging.h"

QuorixWsUasTransaction::QuorixWsUasTransaction(
    const std::string& tid, int32_t type, int64_t lifetime_ms, QuorixWsTransactionListener* listener,
    std::shared_ptr<QuorixSignalWebsocketTransport> transport, std::shared_ptr<Looper> looper,
    std::shared_ptr<LooperHandle> handle)
    : timer_("uas", tid, handle),
      lifetime_ms_(lifetime_ms),
      tid_(tid),
      type_(type),
      listener_(listener),
      transport_(std::move(transport)),
      looper_(std::move(looper)),
      decoder_(tid, type, listener) {}

QuorixWsUasTransaction::~QuorixWsUasTransaction() = default;

void QuorixWsUasTransaction::Arm() {
  armed_ = true;
  std::weak_ptr<QuorixWsUasTransaction> weak = weak_from_this();
  timer_.Arm(lifetime_ms_ >= 1 ? lifetime_ms_ : kDefaultLifetimeMs, [weak] {
    if (auto self = weak.lock()) self->onTimer();
  });
}

void QuorixWsUasTransaction::onTimer() {
  state_ = kUasTerminated;
  if (!answered_) listener_->onUasTransactionTimeout(type_);
}

void QuorixWsUasTransaction::terminate() {
  state_ = kUasTerminated;
  timer_.Cancel();
}

void QuorixWsUasTransaction::onRequest(const std::shared_ptr<QuorixMessage>& message) {
  if (!armed_) Arm();
  const char* name = QuorixUasTypeName(type_);
  if (state_ == kUasTerminated) {
    RTC_LOG(LS_WARNING) << "recv " << name << " notify in wrong state";
    return;
  }
  if (type_ < kQuorixUasPublishers || type_ > kQuorixUasStatusNotify) {
    RTC_LOG(LS_ERROR) << "recv undefined notify";
    return;
  }
  if (!decoder_.Decode(*message)) {
    RTC_LOG(LS_WARNING) << "recv " << name << " notify, wrong format";
    return;
  }
  if (type_ != kQuorixUasStatusNotify && answered_) sendResponse(response_);
}

bool QuorixWsUasTransaction::sendResponse(const std::string& text) {
  answered_ = true;
  if (state_ == kUasTerminated) {
    RTC_LOG(LS_ERROR) << "failed send quorix signal, transaction state error";
    return false;
  }
  response_ = text;
  if (transport_ && transport_->sendMsg(response_)) {
    RTC_LOG(LS_INFO) << "send message response to transport, tid:[" << tid_ << "]";
    state_ = kUasResponded;
    return true;
  }
  RTC_LOG(LS_ERROR) << "failed send quorix signal response, transport error";
  terminate();
  return false;
}
