#include "ua/signal/quorix_ws/quorix_ws_signal_stack.h"

#include <json/json.h>

#include <numeric>
#include <sstream>

#include "ua/base/http_utils.h"
#include "ua/signal/quorix/quorix_signal_types.h"
#include "ua/base/looper.h"
#include "ua/signal/quorix/quorix_result_codes.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace {

constexpr int32_t kNoKind = -1;

// The message kind of each request type.
int32_t KindOf(int32_t type) {
  switch (type) {
    case kQuorixUacLeave: return kQuorixMessageLeave;
    case kQuorixUacPublish: return kQuorixMessagePublish;
    case kQuorixUacListen: return kQuorixMessageSubscribe;
    case kQuorixUacAnswer: return kQuorixMessageAnswer;
    case kQuorixUacTrickle: return kQuorixMessageIceCandidate;
    case kQuorixUacUnpublish: return kQuorixMessageUnpublish;
    case kQuorixUacUnlisten: return kQuorixMessageUnsubscribe;
    case kQuorixUacUplinkMessage: return kQuorixMessageUplinkMessage;
    case kQuorixUacRepublish: return kQuorixMessageRepublish;
    case kQuorixUacRelisten: return kQuorixMessageResubscribe;
    case kQuorixUacStsUpdate: return kQuorixMessageStsUpdate;
    case kQuorixUacStatusUpdate: return kQuorixMessageStatus;
    case kQuorixUacJoinDirect: return kQuorixMessageJoin;
    case kQuorixUacHeartbeat: return kQuorixMessageHeartbeat;
    case kQuorixUacReconnect: return kQuorixMessageReconnect;
    case kQuorixUacRoleUpdate: return kQuorixMessageRoleUpdate;
    default: return kNoKind;
  }
}

int64_t NowMs() { return webrtc::Clock::GetRealTimeClock()->TimeInMilliseconds(); }

// `envelope` with its message type and its body (or the body's "data")
// given the content type and content; empty when it does not parse.
std::string WithContent(const std::string& envelope, const char* messagetype, bool into_data,
                        const std::string& content_type, const std::string& content) {
  Json::Value root;
  Json::CharReaderBuilder reader;
  std::string errors;
  std::istringstream in(envelope);
  if (!Json::parseFromStream(reader, in, &root, &errors) || !root.isObject()) return "";
  root["messagetype"] = messagetype;
  Json::Value& target = into_data ? root["body"]["data"] : root["body"];
  target["contentType"] = content_type;
  target["content"] = content;
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  return Json::writeString(writer, root);
}

}  // namespace

QuorixWsSignalStack::QuorixWsSignalStack(const QuorixSignalConfig& config,
                                         QuorixWsTransactionListener* listener,
                                         std::shared_ptr<Looper> looper, const QuorixClientTexts&,
                                         std::shared_ptr<QuorixSignalWebsocketTransport> transport,
                                         const std::string& storage_root)
    : listener_(listener),
      codec_(CreateQuorixMessageCodec()),
      transport_(transport ? std::move(transport)
                           : std::make_shared<QuorixSignalWebsocketTransport>()),
      key_store_(storage_root),
      looper_(std::move(looper)),
      looper_handle_(std::make_shared<LooperHandle>()),
      response_timeouts_(config.responseTimeoutsMs),
      cipher_(std::make_shared<AesEncrypt>()),
      encrypt_data_(std::make_shared<QuorixEncryptData>()),
      decrypt_data_(std::make_shared<QuorixEncryptData>()) {
  looper_handle_->looper = looper_.get();
  transport_->setListener(this);
}

QuorixWsSignalStack::~QuorixWsSignalStack() {
  transport_->removeListener();
  transport_->uninit();
}

std::string QuorixWsSignalStack::GenerateTransactionId() {
  std::string id;
  do {
    id = CreateRandomIdString(reinterpret_cast<intptr_t>(this), 12, "");
  } while (client_transactions_.count(id) != 0);
  return id;
}

bool QuorixWsSignalStack::SetKey(const QuorixWsPayloadKey& key) {
  return cipher_->SetKey(reinterpret_cast<const uint8_t*>(key.key.data()),
                         static_cast<int32_t>(key.key.size())) == 0;
}

