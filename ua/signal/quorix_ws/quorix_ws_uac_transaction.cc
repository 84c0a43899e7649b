#include "ua/signal/quorix_ws/quorix_ws_uac_transaction.h"

#include "ua/signal/quorix/quorix_signal_types.h"
#include "ua/signal/quorix_ws/quorix_signal_websocket_transport.h"
#include "ua/base/looper.h"
#include "ua/signal/quorix/quorix_result_codes.h"
#include "ua/signal/quorix_ws/quorix_ws_transaction_listener.h"
#include "webrtc/rtc_base/logging.h"

namespace {

std::shared_ptr<VeskStsInfo> VeskOf(const QuorixMessageData& data) {
  auto vesk = std::make_shared<VeskStsInfo>();
  if (!data.vesk) return vesk;
  const QuorixVeskCredential& v = *data.vesk;
  auto text = [](const QuorixText& t) { return t ? *t : std::string(); };
  vesk->access_key_id = text(v.access_key_id);
  vesk->access_key_secret = text(v.access_key_secret);
  vesk->security_token = text(v.security_token);
  vesk->region_endpoint = text(v.region_endpoint);
  vesk->project = text(v.project);
  vesk->log_store_stats = text(v.log_store_stats);
  vesk->log_store_debug = text(v.log_store_debug);
  vesk->expiration = v.expiration ? *v.expiration : 0;
  return vesk;
}

std::shared_ptr<BrixStsInfo> BrixOf(const QuorixMessageData& data) {
  auto brix = std::make_shared<BrixStsInfo>();
  if (!data.brix) return brix;
  const QuorixBrixCredential& b = *data.brix;
  auto text = [](const QuorixText& t) { return t ? *t : std::string(); };
  brix->access_key_id = text(b.access_key_id);
  brix->access_key_secret = text(b.access_key_secret);
  brix->security_token = text(b.security_token);
  brix->region_endpoint = text(b.region_endpoint);
  brix->bucket_name = text(b.bucket_name);
  brix->expiration = b.expiration ? *b.expiration : 0;
  return brix;
}

}  // namespace

QuorixWsUacTransaction::QuorixWsUacTransaction(
    const QuorixWsRequest& request, const std::string& transaction_id,
    const std::string& invoke_id, int32_t type, const std::vector<int64_t>& response_timeouts,
    QuorixWsTransactionListener* listener,
    std::shared_ptr<QuorixSignalWebsocketTransport> transport, std::shared_ptr<Looper> looper,
    std::shared_ptr<LooperHandle> handle)
    : _responseTimeouts(type == kQuorixUacJoinDirect ? std::vector<int64_t>{kJoinDirectTimeoutMs}
                                                     : response_timeouts),
      _request(request),
      _transactionId(transaction_id),
      _invokeId(invoke_id),
      _type(type),
      _listener(listener),
      _transport(std::move(transport)),
      _looper(std::move(looper)),
      _looperHandle(std::move(handle)) {}

QuorixWsUacTransaction::~QuorixWsUacTransaction() { RemoveTimer("Uac["); }

void QuorixWsUacTransaction::RemoveTimer(const char* prefix) {
  if (!_timer) return;
  RTC_LOG(LS_VERBOSE) << prefix << _transactionId << "]" << "remove timer";
  Looper::Remove(_looperHandle.get(), _timer);
  _timer.reset();
}

void QuorixWsUacTransaction::ArmTimer(int64_t delay_ms) {
  RTC_LOG(LS_VERBOSE) << "set uac transaction timer, tid:[" << _transactionId << "]";
  std::weak_ptr<QuorixWsUacTransaction> weak = weak_from_this();
  if (_timer) Looper::Remove(_looperHandle.get(), _timer);
  _timer = Looper::ClosureTask::Make("uacTransactionTimeout", [weak] {
    // Held for the run: the listener may end this transaction's life.
    if (auto self = weak.lock()) self->onTimer();
  });
  Looper::PostDelayed(_looperHandle.get(), _timer, static_cast<uint32_t>(delay_ms));
}

bool QuorixWsUacTransaction::send(const std::string& text) {
  if (_state >= kTerminated) {
    RTC_LOG(LS_ERROR) << "failed send quorix signal, transaction state error";
    return false;
  }
  int64_t timeout = kDefaultTimeoutMs;
  if (_responseTimeoutsIndex >= 0 &&
      _responseTimeoutsIndex < static_cast<int32_t>(_responseTimeouts.size())) {
    timeout = static_cast<uint32_t>(_responseTimeouts[_responseTimeoutsIndex]);
  }
  _sentText = text;
  if (!_transport || !_transport->sendMsg(_sentText)) {
    RTC_LOG(LS_ERROR) << "failed send quorix signal, transport error";
    terminate();
    return false;
  }
  RTC_LOG(LS_INFO) << "send to transport, tid:[" << _transactionId << "]";
  _state = kWaiting;
  ArmTimer(timeout);
  return true;
}

void QuorixWsUacTransaction::onTimer() {
  _timer.reset();
  if (_state >= kTerminated) return;
  ++_responseTimeoutsIndex;
  if (_responseTimeoutsIndex < static_cast<int32_t>(_responseTimeouts.size())) {
    send(_sentText);
    return;
  }
  _state = kTerminated;
  _listener->onUacTransactionTimeout(_request.callId, _type, _request.contentType,
                                     _request.content, _invokeId, _transactionId);
}

void QuorixWsUacTransaction::terminate() {
  _state = kTerminated;
  RemoveTimer("uac[");
}

int32_t QuorixWsUacTransaction::CodeOf(const QuorixMessage& message) {
  return message.GetCode() ? *message.GetCode() : kQuorixBadReply;
}

