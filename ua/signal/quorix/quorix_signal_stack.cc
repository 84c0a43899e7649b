/*
 * Matches what arrives from the server to a transaction: requests of this client live in uac_,
 * pushes of the server in uas_, both keyed by transaction id. Transport callbacks post to the
 * looper, where a text is parsed, routed to its transaction and from there reported to the
 * listener. An arriving text also sweeps finished transactions and renews last_recv_ms_, which the
 * repeating heartbeat check compares with the clock to tell a live connection from a lost one. The
 * maps have no lock, so work on them belongs on the looper thread.
 */
#include "ua/signal/quorix/quorix_signal_stack.h"

#include <numeric>

#include "ua/base/http_utils.h"
#include "ua/signal/quorix/quorix_log_mask.h"
#include "ua/base/looper.h"
#include "ua/signal/quorix/quorix_signal_types.h"
#include "ua/signal/quorix/signal_client_disconnect.h"
#include "ua/signal/quorix/quorix_result_codes.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace {

constexpr int kTransactionIdLength = 12;

int64_t NowMs() { return webrtc::Clock::GetRealTimeClock()->TimeInMilliseconds(); }

}  // namespace

// last_recv_ms_ starts at the time of construction, so silence is measured from there until the
// first answer comes. looper_handle_ reads the member looper_, as the parameter has been moved
// from; looper_ must therefore stay declared before it.
QuorixSignalStack::QuorixSignalStack(std::vector<int64_t> response_timeouts_ms,
                                     int64_t default_timeout_ms,
                                     QuorixTransactionListener* listener,
                                     std::shared_ptr<QuorixHttpBodyCodec> body_codec,
                                     std::shared_ptr<QuorixSignalTransport> transport,
                                     std::shared_ptr<QuorixSignalTransport> long_polling_transport,
                                     std::shared_ptr<Looper> looper)
    : listener_(listener),
      body_codec_(std::move(body_codec)),
      transport_(std::move(transport)),
      long_polling_transport_(std::move(long_polling_transport)),
      looper_(std::move(looper)),
      looper_handle_(std::make_shared<LooperHandle>(LooperHandle{looper_.get()})),
      response_timeouts_ms_(std::move(response_timeouts_ms)),
      default_timeout_ms_(default_timeout_ms),
      last_recv_ms_(NowMs()) {}

// The scheduled check captures this as a plain pointer, so it has to be taken off the looper.
// Transactions are not terminated here; Reset does that.
QuorixSignalStack::~QuorixSignalStack() {
  if (heartbeat_checker_) {
    RTC_LOG(LS_VERBOSE) << "remove heartbeatTimeoutChecker";
    Looper::Remove(looper_handle_.get(), heartbeat_checker_);
  }
}

// Draws again while the id is in uac_, since a second entry under one id would replace a running
// request.
std::string QuorixSignalStack::GenerateTransactionId() const {
  std::string id;
  do {
    id = CreateRandomIdString(reinterpret_cast<intptr_t>(this), kTransactionIdLength, "");
  } while (uac_.count(id));
  return id;
}

bool QuorixSignalStack::NewUacTransaction(const std::string& call_id, int32_t type,
                                          const std::string& server_host,
                                          const std::string& server_address,
                                          const std::string& query, const std::string& body,
                                          const std::string& invoke_id,
                                          const std::string& content_type,
                                          const std::string& content) {
  const std::string id = GenerateTransactionId();
  auto transaction = std::make_shared<QuorixUacTransaction>(
      call_id, id, invoke_id, type, response_timeouts_ms_, listener_, transport_, looper_,
      looper_handle_);
  // Stored before send, so the answer finds its id in the map however early it comes.
  uac_[id] = transaction;
  RTC_LOG(LS_VERBOSE) << "new uac transaction : " << id << ", type : " << QuorixUacTypeName(type)
                      << ", callId : " << call_id << ", invokeId : " << invoke_id;
  return transaction->send(server_host, server_address, query, body, content_type, content);
}

