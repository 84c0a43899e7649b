#include "ua/signal/quorix/quorix_uac_transaction.h"

#include "ua/base/looper.h"
#include "ua/signal/quorix/quorix_reply_reports.h"
#include "ua/signal/quorix/quorix_signal_config.h"
#include "ua/signal/quorix/quorix_signal_types.h"
#include "ua/signal/quorix/quorix_result_codes.h"
#include "webrtc/rtc_base/logging.h"

const char kQuorixResponsePath[] = "/signaling/v1/response";
const char kQuorixPollingPath[] = "/signaling/v1/polling";

namespace {

const char* const kUacPaths[kQuorixUacTypeCount] = {
    "/gslb/v1/allocate",          "/signaling/v1/join",         "/signaling/v1/leave",
    "/signaling/v1/publish",      "/signaling/v1/subscribe",    "/signaling/v1/answer",
    "/signaling/v1/icecandidate", "/signaling/v1/unpublish",    "/signaling/v1/unsubscribe",
    "/signaling/v1/message",      "/signaling/v1/republish",    "/signaling/v1/resubscribe",
    "/gslb/v1/stsupdate",         "/signaling/v1/status",       "/signaling/v1/ws_joinDirect",
    "/signaling/v1/ws_heartbeat", "/signaling/v1/ws_reconnect", "/signaling/v1/roleupdate",
};

// The media engine's choice between the standard RTC service and live pull
// allocation; the standard service is the only one until that setting exists.
bool IsStandardRtc() { return true; }

std::string TextOf(const QuorixText& text) { return text ? *text : std::string(); }

bool NonEmpty(const QuorixTextList& list) { return list && !list->empty(); }

bool IsZero(const QuorixInt32& code) { return code && *code == 0; }

}  // namespace

const char* QuorixUacPath(int32_t type) {
  return type >= 0 && type < kQuorixUacTypeCount ? kUacPaths[type] : "";
}

QuorixUacTransaction::QuorixUacTransaction(
    const std::string& call_id, const std::string& transaction_id, const std::string& invoke_id,
    int32_t type, std::vector<int64_t> response_timeouts_ms, QuorixTransactionListener* listener,
    std::shared_ptr<QuorixSignalTransport> transport, std::shared_ptr<Looper> looper,
    std::shared_ptr<LooperHandle> looper_handle)
    : QuorixClientTransactionCore(transaction_id, invoke_id, type,
                                  std::move(response_timeouts_ms), std::move(looper_handle)),
      call_id_(call_id),
      listener_(listener),
      transport_(std::move(transport)),
      looper_(std::move(looper)) {}

QuorixUacTransaction::~QuorixUacTransaction() = default;

bool QuorixUacTransaction::send(const std::string& server_url, const std::string& pinned_address,
                                const std::string& query, const std::string& body,
                                const std::string& content_type, const std::string& content) {
  server_url_ = server_url;
  pinned_address_ = pinned_address;
  query_ = query;
  body_ = body;
  content_type_ = content_type;
  content_ = content;
  if (!Sendable()) return false;
  std::string path_and_query = std::string(QuorixUacPath(type())) + "?" + query_;
  if (type() != kQuorixUacGslb && type() != kQuorixUacStsUpdate) {
    path_and_query += "&tid=" + transactionId();
  }
  const int64_t timeout_ms = schedule().CurrentTimeoutMs();
  bool sent;
  if (type() == kQuorixUacGslb || type() == kQuorixUacStsUpdate ||
      type() == kQuorixUacStatusUpdate) {
    sent = transport_->sendSyncMessage(server_url_, pinned_address_, path_and_query, body_,
                                       transactionId(), timeout_ms);
  } else {
    sent = transport_->sendMessage(server_url_, pinned_address_, path_and_query, body_,
                                   timeout_ms, transactionId());
  }
  if (!sent) return RefusedByTransport();
  RTC_LOG(LS_INFO) << "send to transport, tid:[" << transactionId() << "]"
                   << ",ioTimeout=" << timeout_ms
                   << ",_responseTimeoutsIndex=" << schedule().index();
  // The transport keeps the whole time-out for its I/O; with the quarter
  // timer the request is sent again after a quarter of it.
  const int64_t delay_ms = QuorixSignalConfig::UseQuarterTimer() ? timeout_ms / 4 : timeout_ms;
  Waiting(delay_ms, [this] { onTimer(); });
  return true;
}

