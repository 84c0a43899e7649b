/*
 * Sends one request's text through the WebSocket transport, repeats it from a timer while the
 * schedule allows, and turns the reply or the time-out into a listener call. send() keeps the text
 * and starts the wait; onTimer() feeds the same text back into send(). onResponse() screens a
 * reply by state and type, then ReadReply() judges its content, ends the transaction and picks the
 * listener method, with join-direct branching off to ReadJoinDirect(). The object must be owned by
 * a shared_ptr before send(), because the timer reaches it through a weak pointer.
 */
#include "ua/signal/quorix_ws/quorix_ws_uac_transaction.h"

#include "ua/signal/quorix/quorix_signal_types.h"
#include "ua/signal/quorix_ws/quorix_signal_websocket_transport.h"
#include "ua/base/looper.h"
#include "ua/signal/quorix/quorix_reply_reports.h"
#include "ua/signal/quorix/quorix_result_codes.h"
#include "ua/signal/quorix_ws/quorix_ws_transaction_listener.h"
#include "webrtc/rtc_base/logging.h"

// A join-direct ignores response_timeouts: with {2000, 4000} passed in, its schedule is still the
// single step {8000}. The listener is a raw pointer that is not owned, so it must outlive the last
// reply or timer.
QuorixWsUacTransaction::QuorixWsUacTransaction(
    const QuorixWsRequest& request, const std::string& transaction_id,
    const std::string& invoke_id, int32_t type, const std::vector<int64_t>& response_timeouts,
    QuorixWsTransactionListener* listener,
    std::shared_ptr<QuorixSignalWebsocketTransport> transport, std::shared_ptr<Looper> looper,
    std::shared_ptr<LooperHandle> handle)
    : QuorixClientTransactionCore(transaction_id, invoke_id, type,
                                  type == kQuorixUacJoinDirect
                                      ? std::vector<int64_t>{kJoinDirectTimeoutMs}
                                      : response_timeouts,
                                  std::move(handle)),
      request_(request),
      listener_(listener),
      transport_(std::move(transport)),
      looper_(std::move(looper)) {}

QuorixWsUacTransaction::~QuorixWsUacTransaction() = default;

bool QuorixWsUacTransaction::send(const std::string& text) {
  if (!Sendable()) return false;
  const int64_t timeout = schedule().CurrentTimeoutMs();
  // Kept before the transport is tried, since onTimer() resends from it. On a resend, text refers
  // to sent_text_ itself, and the self-assignment leaves the string unchanged.
  sent_text_ = text;
  if (!transport_ || !transport_->sendMsg(sent_text_)) return RefusedByTransport();
  RTC_LOG(LS_INFO) << "send to transport, tid:[" << transactionId() << "]";
  std::weak_ptr<QuorixWsUacTransaction> weak = weak_from_this();
  // The wait starts only once the transport has taken the text. The weak pointer keeps a pending
  // timer from prolonging the transaction's life.
  Waiting(timeout, [weak] {
    // Held for the run: the listener may end this transaction's life.
    if (auto self = weak.lock()) self->onTimer();
  });
  return true;
}

void QuorixWsUacTransaction::onTimer() {
  // A timer task that runs after the transaction has ended must neither resend nor report a
  // time-out.
  if (state() >= kTerminated) return;
  if (NextAttempt()) {
    send(sent_text_);
    return;
  }
  listener_->onUacTransactionTimeout(request_.callId, type(), request_.contentType,
                                     request_.content, invokeId(), transactionId());
}

// A reply without a code must not pass for a success, so it gets a non-zero code that fails the
// comparisons with 0.
int32_t QuorixWsUacTransaction::CodeOf(const QuorixMessage& message) {
  return message.GetCode() ? *message.GetCode() : kQuorixBadReply;
}