bool QuorixSignalStack::SendUasResponse(const std::string& server_host,
                                        const std::string& server_address,
                                        const std::string& query, const std::string& tid,
                                        const std::string& content_type,
                                        const std::string& content) {
  auto it = uas_.find(tid);
  // State 2 marks a finished transaction. A push that is unknown, swept or finished gets no
  // answer, and the caller sees false.
  if (it == uas_.end() || it->second->state() > 1) {
    RTC_LOG(LS_WARNING) << "recv wrong messageResponse, transaction id : " << tid;
    return false;
  }
  std::shared_ptr<QuorixUasTransaction> push = it->second;
  const std::string name = QuorixUasTypeName(push->type());
  const std::string body = push->type() == kQuorixUasMessage
                               ? body_codec_->BuildMessageResponseBody(0, name, content_type,
                                                                       content)
                               : body_codec_->BuildPushResponseBody(0, name);
  RTC_LOG(LS_VERBOSE) << "recv uas transaction message response: " << tid << ", type : " << name;
  return push->sendResponse(server_host, server_address, query, body);
}

void QuorixSignalStack::StartLongPolling(const std::string& server_host,
                                         const std::string& server_address,
                                         const std::string& query) {
  // Joined without a separator, so the path or the query must bring it along.
  const std::string path_and_query = std::string(kQuorixPollingPath) + query;
  RTC_LOG(LS_INFO) << "start quorix signal long polling " << server_host
                   << MaskQuorixSecrets(path_and_query);
  long_polling_transport_->startLongPolling(server_host, server_address, path_and_query,
                                            default_timeout_ms_);
  polling_ = true;
  RTC_LOG(LS_VERBOSE) << "start heartbeat timeout checker";
  // One check chain at a time: a restart replaces the scheduled check.
  if (heartbeat_checker_) Looper::Remove(looper_handle_.get(), heartbeat_checker_);
  ScheduleHeartbeatCheck();
}

void QuorixSignalStack::ScheduleHeartbeatCheck() {
  // Kept in a member so that a stop, a restart or the destructor can withdraw the task. It fires
  // once; the check schedules its successor.
  heartbeat_checker_ =
      Looper::ClosureTask::Make("checkHeartbeatTimeout", [this] { CheckHeartbeatTimeout(); });
  Looper::PostDelayed(looper_handle_.get(), heartbeat_checker_, kHeartbeatCheckIntervalMs);
}

void QuorixSignalStack::StopLongPolling() {
  long_polling_transport_->stopLongPolling();
  polling_ = false;
  if (heartbeat_checker_) {
    RTC_LOG(LS_VERBOSE) << "remove heartbeatTimeoutChecker";
    Looper::Remove(looper_handle_.get(), heartbeat_checker_);
    heartbeat_checker_.reset();
  }
}

// One step of the heartbeat chain: derives connected_ from the time since the last arrival,
// reports a change, then either schedules the next step or, after kHeartbeatLostAfterMs of
// silence, reports the loss and ends the chain.
void QuorixSignalStack::CheckHeartbeatTimeout() {
  heartbeat_checker_.reset();
  const int64_t silence = NowMs() - last_recv_ms_;
  if (silence < kDisconnectedAfterMs) {
    if (!connected_) {
      RTC_LOG(LS_INFO) << "network connected!--time_interval:" << silence / 1000;
      connected_ = true;
    }
  } else if (connected_) {
    RTC_LOG(LS_INFO) << "network disconnected!--time_interval:" << silence / 1000;
    connected_ = false;
  }
  // The stored flag means disconnected, so being equal to connected_ means it is out of date: true
  // and true is a reconnect, false and false a fresh loss. When they differ, nothing has changed
  // and the listener is not called.
  if (GetSignalClientDisconnect() == connected_) {
    const int32_t connected = connected_ ? 1 : 0;
    listener_->onConnectionStatusChange(4 - connected, connected | 2);
  }
  SetSignalClientDisconnect(!connected_);
  if (silence >= kHeartbeatLostAfterMs) {
    RTC_LOG(LS_ERROR) << "signal heartbeat timeout";
    listener_->onError(kQuorixHeartbeatTimeout);
    StopLongPolling();
    return;
  }
  ScheduleHeartbeatCheck();
}