void QuorixUacTransaction::onTimer() {
  if (NextAttempt()) {
    send(server_url_, pinned_address_, query_, body_, content_type_, content_);
    return;
  }
  transport_->cancel(transactionId());
  // Copies: the session's handler may reset the stack, which frees this.
  const std::string call_id = call_id_, content_type = content_type_, content = content_;
  const std::string invoke_id = invokeId(), transaction_id = transactionId();
  listener_->onUacTransactionTimeout(call_id, type(), content_type, content, invoke_id,
                                     transaction_id);
}

void QuorixUacTransaction::Complete() {
  terminate();
  // Copies still queued or running in the transport (re-sends, time-out
  // retries) are of no use once the request has its final answer.
  transport_->cancel(transactionId());
}

void QuorixUacTransaction::onConnectInfo(QuorixConnectInfo info) {
  if (type() != kQuorixUacGslb) return;
  info.sendCount = static_cast<int32_t>(schedule().index()) + 1;
  listener_->SetConnectInfo(info);
}

void QuorixUacTransaction::onResponse(const std::shared_ptr<QuorixMessage>& message,
                                      bool from_long_poll) {
  if (state() != kWaiting) {
    RTC_LOG(LS_WARNING) << "recv " << QuorixUacTypeName(type()) << " response in wrong state";
    return;
  }
  switch (type()) {
    case kQuorixUacGslb:
      return onProcGslb(*message);
    case kQuorixUacStsUpdate:
      return onProcStsUpdate(*message);
    case kQuorixUacJoin:
      return onProcJoin(*message, from_long_poll);
    case kQuorixUacLeave:
      return onProcLeave(*message, from_long_poll);
    case kQuorixUacPublish:
      return onProcPublish(*message, from_long_poll);
    case kQuorixUacRepublish:
      return onProcCallReply(*message, from_long_poll, "recv Republish ack");
    case kQuorixUacListen:
      return onProcCallReply(*message, from_long_poll, "recv listen ack");
    case kQuorixUacRelisten:
      return onProcCallReply(*message, from_long_poll, "recv Relisten ack");
    case kQuorixUacAnswer:
      return onProcCallReply(*message, from_long_poll, "recv answer ack");
    case kQuorixUacTrickle:
      return onProcCallReply(*message, from_long_poll, "recv trickle ack");
    case kQuorixUacUnpublish:
      return onProcCallReply(*message, from_long_poll, "recv unpublish ack");
    case kQuorixUacUnlisten:
      return onProcCallReply(*message, from_long_poll, "recv unlisten ack");
    case kQuorixUacUplinkMessage:
      return onProcUplinkMessage(*message, from_long_poll);
    case kQuorixUacStatusUpdate:
    case kQuorixUacRoleUpdate:
      return onProcDirectFinal(*message);
    default:
      RTC_LOG(LS_ERROR) << "error uac transaction type";
  }
}

void QuorixUacTransaction::WrongFormat() {
  RTC_LOG(LS_WARNING) << "recv " << QuorixUacTypeName(type()) << " response, wrong format";
  Complete();
}

// A reply whose code is 0 but that lacks what its reader needs is a bad
// reply, never a success: the caller would otherwise proceed without routers
// or without the answer SDP.
static int32_t FailureCode(const QuorixMessage& message) {
  const QuorixInt32 code = message.GetCode();
  return code && *code != 0 ? *code : kQuorixBadReply;
}

void QuorixUacTransaction::onProcGslb(const QuorixMessage& message) {
  const std::shared_ptr<QuorixMessageData> data = message.GetData();
  const bool ok = IsZero(message.GetCode()) && data && data->slb_ips && !data->slb_ips->empty() &&
                  NonEmpty(data->servers) && NonEmpty(data->routers);
  if (!ok) {
    WrongFormat();
    if (IsStandardRtc()) {
      listener_->onGslbResult(FailureCode(message), "", "", nullptr, nullptr, invokeId());
    } else {
      listener_->onLiveGslbResult(FailureCode(message), "", "", nullptr, nullptr, invokeId(),
                                  nullptr);
    }
    return;
  }
  RTC_LOG(LS_INFO) << "recv gslb response success";
  Complete();
  const QuorixSlbEntry& first = *data->slb_ips->front();
  const std::string server_url = TextOf(first.url);
  const std::string address =
      first.ips && !first.ips->empty() ? TextOf(first.ips->front()) : std::string();
  auto routers = std::make_shared<std::vector<std::string>>(*data->routers);
  if (IsStandardRtc()) {
    listener_->onGslbResult(0, server_url, address, routers, data->servers, invokeId());
  } else {
    listener_->onLiveGslbResult(0, server_url, address, routers, data->servers, invokeId(),
                                data->cdn ? data->cdn->pull_streams : nullptr);
  }
}