bool QuorixWsSignalStack::EncryptText(const std::string& plain, std::string* cipher) {
  // An empty message (allocation and join kinds) is sent as one space-free
  // JSON object, so that the frame is a real cipher text and not empty.
  const std::string text = plain.empty() ? std::string("{}") : plain;
  if (decrypt_data_->SetData(reinterpret_cast<const uint8_t*>(text.data()),
                             static_cast<int32_t>(text.size())) != 0 ||
      encrypt_data_->Reserve(static_cast<int32_t>(text.size() * 2)) != 0 ||
      cipher_->Encrypt(decrypt_data_, encrypt_data_) != 0) {
    return false;
  }
  cipher->assign(reinterpret_cast<const char*>(encrypt_data_->data()), encrypt_data_->length());
  return !cipher->empty();
}

bool QuorixWsSignalStack::Send(int32_t type, const QuorixWsRequest& request,
                               const std::string& invoke_id, bool resend) {
  const std::string tid = GenerateTransactionId();
  std::string text;
  if (type == kQuorixUacJoinDirect) {
    const JoinDirectInfo& join = request.joinInfo;
    record_.room = join.room;
    record_.userid = join.userid;
    record_.appid = join.appid;
    record_.nonce = join.nonce;
    record_.timestamp = join.timestamp;
    record_.token = join.token;
    record_.session = join.session;
    record_.tokenSid = join.tokenSid;
    record_.agentIp = request.agentIp;
    record_.agentHost = request.agentHost;
    if (!resend && TransportInitialize() != 0) {
      listener_->onJoinDirectResult(kQuorixJoinNotSent,
                                    std::make_shared<std::vector<std::string>>(), {}, "",
                                    invoke_id, "");
      RTC_LOG(LS_ERROR) << "QUORIX_UAC_TRANSACTION_JOIN_DIRECT FAIL.invokeId=" << invoke_id;
      return false;
    }
  } else if (type == kQuorixUacReconnect) {
    record_.agentIp = request.agentIp;
    record_.agentHost = request.agentHost;
  }
  const int32_t kind = KindOf(type);
  if (type == kQuorixUacUplinkMessage) {
    // The codec builds no text for the channel message; an empty frame would
    // be counted as sent while nothing arrives. The message is built here:
    // the request envelope with the content type and content as its body.
    text = WithContent(codec_->BuildHeartbeat(tid), "message", false, request.contentType,
                       request.content);
  } else if (kind != kNoKind) {
    text = codec_->Build(kind, request, tid);
  }
  // The message carries the token and SDPs: only its size is logged.
  RTC_LOG(LS_INFO) << "send type=" << QuorixUacTypeName(type) << ", msg=" << text.size()
                   << " bytes";

  auto transaction = std::make_shared<QuorixWsUacTransaction>(
      request, tid, invoke_id, type, response_timeouts_, listener_, transport_, looper_,
      looper_handle_);
  client_transactions_[tid] = transaction;

  std::string cipher_text;
  if (!EncryptText(text, &cipher_text)) {
    // Never counted as sent: an unencrypted or empty frame does not leave.
    RTC_LOG(LS_ERROR) << "send type=" << QuorixUacTypeName(type) << " not encrypted";
    transaction->terminate();
    client_transactions_.erase(tid);
    return false;
  }
  RTC_LOG(LS_VERBOSE) << "send encrypt_msg : " << cipher_text.size() << " bytes";
  RTC_LOG(LS_VERBOSE) << "new uac transaction : " << tid << ", type : " << QuorixUacTypeName(type)
                      << ", callId : " << request.callId << ", invokeId : " << invoke_id;
  return transaction->send(cipher_text);
}

int QuorixWsSignalStack::TransportInitialize() {
  RTC_LOG(LS_INFO) << "TransportInitialize---Start";
  if (!SetKey(GetEncryptKey())) {
    RTC_LOG(LS_ERROR) << "TransportInitialize::SetKey Fail--1.";
    SaveEncryptKey(record_.appid, record_.userid, "");
    if (!SetKey(GetEncryptKey())) {
      RTC_LOG(LS_ERROR) << "TransportInitialize::SetKey Fail--2.";
      return -1;
    }
  }
  const std::string url = "ws://" + record_.agentHost + "/agent/" + "v1/" + "?appid=" +
                          record_.appid + "&userid=" + record_.userid + "&sessionid=" +
                          record_.session;
  transport_->uninit();
  // Only an address pins the host; a name pinned to itself resolves nothing.
  transport_->create(url, record_.agentIp);
  transport_->setListener(this);
  RTC_LOG(LS_INFO) << "TransportInitialize---End";
  return 0;
}