void QuorixWsUacTransaction::onResponse(const std::shared_ptr<QuorixMessage>& message, bool) {
  const char* name = QuorixUacTypeName(_type);
  if (_state != kWaiting) {
    RTC_LOG(LS_WARNING) << "recv " << name << " response in wrong state";
    return;
  }
  if (_type == kQuorixUacGslb || _type == kQuorixUacJoin) return;
  if (_type < 0 || _type >= kQuorixUacTypeCount) {
    RTC_LOG(LS_ERROR) << "error uac transaction type";
    return;
  }
  ReadReply(*message);
}

void QuorixWsUacTransaction::ReadReply(const QuorixMessage& message) {
  const char* name = QuorixUacTypeName(_type);
  const int32_t code = CodeOf(message);
  const std::shared_ptr<QuorixMessageData> data = message.GetData();
  const std::string& call_id = _request.callId;
  bool ok = code == 0;
  std::string sdp;
  switch (_type) {
    case kQuorixUacStsUpdate:
    case kQuorixUacReconnect:
      ok = ok && data != nullptr;
      break;
    case kQuorixUacPublish:
      ok = ok && data && data->jsep && data->jsep->sdp;
      if (ok) sdp = *data->jsep->sdp;
      break;
    case kQuorixUacLeave:
      ok = false;  // every leave reply takes the reporting path below
      break;
    case kQuorixUacJoinDirect:
      ReadJoinDirect(message);
      return;
    default:
      break;
  }
  if (ok) {
    RTC_LOG(LS_INFO) << "transaction " << name << ", recv response";
  } else if (_type == kQuorixUacRoleUpdate) {
    RTC_LOG(LS_INFO) << "recv " << name << " response, wrong format";
  } else {
    RTC_LOG(LS_WARNING) << "recv " << name << " response, wrong format";
  }
  terminate();
  // A reply of the wrong format is never reported as a success, also when it
  // carries code 0 (a leave reports its code: every leave reply ends it).
  const int32_t reported =
      ok ? 0 : (code == 0 && _type != kQuorixUacLeave ? kQuorixBadReply : code);
  switch (_type) {
    case kQuorixUacStsUpdate:
      if (ok) {
        RTC_LOG(LS_INFO) << "recv STS response success";
        _listener->onStsUpdateResult(0, VeskOf(*data), BrixOf(*data), _invokeId);
      } else {
        _listener->onStsUpdateResult(reported, nullptr, nullptr, _invokeId);
      }
      break;
    case kQuorixUacPublish:
      _listener->onPublishResult(reported, false, sdp, _invokeId, _transactionId);
      break;
    case kQuorixUacRepublish:
      _listener->onRePublishResult(reported, _invokeId, _transactionId);
      break;
    case kQuorixUacListen:
      _listener->onListenerResult(reported, call_id, _invokeId, _transactionId);
      break;
    case kQuorixUacRelisten:
      _listener->onReListenerResult(reported, call_id, _invokeId, _transactionId);
      break;
    case kQuorixUacAnswer:
      _listener->onAnswerResult(reported, call_id, _invokeId, _transactionId);
      break;
    case kQuorixUacTrickle:
      _listener->onTrickleResult(reported, call_id, _invokeId, _transactionId);
      break;
    case kQuorixUacUnpublish:
      _listener->onUnpublishResult(reported, _invokeId, _transactionId);
      break;
    case kQuorixUacUnlisten:
      _listener->onUnsubscribleResult(reported, call_id, _invokeId, _transactionId);
      break;
    case kQuorixUacUplinkMessage:
      _listener->onUplinkChannelMessageResult(reported, _request.contentType, _request.content,
                                              _invokeId);
      break;
    case kQuorixUacStatusUpdate:
      _listener->onUpdateStatusResult(reported, _invokeId);
      break;
    case kQuorixUacRoleUpdate:
      _listener->onUpdateRoleResult(reported, _invokeId);
      break;
    case kQuorixUacLeave:
      _listener->onDestroyResult(reported, _invokeId, _transactionId);
      break;
    case kQuorixUacHeartbeat:
      _listener->onHeartBearingResult(reported, _invokeId, _transactionId);
      break;
    case kQuorixUacReconnect:
      if (ok && data->agentuid) {
        RTC_LOG(LS_INFO) << "onProcReconnect::  agentuid=" << *data->agentuid;
      }
      _listener->onReconnectResult(reported, _invokeId, _transactionId);
      break;
    default:
      break;
  }
}

void QuorixWsUacTransaction::ReadJoinDirect(const QuorixMessage& message) {
  auto routers = std::make_shared<std::vector<std::string>>();
  std::vector<std::string> servers;
  std::string agent_uid;
  const int32_t code = CodeOf(message);
  terminate();
  if (code != 0) {
    RTC_LOG(LS_WARNING) << "recv " << "joindirtct" << " response, wrong format";
    _listener->onJoinDirectResult(code, routers, servers, agent_uid, _invokeId, _transactionId);
    return;
  }
  RTC_LOG(LS_INFO) << "recv join direct response success";
  // Parts of the answer that are missing stay empty; none is made up.
  if (const std::shared_ptr<QuorixMessageData> data = message.GetData()) {
    if (data->routers) *routers = *data->routers;
    if (data->agentuid) agent_uid = *data->agentuid;
    if (data->servers) servers = *data->servers;
  }
  RTC_LOG(LS_INFO) << "onProcJoinDirect::  agentuid=" << agent_uid;
  _listener->onJoinDirectResult(0, routers, servers, agent_uid, _invokeId, _transactionId);
}
