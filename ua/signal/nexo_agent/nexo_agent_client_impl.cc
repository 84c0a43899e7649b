#include "ua/signal/nexo_agent/nexo_agent_client_impl.h"

#include <sys/socket.h>

#include <algorithm>
#include <string>
#include <utility>

#include "ua/signal/nexo_agent/nexo_agent_client_base.h"
#include "ua/signal/nexo_agent/nexo_agent_commands.h"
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
  last_tick_time_ = rtc::TimeMillis();
  RestartSilence();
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
  if (!Enqueue(buffer)) {
    pool_.FreeAgentPacketBuffer(buffer);
    return -1;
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

bool AgentClientImpl::Enqueue(AgentPacketBuffer* buffer) {
  const uint32_t size = buffer->header()->packet_size;
  const uint16_t cmd = buffer->header()->cmd;
  // The library's push commands are never dropped: each stands for a slot of
  // a frame queue (which bounds them), and the service takes one slot each.
  const bool media = cmd == AGENT_MEDIA_AUDIO_FRAME || cmd == AGENT_MEDIA_DATA_FRAME;
  size_t queued;
  {
    rtc::MutexLock lock(&send_queue_mutex_);
    if (!media || queued_bytes_ + size <= kMaxQueuedMediaBytes) {
      send_queue_.push_back(buffer);
      queued_bytes_ += size;
      return true;
    }
    if (dropped_media_++ > 0)
      return false;
    queued = queued_bytes_;
  }
  // One line per stall; the count follows once the queue has emptied.
  RTC_LOG(LS_WARNING) << "The peer does not read: media packets are dropped while "
                      << queued << " bytes wait";
  return false;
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
    uint64_t dropped = 0;
    {
      rtc::MutexLock lock(&send_queue_mutex_);
      if (send_queue_.empty())
        return;
      buffer = send_queue_.front();
      send_queue_.pop_front();
      queued_bytes_ -= buffer->header()->packet_size;
      if (send_queue_.empty())
        std::swap(dropped, dropped_media_);
    }
    LogDroppedMedia(dropped);
    SendNow(buffer);
  }
}

void AgentClientImpl::DropSendQueue() {
  uint64_t dropped = 0;
  {
    rtc::MutexLock lock(&send_queue_mutex_);
    for (AgentPacketBuffer* buffer : send_queue_)
      pool_.FreeAgentPacketBuffer(buffer);
    send_queue_.clear();
    queued_bytes_ = 0;
    std::swap(dropped, dropped_media_);
  }
  LogDroppedMedia(dropped);
}

void AgentClientImpl::LogDroppedMedia(uint64_t dropped) {
  if (dropped > 0) {
    RTC_LOG(LS_WARNING) << dropped
                        << " media packets were dropped while the peer did not read";
  }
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
  RestartSilence();
  // The first heartbeat goes at once, not on the next tick: a tick that a
  // loaded machine runs late left the service without a packet for seconds.
  SendKeepalive(last_receive_time_);
  DrainSendQueue(kDrainAll);
  observer_->OnConnectSucc();
  RTC_LOG(LS_INFO) << "AgentClientImpl::OnConnect";
}

// A 4K frame is 12 MB; on a loaded machine it can take longer than the
// time-out to arrive whole, while the keepalives wait behind it. Counting
// only whole packets ended such live connections as silent.
void AgentClientImpl::OnBytesReceived() {
  RestartSilence();
}

void AgentClientImpl::OnPacket(const AGENT_HEADER& header, const uint8_t* payload,
                               uint32_t length) {
  RestartSilence();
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

void AgentClientImpl::RestartSilence() {
  last_receive_time_ = rtc::TimeMillis();
  held_up_ms_ = 0;
}

void AgentClientImpl::CheckKeepalive() {
  // The next tick is due 800 ms from this one, whatever this one does.
  network_thread_->PostDelayed(RTC_FROM_HERE, kAgentKeepaliveIntervalMs, this,
                               kAgentMsgKeepalive);
  // A tick that comes more than a tick late was held up with this process
  // (starved, or the machine stalled), and the peer's packets may have been
  // held up alike: that time is not the peer's silence. Judged on it, a stall
  // of a few seconds ended both sides of a live connection at once. Up to a
  // tick of lateness is the scheduler's, as before.
  const int64_t tick = rtc::TimeMillis();
  if (last_tick_time_ >= 0)
    held_up_ms_ += std::max<int64_t>(0, tick - last_tick_time_ - 2 * kAgentKeepaliveIntervalMs);
  last_tick_time_ = tick;
  if (socket_) {
    // A thread that ran late meets this tick before the read event of bytes
    // that came meanwhile: they are taken in before silence is judged.
    if (may_send() && rtc::TimeMillis() - last_receive_time_ >= kAgentTimeoutMs &&
        socket_->socket()->GetState() == rtc::Socket::CS_CONNECTED) {
      socket_->ReadAvailable();
    }
    if (!socket_)
      return;
    const int64_t now = rtc::TimeMillis();
    const int64_t silence = now - last_receive_time_ - held_up_ms_;
    if (!may_send() && silence < kAgentTimeoutMs)
      return;  // Nothing goes to a peer not checked yet.
    const uint64_t elapsed = static_cast<uint64_t>(now - last_receive_time_);
    const int64_t limit =
        client_side_ || heard_from_peer_ ? kAgentTimeoutMs : kAgentStartUpTimeoutMs;
    if (silence < limit) {
      SendKeepalive(now);
    } else {
      RTC_LOG(LS_ERROR) << "client time out :" << elapsed << " address:"
                        << socket_->socket()->GetLocalAddress().ToSensitiveString()
                        << (held_up_ms_ > 0 ? " (" + std::to_string(held_up_ms_) +
                                                   " ms of it this side held up)"
                                            : std::string());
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
  RestartSilence();
  heard_from_peer_ = false;
  if (network_thread_ == nullptr) {
    network_thread_ = thread;
    network_thread_->PostDelayed(RTC_FROM_HERE, kAgentKeepaliveIntervalMs, this,
                                 kAgentMsgKeepalive);
    last_tick_time_ = rtc::TimeMillis();
  }
}

AgentClientBase* AgentClientImpl::DetachSocket() {
  DropSendQueue();
  if (socket_)
    socket_->Close();
  return socket_.release();
}
