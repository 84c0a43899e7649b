/*
 * Takes in a server push, starts its lifetime on the first delivery, lets the base class decode
 * it, and sends the session's answer through the transport. The answer text stays in response_,
 * from which onRequest() can answer a repeated push by itself. The object must be owned by a
 * shared_ptr before onRequest(), since the timer holds a weak pointer.
 */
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
    : QuorixPushTransactionCore(tid, type, lifetime_ms, listener, std::move(handle)),
      transport_(std::move(transport)),
      looper_(std::move(looper)) {}

QuorixWsUasTransaction::~QuorixWsUasTransaction() = default;

void QuorixWsUasTransaction::Arm() {
  armed_ = true;
  std::weak_ptr<QuorixWsUasTransaction> weak = weak_from_this();
  ArmLifetime([weak] {
    if (auto self = weak.lock()) self->onTimer();
  });
}

void QuorixWsUasTransaction::onRequest(const std::shared_ptr<QuorixMessage>& message) {
  // Done before the checks below, so a push of an undefined type gets a lifetime too.
  if (!armed_) Arm();
  if (!Receivable()) return;
  if (type() < kQuorixUasPublishers || type() > kQuorixUasStatusNotify) {
    RTC_LOG(LS_ERROR) << "recv undefined notify";
    return;
  }
  if (DecodeAndAnswerAgain(*message)) sendResponse(response_);
}

bool QuorixWsUasTransaction::sendResponse(const std::string& text) {
  if (!BeginAnswer()) return false;
  response_ = text;
  return EndAnswer(transport_ && transport_->sendMsg(response_));
}
