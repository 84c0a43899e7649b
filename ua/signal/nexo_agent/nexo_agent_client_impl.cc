#include "ua/signal/nexo_agent/nexo_agent_client_impl.h"

#include <sys/socket.h>

#include "ua/signal/nexo_agent/nexo_agent_client_base.h"
#include "ua/signal/nexo_agent/nexo_agent_peer_check.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"

AgentClientImpl::AgentClientImpl(AgentModuleObserver* observer)
    : AgentModule(observer) {}

AgentClientImpl::~AgentClientImpl() {
  if (network_thread_ != nullptr) {
    network_thread_->Invoke<void>(RTC_FROM_HERE, [this] {
      if (socket_) {
        RTC_LOG(LS_INFO) << "close client base";
        DrainSendQueue(kDrainAll);
        socket_->Close();
        socket_.reset();
      }
    });
  }
  DestroyConnectAsyncSocket();
  DropSendQueue();
}

int AgentClientImpl::CreateConnectAsyncSocket() {
  if (network_thread_ != nullptr)
    return -1;
  if (!StartOwnNetworkThread()) {
    RTC_LOG(LS_ERROR) << "Failed to AgentClientImpl::CreateConnectAsyncSocket()!";
    return -2;
  }
  client_side_ = true;
  return network_thread_->Invoke<int>(RTC_FROM_HERE,
                                      [this] { return SyncInitConnectAsyncSocket(); });
}

int AgentClientImpl::SyncInitConnectAsyncSocket() {
  rtc::AsyncSocket* socket =
      network_thread_->socketserver()->CreateAsyncSocket(AF_INET, SOCK_STREAM);
  if (socket == nullptr)
    return -2;
  socket_.reset(new AgentClientBase(socket, this, nullptr, 0));
  network_thread_->PostDelayed(RTC_FROM_HERE, kAgentKeepaliveIntervalMs, this,
                               kAgentMsgKeepalive);
  last_receive_time_ = rtc::TimeMillis();
  RTC_LOG(LS_INFO) << "AgentClientImpl::CreateConnectAsyncSocket() succ!";
  return 0;
}

int AgentClientImpl::ConnectServer(const std::string& host, int port, pid_t peer_pid) {
  if (!socket_ || network_thread_ == nullptr)
    return -1;
  peer_pid_ = peer_pid;
  local_address_ = rtc::SocketAddress("127.0.0.1", 0);
  remote_address_ = rtc::SocketAddress(host, port);
  return network_thread_->Invoke<int>(RTC_FROM_HERE, [this] {
    rtc::AsyncSocket* socket = socket_->socket();
    if (socket->Bind(local_address_) != 0)
      return -1;
    socket->SetOption(rtc::Socket::OPT_SNDBUF, kAgentSocketBufferSize);
    socket->SetOption(rtc::Socket::OPT_RCVBUF, kAgentSocketBufferSize);
    if (socket->Connect(remote_address_) != 0 && !socket->IsBlocking())
      return -1;
    return 0;
  });
}

int AgentClientImpl::SendPacketBuffer(AgentPacketBuffer* buffer, int delay_ms) {
  buffer->header()->mark = mark();
  rtc::Thread* thread = network_thread_;
  if (thread == nullptr || thread->IsQuitting()) {
    pool_.FreeAgentPacketBuffer(buffer);
    return -1;
  }
  if (thread->IsCurrent() && may_send() && !backed_up()) {
    DrainSendQueue(kDrainAll);  // Whatever waited goes first.
    if (!backed_up())
      return SendNow(buffer);
  }
  {
    rtc::MutexLock lock(&send_queue_mutex_);
    send_queue_.push_back(buffer);
  }
  if (delay_ms < 1)
    thread->Post(RTC_FROM_HERE, this, kAgentMsgSend);
  else
    thread->PostDelayed(RTC_FROM_HERE, delay_ms, this, kAgentMsgSend);
  return 0;
}

