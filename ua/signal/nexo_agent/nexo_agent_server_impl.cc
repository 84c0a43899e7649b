#include "ua/signal/nexo_agent/nexo_agent_server_impl.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

#include "ua/nexo_shm/nexo_ipc_port_shm.h"
#include "ua/signal/nexo_agent/nexo_agent_client_base.h"
#include "ua/signal/nexo_agent/nexo_agent_client_impl.h"
#include "ua/signal/nexo_agent/nexo_agent_server_base.h"
#include "webrtc/rtc_base/logging.h"

AgentServerImpl::AgentServerImpl(int port, AgentModuleObserver* observer,
                                 pid_t allowed_peer_pid)
    : AgentModule(observer), port_(port), allowed_peer_pid_(allowed_peer_pid) {}

AgentServerImpl::~AgentServerImpl() {
  DestroyListenAsyncSocket();
  StopOwnNetworkThread();
}

int AgentServerImpl::CreateListenAsyncSocket() {
  if (network_thread_ != nullptr)
    return -1;
  if (!StartOwnNetworkThread()) {
    RTC_LOG(LS_ERROR) << "Failed to AgentServerImpl::CreateListenAsyncSocket()!";
    return -2;
  }
  return network_thread_->Invoke<int>(RTC_FROM_HERE,
                                      [this] { return SyncCreateListenSocket(); });
}

int AgentServerImpl::SyncCreateListenSocket() {
  std::unique_ptr<rtc::AsyncSocket> socket(
      network_thread_->socketserver()->CreateAsyncSocket(AF_INET, SOCK_STREAM));
  if (!socket) {
    RTC_LOG(LS_ERROR) << "Failed to AgentServerImpl create listen socket!";
    return -3;
  }
  const int start_port = port_;
  int port = start_port;
  while (socket->Bind(rtc::SocketAddress("127.0.0.1", port)) != 0) {
    port += kPortStep;
    if (port > 65535 || port <= 0) {
      RTC_LOG(LS_ERROR) << "Failed to AgentServerImpl bind a port from " << start_port;
      return -3;
    }
  }
  port_ = socket->GetLocalAddress().port();
  listener_.reset(new AgentServerBase(socket.release(), this, allowed_peer_pid_));
  if (listener_->Listen() != 0) {
    RTC_LOG(LS_ERROR) << "Failed to AgentServerBase::Listen!";
    listener_.reset();
    return -3;
  }
  // Published only once connections can come in.
  if (WritePortShm(getpid(), port_) != 0)
    RTC_LOG(LS_ERROR) << "Failed to publish port " << port_;
  std::printf("setPort: %d \n", port_);
  std::fflush(stdout);
  RTC_LOG(LS_INFO) << "AgentServerImpl::CreateListenAsyncSocket() succ!";
  return 0;
}

int AgentServerImpl::DestroyListenAsyncSocket() {
  if (network_thread_ == nullptr)
    return -1;
  RTC_LOG(LS_INFO) << "AgentModule::DestroyConnectAsyncSocket() begin!";
  network_thread_->Invoke<void>(RTC_FROM_HERE, [this] {
    RTC_LOG(LS_INFO) << "delete client base";
    session_.reset();
    RTC_LOG(LS_INFO) << "delete server base";
    if (listener_) {
      listener_->Close();
      listener_.reset();
    }
  });
  RTC_LOG(LS_INFO) << "AgentModule::DestroyConnectAsyncSocket() end!";
  return 0;
}

bool AgentServerImpl::has_live_session() const { return session_ && session_->has_socket(); }

void AgentServerImpl::OnClientConnect(AgentClientBase* socket) {
  const rtc::SocketAddress local = socket->socket()->GetLocalAddress();
  if (!session_)
    session_.reset(new AgentClientImpl(observer_));
  session_->AttachSocket(socket, network_thread_);
  observer_->OnClientConnect(session_.get());
  RTC_LOG(LS_INFO) << "AgentServerImpl::OnClientConnect ACCEPT address:"
                   << local.ToSensitiveString();
}

void AgentServerImpl::OnClientDisConnect(AgentClientBase* socket) {
  if (!session_ || session_->socket() != socket) {
    RTC_LOG(LS_INFO) << "AgentServerImpl::OnClientDisConnect address:"
                     << socket->socket()->GetLocalAddress().ToSensitiveString()
                     << " sid:" << socket->sid();
    return;
  }
  session_->OnDisconnect();
  // The wrapper is inside its own close signal: it goes on the next turn.
  network_thread_->Dispose(session_->DetachSocket());
}