void QuorixWsUacTransaction::onResponse(const std::shared_ptr<QuorixMessage>& message, bool) {
  const char* name = QuorixUacTypeName(type());
  // A late or repeated reply finds the transaction no longer waiting and is dropped with a
  // warning.
  if (state() != kWaiting) {
    RTC_LOG(LS_WARNING) << "recv " << name << " response in wrong state";
    return;
  }
  // Replies of these two types are left unread: no listener call is made and the transaction is
  // not ended here.
  if (type() == kQuorixUacGslb || type() == kQuorixUacJoin) return;
  if (type() < 0 || type() >= kQuorixUacTypeCount) {
    RTC_LOG(LS_ERROR) << "error uac transaction type";
    return;
  }
  ReadReply(*message);
}

// Goes through the type twice: first to decide whether the reply is usable and to take out the
// sdp, then to call the matching listener method. The transaction is ended in between, before the
// listener hears of the result.
void QuorixWsUacTransaction::ReadReply(const QuorixMessage& message) {
  const char* name = QuorixUacTypeName(type());
  const int32_t code = CodeOf(message);
  const std::shared_ptr<QuorixMessageData> data = message.GetData();
  const std::string& call_id = request_.callId;
  bool ok = code == 0;
  std::string sdp;
  switch (type()) {
    // These two need a data part besides code 0. The later dereferences of data rely on this
    // check.
    case kQuorixUacStsUpdate:
    case kQuorixUacReconnect:
      ok = ok && data != nullptr;
      break;
    // A publish reply with code 0 but no sdp turns ok false here and is reported as
    // kQuorixBadReply; one with code 7 keeps its 7. The sdp stays empty in both cases.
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
  } else if (type() == kQuorixUacRoleUpdate) {
    RTC_LOG(LS_INFO) << "recv " << name << " response, wrong format";
  } else {
    RTC_LOG(LS_WARNING) << "recv " << name << " response, wrong format";
  }
  terminate();
  // A reply of the wrong format is never reported as a success, also when it
  // carries code 0 (a leave reports its code: every leave reply ends it).
  const int32_t reported =
      ok ? 0 : (code == 0 && type() != kQuorixUacLeave ? kQuorixBadReply : code);
  switch (type()) {
    case kQuorixUacStsUpdate:
      if (ok) {
        RTC_LOG(LS_INFO) << "recv STS response success";
        listener_->onStsUpdateResult(0, QuorixVeskOf(*data), QuorixBrixOf(*data), invokeId());
      } else {
        listener_->onStsUpdateResult(reported, nullptr, nullptr, invokeId());
      }
      break;
    case kQuorixUacPublish:
      listener_->onPublishResult(reported, false, sdp, invokeId(), transactionId());
      break;
    case kQuorixUacUplinkMessage:
      listener_->onUplinkChannelMessageResult(reported, request_.contentType, request_.content,
                                              invokeId());
      break;
    case kQuorixUacLeave:
      listener_->onDestroyResult(reported, invokeId(), transactionId());
      break;
    case kQuorixUacHeartbeat:
      listener_->onHeartBearingResult(reported, invokeId(), transactionId());
      break;
    case kQuorixUacReconnect:
      if (ok && data->agentuid) {
        RTC_LOG(LS_INFO) << "onProcReconnect::  agentuid=" << *data->agentuid;
      }
      listener_->onReconnectResult(reported, invokeId(), transactionId());
      break;
    default:
      ReportQuorixCallCode(listener_, type(), reported, call_id, invokeId(), transactionId());
      break;
  }
}

// The listener gets a non-null routers vector in both outcomes, empty on failure or when the
// answer names none.
void QuorixWsUacTransaction::ReadJoinDirect(const QuorixMessage& message) {
  auto routers = std::make_shared<std::vector<std::string>>();
  std::vector<std::string> servers;
  std::string agent_uid;
  const int32_t code = CodeOf(message);
  terminate();
  if (code != 0) {
    RTC_LOG(LS_WARNING) << "recv " << "joindirtct" << " response, wrong format";
    listener_->onJoinDirectResult(code, routers, servers, agent_uid, invokeId(), transactionId());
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
  listener_->onJoinDirectResult(0, routers, servers, agent_uid, invokeId(), transactionId());
}
