#include "ua/signal/nexo_agent/nexo_agent_server_base.h"

#include <string>

#include "ua/signal/nexo_agent/nexo_agent_client_base.h"
#include "ua/signal/nexo_agent/nexo_agent_module.h"
#include "ua/signal/nexo_agent/nexo_agent_peer_check.h"
#include "webrtc/rtc_base/logging.h"

AgentServerBase::AgentServerBase(rtc::AsyncSocket* socket, AgentListenerOwner* owner,
                                 pid_t allowed_peer_pid)
    : socket_(socket), owner_(owner), allowed_peer_pid_(allowed_peer_pid) {
  socket_->SignalReadEvent.connect(this, &AgentServerBase::OnAcceptEvent);
  socket_->SignalConnectEvent.connect(this, &AgentServerBase::OnConnectEvent);
}

AgentServerBase::~AgentServerBase() = default;

int AgentServerBase::Listen() {
  socket_->SetOption(rtc::Socket::OPT_SNDBUF, kAgentSocketBufferSize);
  socket_->SetOption(rtc::Socket::OPT_RCVBUF, kAgentSocketBufferSize);
  return socket_->Listen(kListenBacklog);
}

void AgentServerBase::OnConnectEvent(rtc::AsyncSocket*) {
  RTC_LOG(LS_INFO) << "AgentServerBase::OnConnectEvent ";
}

void AgentServerBase::OnAcceptEvent(rtc::AsyncSocket*) {
  rtc::SocketAddress peer_address;
  std::unique_ptr<rtc::AsyncSocket> accepted(socket_->Accept(&peer_address));
  if (!accepted)
    return;
  const rtc::SocketAddress local = accepted->GetLocalAddress();
  const rtc::SocketAddress remote = accepted->GetRemoteAddress();
  std::string reason;
  if (!IsConnectionPeerHeldBy({local.ip(), local.port()}, {remote.ip(), remote.port()},
                              allowed_peer_pid_, &reason)) {
    RTC_LOG(LS_ERROR) << "AgentServerBase refused connection from "
                      << remote.ToSensitiveString() << ": " << reason;
    accepted->Close();
    return;
  }
  // One engine, one session: a second connection, even from the allowed
  // process, must not take the live session over.
  if (owner_->has_live_session()) {
    RTC_LOG(LS_ERROR) << "AgentServerBase refused connection from "
                      << remote.ToSensitiveString() << ": a session is live";
    accepted->Close();
    return;
  }
  if (next_sid_ == 0)
    next_sid_ = 1;
  const uint32_t sid = next_sid_++;
  AgentClientBase* client =
      new AgentClientBase(accepted.release(), nullptr, this, sid);
  clients_[sid] = client;
  ++open_count_;
  owner_->OnClientConnect(client);
  // Bytes that came before the wrapper existed are read now.
  client->socket()->SignalReadEvent(client->socket());
}

void AgentServerBase::OnClientClose(AgentClientBase* client) {
  --open_count_;
  clients_.erase(client->sid());
  owner_->OnClientDisConnect(client);
}

void AgentServerBase::Forget(AgentClientBase* client) {
  if (clients_.erase(client->sid()) > 0)
    --open_count_;
}