bool AgentClientImpl::backed_up() const {
  return socket_ && socket_->out_buffered() > 0;
}

int AgentClientImpl::SendNow(AgentPacketBuffer* buffer) {
  int result = -1;
  if (socket_) {
    if (socket_->Send(buffer->packet(), buffer->header()->packet_size) >= 0) {
      result = 0;
      if (failed_sends_ > 1) {
        RTC_LOG(LS_WARNING) << failed_sends_ << " packets failed to send before this one";
      }
      failed_sends_ = 0;
    } else if (failed_sends_++ == 0) {
      // One line per burst of failures.
      RTC_LOG(LS_WARNING) << "Failed to send packet cmd:" << buffer->header()->cmd
                          << " error:" << socket_->socket()->GetError();
    }
  } else {
    RTC_LOG(LS_WARNING) << "Failed to send data client is null!";
  }
  pool_.FreeAgentPacketBuffer(buffer);
  return result;
}

void AgentClientImpl::DrainSendQueue(int max_packets) {
  if (!may_send())
    return;  // Held until the peer is known to be our service.
  for (int i = 0; max_packets == kDrainAll || i < max_packets; ++i) {
    // A peer that does not read backs the socket up: packets wait in the
    // queue (holding their pool buffers, so that senders are refused at
    // once) instead of being dropped one by one.
    if (backed_up())
      return;
    AgentPacketBuffer* buffer = nullptr;
    {
      rtc::MutexLock lock(&send_queue_mutex_);
      if (send_queue_.empty())
        return;
      buffer = send_queue_.front();
      send_queue_.pop_front();
    }
    SendNow(buffer);
  }
}

void AgentClientImpl::DropSendQueue() {
  rtc::MutexLock lock(&send_queue_mutex_);
  for (AgentPacketBuffer* buffer : send_queue_)
    pool_.FreeAgentPacketBuffer(buffer);
  send_queue_.clear();
}

int AgentClientImpl::Close() {
  RTC_LOG(LS_INFO) << "AgentClientImpl::Close()";
  if (network_thread_ == nullptr)
    return -1;
  network_thread_->Invoke<void>(RTC_FROM_HERE, [this] {
    if (socket_) {
      DrainSendQueue(kDrainAll);  // What was sent before Close goes out first.
      socket_->Close();
    }
  });
  return 0;
}

void AgentClientImpl::Release() {
  RTC_LOG(LS_INFO) << "AgentClientImpl::Release()";
  if (client_side_) {
    delete this;
    return;
  }
  RTC_LOG(LS_ERROR) << "AgentClientImpl::Release() Failed to release net_thread_ = null";
}

int AgentClientImpl::DestroyConnectAsyncSocket() {
  if (!client_side_)
    return -1;
  RTC_LOG(LS_INFO) << "AgentModule::DestroyConnectAsyncSocket() begin!";
  if (network_thread_ != nullptr) {
    network_thread_->Invoke<void>(RTC_FROM_HERE, [this] {
      if (socket_) {
        DrainSendQueue(kDrainAll);
        socket_->Close();
        socket_.reset();  // Its dispatcher leaves the server on its thread.
      }
    });
  }
  StopOwnNetworkThread();
  RTC_LOG(LS_INFO) << "AgentModule::DestroyConnectAsyncSocket() end!";
  return 0;
}

