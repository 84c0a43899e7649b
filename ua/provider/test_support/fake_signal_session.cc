#include "ua/provider/test_support/fake_signal_session.h"

#include <atomic>
#include <chrono>

namespace {

std::atomic<FakeSignalSession*> g_last_session{nullptr};

std::string Bool(bool value) {
  return value ? "1" : "0";
}

}  // namespace

FakeSignalSession::FakeSignalSession(QuorixSignalSessionListener* listener)
    : listener_(listener), thread_(rtc::Thread::Create()) {
  thread_->SetName("FakeSessionThread", nullptr);
  thread_->Start();
  g_last_session = this;
}

FakeSignalSession::~FakeSignalSession() {
  thread_->Stop();
  FakeSignalSession* self = this;
  g_last_session.compare_exchange_strong(self, nullptr);
}

void FakeSignalSession::Answer(
    std::function<void(QuorixSignalSessionListener*)> callback) {
  thread_->Invoke<void>(RTC_FROM_HERE, [this, &callback] { callback(listener_); });
}

void FakeSignalSession::AnswerContinuously(
    std::function<void(QuorixSignalSessionListener*, int)> callback) {
  AnswerAgain(std::make_shared<
                  std::function<void(QuorixSignalSessionListener*, int)>>(
                  std::move(callback)),
              0);
}

void FakeSignalSession::AnswerAgain(
    std::shared_ptr<std::function<void(QuorixSignalSessionListener*, int)>>
        callback,
    int n) {
  // Dropped unrun once the thread stops with the session.
  thread_->PostTask(RTC_FROM_HERE, [this, callback, n] {
    (*callback)(listener_, n);
    AnswerAgain(callback, n + 1);
  });
}

std::vector<SessionCall> FakeSignalSession::calls() const {
  return calls_.All();
}

std::vector<std::string> FakeSignalSession::acks() const {
  return acks_.Lines();
}

bool FakeSignalSession::WaitForCall(const std::string& op,
                                    SessionCall* call,
                                    size_t skip) {
  return calls_.WaitForMatch([&](const SessionCall& c) { return c.op == op; },
                             skip, call, std::chrono::seconds(5));
}

bool FakeSignalSession::LastCall(const std::string& op,
                                 SessionCall* call) const {
  const std::vector<SessionCall> calls = calls_.All();
  for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
    if (it->op == op) {
      if (call)
        *call = *it;
      return true;
    }
  }
  return false;
}

size_t FakeSignalSession::CountCalls(const std::string& op) const {
  return calls_.CountIf([&](const SessionCall& c) { return c.op == op; });
}

void FakeSignalSession::Record(SessionCall call) {
  calls_.Add(std::move(call));
}

void FakeSignalSession::gslbAuth(const AuthInfo& auth,
                                 const std::string& invoke_id) {
  SessionCall call{"gslbAuth", {}, {}, {}, auth, invoke_id};
  Record(call);
}

void FakeSignalSession::stsUpdate(const AuthInfo& auth,
                                  const std::string& invoke_id,
                                  const QuorixStsFlags& flags) {
  Record({"stsUpdate",
          {Bool(flags.veskToken), Bool(flags.brixToken)},
          {},
          {},
          auth,
          invoke_id});
}

void FakeSignalSession::join(const QuorixJoinConfig& config,
                             const std::string& invoke_id) {
  Record({"join",
          {config.displayName, Bool(config.downlinkSimulcastCamera),
           std::to_string(config.channelProfile),
           std::to_string(config.clientRole)},
          {},
          {},
          {},
          invoke_id});
}

void FakeSignalSession::joinDirect(const JoinDirectInfo& info,
                                   const std::string& invoke_id) {
  Record({"joinDirect", {info.room, info.userid}, {}, {}, {}, invoke_id});
}

void FakeSignalSession::publish(const std::string& sdp,
                                const std::vector<PublishStreamInfo>& streams,
                                const std::string& local_pub_call_id,
                                const std::string& invoke_id) {
  Record({"publish", {sdp, local_pub_call_id}, streams, {}, {}, invoke_id});
}