bool QuorixWsSignalStack::SendUasResponse(const std::string& tid, const QuorixWsRequest& request) {
  auto found = push_transactions_.find(tid);
  if (found == push_transactions_.end() ||
      found->second->state() > QuorixWsUasTransaction::kUasResponded) {
    RTC_LOG(LS_WARNING) << "recv wrong messageResponse, transaction id : " << tid;
    return false;
  }
  const std::shared_ptr<QuorixWsUasTransaction>& push = found->second;
  QuorixWsRequest answer;
  answer.code = 0;
  answer.event = QuorixUasTypeName(push->type());
  std::string text;
  if (push->type() == kQuorixUasMessage) {
    answer.contentType = request.contentType;
    answer.content = request.content;
    // Built here, as for the uplink message: the "response" answer carries
    // the content type and content of the application's answer.
    text = WithContent(codec_->Build(kQuorixMessageResponse, answer, tid), "response", true,
                       answer.contentType, answer.content);
  } else {
    text = codec_->Build(kQuorixMessageResponse, answer, tid);
  }
  RTC_LOG(LS_INFO) << "recv msg : " << text.size() << " bytes";
  std::string cipher_text;
  if (!EncryptText(text, &cipher_text)) return false;
  RTC_LOG(LS_VERBOSE) << "recv encrypt_msg : " << cipher_text.size() << " bytes";
  RTC_LOG(LS_VERBOSE) << "recv uas transaction message response: " << tid << ", type : "
                      << answer.event;
  return push->sendResponse(cipher_text);
}

void QuorixWsSignalStack::onTransportEvent(int32_t code) {
  Looper::Post(looper_handle_.get(), Looper::ClosureTask::Make("onTransportEvent", [this, code] {
    listener_->onError(code);
  }));
}

void QuorixWsSignalStack::onMessageRevice(const std::string& text) {
  Looper::Post(looper_handle_.get(),
               Looper::ClosureTask::Make("onMessageRevice", [this, text] { RecvMessage(text); }));
}

void QuorixWsSignalStack::onConnectInfo(const QuorixConnectInfo& info) {
  Looper::Post(looper_handle_.get(), Looper::ClosureTask::Make("onConnectInfo", [this, info] {
    listener_->SetConnectInfo(info);
  }));
}