void AgentClientImpl::OnConnect() {
  RTC_LOG(LS_INFO) << "OnConnect";
  rtc::AsyncSocket* socket = socket_->socket();
  const rtc::SocketAddress local = socket->GetLocalAddress();
  const rtc::SocketAddress remote = socket->GetRemoteAddress();
  std::string reason;
  if (!IsConnectionPeerHeldBy({local.ip(), local.port()}, {remote.ip(), remote.port()},
                              peer_pid_, &reason)) {
    RTC_LOG(LS_ERROR) << "AgentClientImpl refused server " << remote.ToSensitiveString()
                      << ", expected pid " << peer_pid_ << ": " << reason;
    DropSendQueue();
    socket->Close();
    observer_->OnDisconnect();
    return;
  }
  peer_verified_ = true;
  last_receive_time_ = rtc::TimeMillis();
  // The first heartbeat goes at once, not on the next tick: a tick that a
  // loaded machine runs late left the service without a packet for seconds.
  SendKeepalive(last_receive_time_);
  DrainSendQueue(kDrainAll);
  observer_->OnConnectSucc();
  RTC_LOG(LS_INFO) << "AgentClientImpl::OnConnect";
}

void AgentClientImpl::OnPacket(const AGENT_HEADER& header, const uint8_t* payload,
                               uint32_t length) {
  last_receive_time_ = rtc::TimeMillis();
  heard_from_peer_ = true;
  observer_->OnProcessPacket(header, payload, length);
}

void AgentClientImpl::OnWritable() {
  DrainSendQueue(kMaxPacketsPerDrain);
  bool more;
  {
    rtc::MutexLock lock(&send_queue_mutex_);
    more = !send_queue_.empty();
  }
  if (more && network_thread_ != nullptr)
    network_thread_->Post(RTC_FROM_HERE, this, kAgentMsgSend);
}

void AgentClientImpl::OnDisconnect() {
  RTC_LOG(LS_INFO) << "OnDisconnect";
  observer_->OnDisconnect();
}

void AgentClientImpl::OnMessage(rtc::Message* message) {
  switch (message->message_id) {
    case kAgentMsgKeepalive:
      CheckKeepalive();
      break;
    case kAgentMsgSend:
      DrainSendQueue(kMaxPacketsPerDrain);
      break;
    default:
      break;
  }
}

void AgentClientImpl::CheckKeepalive() {
  // The next tick is due 800 ms from this one, whatever this one does.
  network_thread_->PostDelayed(RTC_FROM_HERE, kAgentKeepaliveIntervalMs, this,
                               kAgentMsgKeepalive);
  if (socket_) {
    const int64_t now = rtc::TimeMillis();
    if (!may_send() && now - last_receive_time_ < kAgentTimeoutMs)
      return;  // Nothing goes to a peer not checked yet.
    const uint64_t elapsed = static_cast<uint64_t>(now - last_receive_time_);
    const int64_t limit =
        client_side_ || heard_from_peer_ ? kAgentTimeoutMs : kAgentStartUpTimeoutMs;
    if (elapsed < static_cast<uint64_t>(limit)) {
      SendKeepalive(now);
    } else {
      RTC_LOG(LS_ERROR) << "client time out :" << elapsed << " address:"
                        << socket_->socket()->GetLocalAddress().ToSensitiveString();
      observer_->OnTimeOut();
      socket_->Close();
    }
  }
}

void AgentClientImpl::SendKeepalive(int64_t now) {
  AGENT_HEADER keepalive = {};
  keepalive.packet_size = kAgentHeaderSize;
  keepalive.mark = mark();
  keepalive.seq = pool_.NextSequence();
  keepalive.relativeTime = static_cast<uint64_t>(now);
  socket_->Send(&keepalive, sizeof(keepalive));
}

void AgentClientImpl::AttachSocket(AgentClientBase* socket, rtc::Thread* thread) {
  socket_.reset(socket);
  if (socket != nullptr)
    socket->set_owner(this);
  last_receive_time_ = rtc::TimeMillis();
  heard_from_peer_ = false;
  if (network_thread_ == nullptr) {
    network_thread_ = thread;
    network_thread_->PostDelayed(RTC_FROM_HERE, kAgentKeepaliveIntervalMs, this,
                                 kAgentMsgKeepalive);
  }
}

AgentClientBase* AgentClientImpl::DetachSocket() {
  DropSendQueue();
  if (socket_)
    socket_->Close();
  return socket_.release();
}