void FakeSignalSession::republish(const std::vector<PublishStreamInfo>& streams,
                                  const std::string& invoke_id) {
  Record({"republish", {}, streams, {}, {}, invoke_id});
}

void FakeSignalSession::unpublish(const std::string& invoke_id) {
  Record({"unpublish", {}, {}, {}, {}, invoke_id});
}

void FakeSignalSession::subscribe(
    const std::vector<SubscribeStreamInfo>& streams,
    const std::string& local_sub_call_id,
    const std::string& remote_pub_call_id,
    const std::string& invoke_id) {
  Record({"subscribe",
          {local_sub_call_id, remote_pub_call_id},
          {},
          streams,
          {},
          invoke_id});
}

void FakeSignalSession::resubscribe(
    const std::vector<SubscribeStreamInfo>& streams,
    const std::string& local_sub_call_id,
    const std::string& invoke_id) {
  Record({"resubscribe", {local_sub_call_id}, {}, streams, {}, invoke_id});
}

void FakeSignalSession::unsubscribe(const std::string& local_sub_call_id,
                                    const std::string& invoke_id) {
  Record({"unsubscribe", {local_sub_call_id}, {}, {}, {}, invoke_id});
}

void FakeSignalSession::answer(const std::string& sdp,
                               const std::string& local_sub_call_id,
                               const std::string& remote_pub_call_id,
                               const std::string& invoke_id) {
  Record({"answer",
          {sdp, local_sub_call_id, remote_pub_call_id},
          {},
          {},
          {},
          invoke_id});
}

void FakeSignalSession::leave(const std::string& invoke_id) {
  Record({"leave", {}, {}, {}, {}, invoke_id});
}

void FakeSignalSession::updatestatus(const QuorixUserStatus& status,
                                     const std::string& invoke_id) {
  Record({"updatestatus", {status.status, status.userid}, {}, {}, {},
          invoke_id});
}

void FakeSignalSession::updaterole(int32_t client_role,
                                   const std::string& invoke_id) {
  Record({"updaterole", {std::to_string(client_role)}, {}, {}, {}, invoke_id});
}

void FakeSignalSession::uplinkChannelMessage(const std::string& content_type,
                                             const std::string& content,
                                             const std::string& invoke_id) {
  Record({"uplinkChannelMessage", {content_type, content}, {}, {}, {},
          invoke_id});
}

void FakeSignalSession::trickle(bool completed,
                                const std::string& candidate,
                                const std::string& call_id,
                                const std::string& remote_pub_call_id,
                                const std::string& invoke_id) {
  Record({"trickle",
          {Bool(completed), candidate, call_id, remote_pub_call_id},
          {},
          {},
          {},
          invoke_id});
}

void FakeSignalSession::ack(const std::string& tid) {
  acks_.Add(tid);
}

void FakeSignalSession::messageRespond(const std::string& tid,
                                       const std::string& content_type,
                                       const std::string& content) {
  Record({"messageRespond", {tid, content_type, content}, {}, {}, {}, ""});
}

QuorixConnectInfo FakeSignalSession::GetConnectInfo() {
  QuorixConnectInfo info;
  info.tid = "connect-tid";
  info.totalMs = 42;
  return info;
}

ScopedFakeSignalSessions::ScopedFakeSignalSessions() {
  auto creator = [](QuorixSignalSessionListener* listener,
                    const QuorixSignalConfig&, const QuorixClientTexts&) {
    return std::unique_ptr<QuorixSignalSession>(new FakeSignalSession(listener));
  };
  previous_http_ = SetQuorixSessionCreator(QuorixSessionKind::kHttp, creator);
  previous_ws_ = SetQuorixSessionCreator(QuorixSessionKind::kWebSocket, creator);
}

ScopedFakeSignalSessions::~ScopedFakeSignalSessions() {
  SetQuorixSessionCreator(QuorixSessionKind::kHttp, previous_http_);
  SetQuorixSessionCreator(QuorixSessionKind::kWebSocket, previous_ws_);
}

FakeSignalSession* ScopedFakeSignalSessions::last() const {
  return g_last_session.load();
}