void QuorixWsSignalStack::EraseFinished() {
  for (auto it = client_transactions_.begin(); it != client_transactions_.end();) {
    if (it->second->state() == QuorixWsUacTransaction::kTerminated) {
      RTC_LOG(LS_VERBOSE) << "erase uac transaction " << it->first;
      it = client_transactions_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = push_transactions_.begin(); it != push_transactions_.end();) {
    if (it->second->state() == QuorixWsUasTransaction::kUasTerminated) {
      RTC_LOG(LS_VERBOSE) << "erase uas transaction " << it->first;
      it = push_transactions_.erase(it);
    } else {
      ++it;
    }
  }
}

void QuorixWsSignalStack::RecvMessage(const std::string& text) {
  EraseFinished();
  if (text.empty()) return;
  const int32_t length = static_cast<int32_t>(text.size());
  if (decrypt_data_->Reserve(length) != 0) {
    RTC_LOG(LS_ERROR) << "_decrypt_data realloc fail. length=" << length;
    return;
  }
  if (encrypt_data_->SetData(reinterpret_cast<const uint8_t*>(text.data()), length) != 0) {
    RTC_LOG(LS_ERROR) << "_encrypt_data realloc fail. length=" << length;
    return;
  }
  if (cipher_->Decrypt(encrypt_data_, decrypt_data_) != 0) {
    HandleDecryptFailure(text);
    return;
  }
  key_refresh_count_ = 0;
  const std::string plain(reinterpret_cast<const char*>(decrypt_data_->data()),
                          decrypt_data_->length());
  // Decrypted texts carry credentials and SDPs: only their size is logged.
  RTC_LOG(LS_INFO) << "receive msg : " << plain.size() << " bytes";
  for (const std::string& entry : ParseLongPollDataList(plain)) {
    std::shared_ptr<QuorixMessage> message = codec_->CreateMessage();
    if (!message->Parse(entry)) {
      RTC_LOG(LS_ERROR) << "parse message error";
      continue;
    }
    const std::shared_ptr<QuorixMessageData> data = message->GetData();
    if (data && data->tid) {
      if (data->event) {
        NewUasTransaction(message);
        continue;
      }
      auto found = client_transactions_.find(*data->tid);
      if (found != client_transactions_.end() &&
          found->second->state() <= QuorixWsUacTransaction::kWaiting) {
        // Held for the call: the listener may reset the stack meanwhile.
        std::shared_ptr<QuorixWsUacTransaction> transaction = found->second;
        transaction->onResponse(message, true);
      } else {
        RTC_LOG(LS_WARNING) << "recv wrong uac message, transaction id : " << *data->tid;
      }
    } else if (message->GetCode() && *message->GetCode() != 0) {
      listener_->onError(*message->GetCode());
    }
  }
}

void QuorixWsSignalStack::HandleDecryptFailure(const std::string& text) {
  RTC_LOG(LS_ERROR) << "Decrypt fail. msg=" << text;
  const int64_t now = NowMs();
  if (last_decrypt_failure_ms_ != 0 && now - last_decrypt_failure_ms_ < kDecryptFailureIntervalMs) {
    RTC_LOG(LS_ERROR) << "Decrypt fail. msg=" << text
                      << ",interval=" << (now - last_decrypt_failure_ms_);
    return;
  }
  last_decrypt_failure_ms_ = now;
  if (key_refresh_count_ < kMaxKeyRefreshes) {
    ++key_refresh_count_;
    SaveEncryptKey(record_.appid, record_.userid, "");
    if (SetKey(GetEncryptKey())) {
      ReSendTransactions();
      return;
    }
    key_refresh_count_ = kMaxKeyRefreshes;
  }
  RTC_LOG(LS_ERROR) << "QUORIX_RESULT_DECRYPT_FAIL_ERROR";
  listener_->onError(kQuorixDecryptFailed);
}

void QuorixWsSignalStack::NewUasTransaction(const std::shared_ptr<QuorixMessage>& message) {
  const std::shared_ptr<QuorixMessageData> data = message->GetData();
  int32_t type = -1;
  if (message->GetCode() && *message->GetCode() == 0 && data && data->event) {
    for (int32_t t = kQuorixUasPublishers; t <= kQuorixUasStatusNotify; ++t) {
      if (*data->event == QuorixUasTypeName(t)) type = t;
    }
  }
  if (type < 0) {
    RTC_LOG(LS_WARNING) << "undefined uas transaction";
    return;
  }
  const std::string& tid = *data->tid;
  auto found = push_transactions_.find(tid);
  if (found != push_transactions_.end() &&
      found->second->state() != QuorixWsUasTransaction::kUasTerminated) {
    std::shared_ptr<QuorixWsUasTransaction> push = found->second;
    push->onRequest(message);
    return;
  }
  const int64_t lifetime =
      std::accumulate(response_timeouts_.begin(), response_timeouts_.end(), int64_t{0});
  auto push = std::make_shared<QuorixWsUasTransaction>(tid, type, lifetime, listener_, transport_,
                                                       looper_, looper_handle_);
  push_transactions_[tid] = push;
  RTC_LOG(LS_VERBOSE) << "new uas transaction : " << tid << ", type : " << QuorixUasTypeName(type);
  push->onRequest(message);
}

void QuorixWsSignalStack::ReSendTransactions() {
  RTC_LOG(LS_INFO) << "ReSendTransactions::map size = " << client_transactions_.size();
  std::map<std::string, std::shared_ptr<QuorixWsUacTransaction>> pending;
  pending.swap(client_transactions_);
  for (auto& entry : pending) {
    const std::shared_ptr<QuorixWsUacTransaction>& old = entry.second;
    if (old->state() == QuorixWsUacTransaction::kTerminated) continue;
    RTC_LOG(LS_INFO) << "ReSendTransactions::erase uac transaction type="
                     << QuorixUacTypeName(old->type()) << ",invokeid=" << old->invokeId()
                     << ",TransactionId=" << entry.first;
    Send(old->type(), old->request(), old->invokeId(), true);
    old->terminate();
  }
}

void QuorixWsSignalStack::Reset() {
  RTC_LOG(LS_INFO) << "reset quorix signal stack";
  // Moved out first: a terminated transaction may not call back, but the
  // maps must not change under the loops either way.
  auto clients = std::move(client_transactions_);
  client_transactions_.clear();
  for (auto& entry : clients) {
    RTC_LOG(LS_VERBOSE) << "erase uac transaction " << entry.first;
    entry.second->terminate();
  }
  auto pushes = std::move(push_transactions_);
  push_transactions_.clear();
  for (auto& entry : pushes) {
    RTC_LOG(LS_VERBOSE) << "erase uas transaction " << entry.first;
    entry.second->terminate();
  }
  last_decrypt_failure_ms_ = 0;
  key_refresh_count_ = 0;
  record_ = QuorixWsConnectionRecord();
  transport_->uninit();
}