// Ends the transactions but leaves polling and the heartbeat check as they are; StopLongPolling
// handles those.
void QuorixSignalStack::Reset() {
  RTC_LOG(LS_INFO) << "reset quorix signal stack";
  // Moved out first: a transaction's terminate must not see the maps change.
  auto uac = std::move(uac_);
  auto uas = std::move(uas_);
  uac_.clear();
  uas_.clear();
  for (auto& entry : uac) {
    RTC_LOG(LS_VERBOSE) << "erase uac transaction " << entry.first;
    entry.second->terminate();
  }
  for (auto& entry : uas) {
    RTC_LOG(LS_VERBOSE) << "erase uas transaction " << entry.first;
    entry.second->terminate();
  }
}

// The closure copies text, since the reference may be gone by the time the looper runs it.
void QuorixSignalStack::onMsgRevice(const std::string& text, bool long_poll) {
  Looper::Post(looper_handle_.get(), Looper::ClosureTask::Make("onMsgRevice", [=] {
                 RecvMessage(text, long_poll);
               }));
}

void QuorixSignalStack::onSyncMsgRevice(const std::string& text,
                                        const std::string& transaction_id,
                                        const QuorixConnectInfo& connect_info) {
  Looper::Post(looper_handle_.get(), Looper::ClosureTask::Make("onSyncMsgRevice", [=] {
                 RecvSyncMessage(text, transaction_id, connect_info);
               }));
}

// Does not renew last_recv_ms_: while requests fail, silence keeps growing towards the heartbeat
// limits.
void QuorixSignalStack::onTransportError(int32_t code) {
  Looper::Post(looper_handle_.get(),
               Looper::ClosureTask::Make("onTransportError", [=] { listener_->onError(code); }));
}

