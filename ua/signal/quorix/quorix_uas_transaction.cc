/*
 * Handles one server push: onRequest checks state and type, parses media status reports here and
 * leaves the other types to the inherited decoder, which also says when a kept answer must go out
 * again. sendResponse is the only way out to the transport, for a first answer and for a repeated
 * one alike, and it stores the texts that a repeat reuses.
 */
#include "ua/signal/quorix/quorix_uas_transaction.h"

#include "ua/base/looper.h"
#include "ua/signal/quorix/quorix_signal_types.h"
#include "ua/signal/quorix/quorix_uac_transaction.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"

namespace {

// An absent text reads as empty, so callers treat missing and empty fields alike.
std::string TextOf(const QuorixText& text) { return text ? *text : std::string(); }
int32_t NumberOf(const QuorixInt32& number) { return number ? *number : 0; }

}  // namespace

QuorixUasTransaction::QuorixUasTransaction(const std::string& tid, int32_t type,
                                           int64_t lifetime_ms,
                                           QuorixTransactionListener* listener,
                                           std::shared_ptr<QuorixSignalTransport> transport,
                                           std::shared_ptr<Looper> looper,
                                           std::shared_ptr<LooperHandle> looper_handle)
    : QuorixPushTransactionCore(tid, type, lifetime_ms, listener, std::move(looper_handle)),
      listener_(listener),
      transport_(std::move(transport)),
      looper_(std::move(looper)) {
  // The lifetime starts at construction, not at the first onRequest.
  ArmLifetime([this] { onTimer(); });
}

QuorixUasTransaction::~QuorixUasTransaction() = default;

void QuorixUasTransaction::onRequest(const QuorixMessage& message) {
  if (!Receivable()) return;
  if (type() < 0 || type() >= kQuorixUasTypeCount) {
    RTC_LOG(LS_ERROR) << "recv undefined notify";
    return;
  }
  if (type() == kQuorixUasMediaStatusReport) return ParseMediaStatusReport(message);
  if (DecodeAndAnswerAgain(message)) {
    // sendResponse takes references and assigns these same members, so copies keep its arguments
    // apart from what it overwrites.
    const std::string host = response_host_, address = response_address_;
    const std::string query = response_query_, body = response_body_;
    sendResponse(host, address, query, body);
  }
}

void QuorixUasTransaction::ParseMediaStatusReport(const QuorixMessage& message) {
  const QuorixInt32 code = message.GetCode();
  const std::shared_ptr<QuorixMessageData> data = message.GetData();
  if (!code || *code != 0 || !data || !data->mediastatus || !data->tid) {
    RTC_LOG(LS_WARNING) << "recv " << QuorixUasTypeName(type()) << ", invalid notification";
    return;
  }
  std::vector<std::shared_ptr<MediaStatusInfo>> list;
  const int64_t now = rtc::TimeMillis();
  for (const auto& entry : *data->mediastatus) {
    // Drops only the entry that lacks an id and keeps the rest; callid is therefore present when
    // dereferenced below.
    if (TextOf(entry->callid).empty() || TextOf(entry->sfutid).empty()) continue;
    auto info = std::make_shared<MediaStatusInfo>();
    info->callid = *entry->callid;
    info->bweStatus = NumberOf(entry->bweStatus);
    info->bitrate = NumberOf(entry->bitrate);
    info->lossrate = NumberOf(entry->lossrate);
    info->rtt = NumberOf(entry->rtt);
    info->ccStatus = TextOf(entry->ccStatus);
    info->queueDelayStatus = TextOf(entry->queueDelayStatus);
    info->receiveTimeMs = now;
    list.push_back(info);
  }
  if (data->tid->empty() || list.empty()) return;
  // An ack is wanted only when noresponse is present and false; an absent flag means none.
  const bool need_ack = data->noresponse && !*data->noresponse;
  listener_->onNotifyMSR(*data->tid, list, need_ack);
}

bool QuorixUasTransaction::sendResponse(const std::string& server_host,
                                        const std::string& server_address,
                                        const std::string& query, const std::string& body) {
  // Kept before the transport is called, so a repeated push can be answered with the same texts.
  response_host_ = server_host;
  response_address_ = server_address;
  response_query_ = query;
  response_body_ = body;
  if (!BeginAnswer()) return false;
  const std::string path = std::string(kQuorixResponsePath) + "?" + query;
  return EndAnswer(transport_->sendMessage(server_host, server_address, path, body, 10000));
}
