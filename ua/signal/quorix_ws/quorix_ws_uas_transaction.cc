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
    : _lifetimeMs(lifetime_ms),
      _tid(tid),
      _type(type),
      _listener(listener),
      _transport(std::move(transport)),
      _looper(std::move(looper)),
      _looperHandle(std::move(handle)),
      _decoder(tid, type, listener) {}

QuorixWsUasTransaction::~QuorixWsUasTransaction() {
  if (_timer) {
    RTC_LOG(LS_VERBOSE) << "Uas[" << _tid << "]" << "remove timer";
    Looper::Remove(_looperHandle.get(), _timer);
  }
}

void QuorixWsUasTransaction::Arm() {
  _armed = true;
  RTC_LOG(LS_VERBOSE) << "set uas transaction timer, tid:[" << _tid << "]";
  std::weak_ptr<QuorixWsUasTransaction> weak = weak_from_this();
  _timer = Looper::ClosureTask::Make("uasTransactionTimeout", [weak] {
    if (auto self = weak.lock()) self->onTimer();
  });
  Looper::PostDelayed(_looperHandle.get(), _timer,
                      static_cast<uint32_t>(_lifetimeMs >= 1 ? _lifetimeMs : kDefaultLifetimeMs));
}

void QuorixWsUasTransaction::onTimer() {
  _state = kUasTerminated;
  if (!_answered) _listener->onUasTransactionTimeout(_type);
}

void QuorixWsUasTransaction::terminate() {
  _state = kUasTerminated;
  if (_timer) {
    RTC_LOG(LS_VERBOSE) << "uas[" << _tid << "]" << "remove timer";
    Looper::Remove(_looperHandle.get(), _timer);
    _timer.reset();
  }
}

void QuorixWsUasTransaction::onRequest(const std::shared_ptr<QuorixMessage>& message) {
  if (!_armed) Arm();
  const char* name = QuorixUasTypeName(_type);
  if (_state == kUasTerminated) {
    RTC_LOG(LS_WARNING) << "recv " << name << " notify in wrong state";
    return;
  }
  if (_type < kQuorixUasPublishers || _type > kQuorixUasStatusNotify) {
    RTC_LOG(LS_ERROR) << "recv undefined notify";
    return;
  }
  if (!_decoder.Decode(*message)) {
    RTC_LOG(LS_WARNING) << "recv " << name << " notify, wrong format";
    return;
  }
  if (_type != kQuorixUasStatusNotify && _answered) sendResponse(_response);
}

bool QuorixWsUasTransaction::sendResponse(const std::string& text) {
  _answered = true;
  if (_state == kUasTerminated) {
    RTC_LOG(LS_ERROR) << "failed send quorix signal, transaction state error";
    return false;
  }
  _response = text;
  if (_transport && _transport->sendMsg(_response)) {
    RTC_LOG(LS_INFO) << "send message response to transport, tid:[" << _tid << "]";
    _state = kUasResponded;
    return true;
  }
  RTC_LOG(LS_ERROR) << "failed send quorix signal response, transport error";
  terminate();
  return false;
}
