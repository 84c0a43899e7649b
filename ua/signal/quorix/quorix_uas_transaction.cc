#include "ua/signal/quorix/quorix_uas_transaction.h"

#include "ua/base/looper.h"
#include "ua/signal/quorix/quorix_signal_types.h"
#include "ua/signal/quorix/quorix_uac_transaction.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"

namespace {

constexpr int64_t kLifetimeWithoutScheduleMs = 10000;

std::string TextOf(const QuorixText& text) { return text ? *text : std::string(); }
int32_t NumberOf(const QuorixInt32& number) { return number ? *number : 0; }

}  // namespace

QuorixUasTransaction::QuorixUasTransaction(const std::string& tid, int32_t type,
                                           int64_t lifetime_ms,
                                           QuorixTransactionListener* listener,
                                           std::shared_ptr<QuorixSignalTransport> transport,
                                           std::shared_ptr<Looper> looper,
                                           std::shared_ptr<LooperHandle> looper_handle)
    : timer_("uas", tid, looper_handle),
      lifetime_ms_(lifetime_ms),
      tid_(tid),
      type_(type),
      listener_(listener),
      transport_(std::move(transport)),
      looper_(std::move(looper)),
      decoder_(tid, type, listener) {
  timer_.Arm(lifetime_ms_ >= 1 ? lifetime_ms_ : kLifetimeWithoutScheduleMs, [this] { onTimer(); });
}

QuorixUasTransaction::~QuorixUasTransaction() = default;

void QuorixUasTransaction::onTimer() {
  state_ = 2;
  if (!answered_) listener_->onUasTransactionTimeout(type_);
}

void QuorixUasTransaction::terminate() {
  state_ = 2;
  timer_.Cancel();
}

void QuorixUasTransaction::onRequest(const QuorixMessage& message) {
  if (state_ == 2) {
    RTC_LOG(LS_WARNING) << "recv " << QuorixUasTypeName(type_) << " notify in wrong state";
    return;
  }
  if (type_ < 0 || type_ >= kQuorixUasTypeCount) {
    RTC_LOG(LS_ERROR) << "recv undefined notify";
    return;
  }
  if (type_ == kQuorixUasMediaStatusReport) return ParseMediaStatusReport(message);
  if (!decoder_.Decode(message)) {
    RTC_LOG(LS_WARNING) << "recv " << QuorixUasTypeName(type_) << " notify, wrong format";
    return;
  }
  if (type_ == kQuorixUasStatusNotify) return;  // Told on every delivery, never re-answered.
  if (answered_) {
    const std::string host = response_host_, address = response_address_;
    const std::string query = response_query_, body = response_body_;
    sendResponse(host, address, query, body);
  }
}

void QuorixUasTransaction::ParseMediaStatusReport(const QuorixMessage& message) {
  const QuorixInt32 code = message.GetCode();
  const std::shared_ptr<QuorixMessageData> data = message.GetData();
  if (!code || *code != 0 || !data || !data->mediastatus || !data->tid) {
    RTC_LOG(LS_WARNING) << "recv " << QuorixUasTypeName(type_) << ", invalid notification";
    return;
  }
  std::vector<std::shared_ptr<MediaStatusInfo>> list;
  const int64_t now = rtc::TimeMillis();
  for (const auto& entry : *data->mediastatus) {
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
  const bool need_ack = data->noresponse && !*data->noresponse;
  listener_->onNotifyMSR(*data->tid, list, need_ack);
}

bool QuorixUasTransaction::sendResponse(const std::string& server_host,
                                        const std::string& server_address,
                                        const std::string& query, const std::string& body) {
  response_host_ = server_host;
  response_address_ = server_address;
  response_query_ = query;
  response_body_ = body;
  answered_ = true;
  if (state_ == 2) {
    RTC_LOG(LS_ERROR) << "failed send quorix signal, transaction state error";
    return false;
  }
  const std::string path = std::string(kQuorixResponsePath) + "?" + query;
  if (!transport_->sendMessage(server_host, server_address, path, body, 10000)) {
    RTC_LOG(LS_ERROR) << "failed send quorix signal response, transport error";
    terminate();
    return false;
  }
  RTC_LOG(LS_INFO) << "send message response to transport, tid:[" << tid_ << "]";
  state_ = 1;
  return true;
}