// Runs before the text is looked at, so even an empty one counts as a sign of life. A finished
// transaction stays in its map until the next arrival.
void QuorixSignalStack::OnAnyAnswer() {
  for (auto it = uac_.begin(); it != uac_.end();) {
    if (it->second->state() == 2) {
      RTC_LOG(LS_VERBOSE) << "erase uac transaction " << it->first;
      it = uac_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = uas_.begin(); it != uas_.end();) {
    if (it->second->state() == 2) {
      RTC_LOG(LS_VERBOSE) << "erase uas transaction " << it->first;
      it = uas_.erase(it);
    } else {
      ++it;
    }
  }
  last_recv_ms_ = NowMs();
}

std::shared_ptr<QuorixMessage> QuorixSignalStack::ParseText(const std::string& text) const {
  std::shared_ptr<QuorixMessage> message = body_codec_->CreateMessage();
  // A JSON object without "code" still counts as parsed: its reader reports
  // the missing code as a bad reply.
  if (!message->Parse(text) && !message->GetData()) return nullptr;
  return message;
}

void QuorixSignalStack::RecvMessage(const std::string& text, bool long_poll) {
  OnAnyAnswer();
  if (text.empty()) return;
  RTC_LOG(LS_INFO) << "recv msg : " << MaskQuorixSecrets(text);
  // One poll reply can hold several entries; an unreadable one is skipped and the rest are still
  // handled.
  for (const std::string& entry : ParseLongPollDataList(text)) {
    std::shared_ptr<QuorixMessage> message = ParseText(entry);
    if (!message) {
      RTC_LOG(LS_ERROR) << "parse message error";
      continue;
    }
    const std::shared_ptr<QuorixMessageData> data = message->GetData();
    const bool has_tid = data && data->tid;
    // In a poll reply, a tid with an event is a push and a tid without one answers an earlier
    // request. An entry without a tid is the poll's own status: code 0 or no code needs nothing,
    // another code is a refusal.
    if (long_poll && has_tid && data->event) {
      NewUasTransaction(message);
    } else if (has_tid) {
      DispatchToUac(message, long_poll);
    } else if (long_poll) {
      const QuorixInt32 code = message->GetCode();
      if (code && *code != 0) OnPollRefused(*code);
    } else {
      RTC_LOG(LS_WARNING) << "recv unnormal uac message";
    }
  }
}

void QuorixSignalStack::OnPollRefused(int32_t code) {
  listener_->onError(code);
  // A server that refuses the poll does not know this session any more (a
  // restarted one answers every poll so). Each refusal counts as an answer,
  // so the heartbeat check would never see the loss: it is reported here,
  // once, and polling ends.
  if (!polling_) return;
  RTC_LOG(LS_ERROR) << "signal polling refused, code=" << code << ", the connection is lost";
  listener_->onError(kQuorixHeartbeatTimeout);
  StopLongPolling();
}

// Needs a message with data and a tid, which RecvMessage has checked. Answers are accepted up to
// state 1, so a request that was acknowledged first can still get its final answer; late
// duplicates are dropped.
void QuorixSignalStack::DispatchToUac(const std::shared_ptr<QuorixMessage>& message,
                                      bool long_poll) {
  const std::string tid = *message->GetData()->tid;
  auto it = uac_.find(tid);
  if (it == uac_.end() || it->second->state() > 1) {
    RTC_LOG(LS_WARNING) << "recv wrong uac message, transaction id : " << tid;
    return;
  }
  // Held here: the session's handler may reset the stack meanwhile.
  std::shared_ptr<QuorixUacTransaction> transaction = it->second;
  transaction->onResponse(message, long_poll);
}

void QuorixSignalStack::RecvSyncMessage(const std::string& text,
                                        const std::string& transaction_id,
                                        QuorixConnectInfo connect_info) {
  OnAnyAnswer();
  if (text.empty()) return;
  RTC_LOG(LS_INFO) << "recv sync msg : " << MaskQuorixSecrets(text);
  std::shared_ptr<QuorixMessage> message = ParseText(text);
  if (!message) {
    RTC_LOG(LS_ERROR) << "parse msg error";
    return;
  }
  // Found by the id passed along with the reply, so the text itself need not carry a tid.
  auto it = uac_.find(transaction_id);
  if (it == uac_.end() || it->second->state() > 1) {
    RTC_LOG(LS_WARNING) << "recv wrong uac sync message, transaction id : " << transaction_id;
    return;
  }
  // Own reference, as onResponse may lead to a Reset that empties uac_ before onConnectInfo is
  // called.
  std::shared_ptr<QuorixUacTransaction> transaction = it->second;
  transaction->onResponse(message, false);
  connect_info.tid = transaction_id;
  transaction->onConnectInfo(connect_info);
}

void QuorixSignalStack::NewUasTransaction(const std::shared_ptr<QuorixMessage>& message) {
  const QuorixInt32 code = message->GetCode();
  const std::shared_ptr<QuorixMessageData> data = message->GetData();
  int32_t type = -1;
  // A missing or nonzero code, like an unknown event name, leaves type at -1; the push is then
  // dropped without a transaction.
  if (code && *code == 0 && data && data->event) {
    for (int32_t t = 0; t < kQuorixUasTypeCount; ++t) {
      if (*data->event == QuorixUasTypeName(t)) type = t;
    }
  }
  if (type < 0) {
    RTC_LOG(LS_WARNING) << "undefined uas transaction";
    return;
  }
  const std::string tid = *data->tid;
  auto it = uas_.find(tid);
  std::shared_ptr<QuorixUasTransaction> push;
  // A repeated push with a live tid goes to the transaction it already has; a finished one is
  // replaced.
  if (it != uas_.end() && it->second->state() <= 1) {
    push = it->second;
  } else {
    // A push lives as long as the response timeouts added up: {1000, 2000, 4000} gives 7000 ms.
    // The int64_t start value keeps the sum in 64 bits.
    const int64_t lifetime_ms =
        std::accumulate(response_timeouts_ms_.begin(), response_timeouts_ms_.end(), int64_t{0});
    push = std::make_shared<QuorixUasTransaction>(tid, type, lifetime_ms, listener_, transport_,
                                                  looper_, looper_handle_);
    uas_[tid] = push;
    RTC_LOG(LS_VERBOSE) << "new uas transaction : " << tid
                        << ", type : " << QuorixUasTypeName(type);
  }
  // Comes after storing, so that an ack sent from within the listener finds the tid in uas_.
  push->onRequest(*message);
}