void QuorixUacTransaction::onProcStsUpdate(const QuorixMessage& message) {
  const std::shared_ptr<QuorixMessageData> data = message.GetData();
  if (!IsZero(message.GetCode()) || !data) {
    WrongFormat();
    listener_->onStsUpdateResult(FailureCode(message), nullptr, nullptr, invokeId());
    return;
  }
  RTC_LOG(LS_INFO) << "recv STS response success";
  Complete();
  listener_->onStsUpdateResult(0, QuorixVeskOf(*data), QuorixBrixOf(*data), invokeId());
}

void QuorixUacTransaction::onProcJoin(const QuorixMessage& message, bool from_long_poll) {
  if (!IsZero(message.GetCode())) {
    WrongFormat();
    listener_->onJoinResult(FailureCode(message), false, invokeId(), transactionId());
    return;
  }
  if (from_long_poll) {
    RTC_LOG(LS_INFO) << "recv join response success";
    Complete();
    listener_->onJoinResult(0, false, invokeId(), transactionId());
    return;
  }
  RTC_LOG(LS_INFO) << "recv join ack";
  if (!ack_reported_) {
    ack_reported_ = true;
    listener_->onJoinResult(0, true, invokeId(), transactionId());
  }
}

void QuorixUacTransaction::onProcLeave(const QuorixMessage& message, bool from_long_poll) {
  if (!IsZero(message.GetCode()) || from_long_poll) {
    WrongFormat();
    return;
  }
  RTC_LOG(LS_INFO) << "recv leave ack";
  Complete();
  listener_->onDestroyResult(0, invokeId(), transactionId());
}

void QuorixUacTransaction::onProcPublish(const QuorixMessage& message, bool from_long_poll) {
  const std::shared_ptr<QuorixMessageData> data = message.GetData();
  const bool has_sdp = data && data->jsep && data->jsep->sdp;
  if (!IsZero(message.GetCode()) || !data || (from_long_poll && !has_sdp)) {
    WrongFormat();
    listener_->onPublishResult(FailureCode(message), false, "", invokeId(), transactionId());
    return;
  }
  if (from_long_poll) {
    RTC_LOG(LS_INFO) << "transaction " << QuorixUacTypeName(type()) << ", recv response";
    Complete();
    listener_->onPublishResult(0, false, *data->jsep->sdp, invokeId(), transactionId());
    return;
  }
  RTC_LOG(LS_INFO) << "recv publish ack";
  listener_->onPublishResult(0, true, "", invokeId(), transactionId());
}

void QuorixUacTransaction::onProcCallReply(const QuorixMessage& message, bool from_long_poll,
                                           const char* ack_log) {
  if (!IsZero(message.GetCode())) {
    WrongFormat();
    ReportCode(FailureCode(message));
    return;
  }
  if (!from_long_poll) {
    RTC_LOG(LS_INFO) << ack_log;
    return;
  }
  RTC_LOG(LS_INFO) << "transaction " << QuorixUacTypeName(type()) << ", recv response";
  Complete();
  ReportCode(0);
}

void QuorixUacTransaction::onProcUplinkMessage(const QuorixMessage& message,
                                               bool from_long_poll) {
  const std::shared_ptr<QuorixMessageData> data = message.GetData();
  const bool has_content = data && data->contentType && data->content;
  if (!IsZero(message.GetCode()) || !data || (from_long_poll && !has_content)) {
    WrongFormat();
    listener_->onUplinkChannelMessageResult(FailureCode(message), content_type_, content_,
                                            invokeId());
    return;
  }
  if (!from_long_poll) {
    RTC_LOG(LS_INFO) << "recv UplinkChannelMessage ack";
    return;
  }
  RTC_LOG(LS_INFO) << "transaction " << QuorixUacTypeName(type()) << ", recv response";
  Complete();
  listener_->onUplinkChannelMessageResult(0, *data->contentType, *data->content, invokeId());
}

void QuorixUacTransaction::onProcDirectFinal(const QuorixMessage& message) {
  if (!IsZero(message.GetCode()) || !message.GetData()) {
    WrongFormat();
    ReportCode(FailureCode(message));
    return;
  }
  RTC_LOG(LS_INFO) << "transaction " << QuorixUacTypeName(type()) << ", recv response";
  Complete();
  ReportCode(0);
}

void QuorixUacTransaction::ReportCode(int32_t code) {
  ReportQuorixCallCode(listener_, type(), code, call_id_, invokeId(), transactionId());
}
