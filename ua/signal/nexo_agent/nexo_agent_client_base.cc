#include "ua/signal/nexo_agent/nexo_agent_client_base.h"

#include <errno.h>

#include <algorithm>

#include "ua/signal/nexo_agent/nexo_agent_server_base.h"
#include "webrtc/rtc_base/logging.h"

AgentClientBase::AgentClientBase(rtc::AsyncSocket* socket, AgentSocketOwner* owner,
                                 AgentServerBase* server, uint32_t sid)
    : socket_(socket), owner_(owner), server_(server), sid_(sid) {
  socket_->SignalConnectEvent.connect(this, &AgentClientBase::OnConnectEvent);
  socket_->SignalReadEvent.connect(this, &AgentClientBase::OnReadEvent);
  socket_->SignalWriteEvent.connect(this, &AgentClientBase::OnWriteEvent);
  socket_->SignalCloseEvent.connect(this, &AgentClientBase::OnCloseEvent);
}

AgentClientBase::~AgentClientBase() = default;

int AgentClientBase::Close() {
  return socket_->Close();
}

int AgentClientBase::Send(const void* bytes, size_t n) {
  const uint8_t* data = static_cast<const uint8_t*>(bytes);
  if (out_buffered() == 0) {
    int sent = socket_->Send(data, n);
    if (sent < 0) {
      if (!socket_->IsBlocking())
        return sent;
      sent = 0;  // Would block: keep the whole packet for the write event.
    }
    out_.insert(out_.end(), data + sent, data + n);
    return static_cast<int>(n);
  }
  if (out_buffered() + n > kAgentMaxPacketSize) {
    socket_->SetError(EMSGSIZE);
    return -1;
  }
  // The sent front is dropped only once it is at least half the buffer:
  // behind the unsent rest of a large frame, each small append (a keepalive)
  // then costs its own bytes instead of a move of the whole rest.
  if (out_sent_ >= out_buffered()) {
    out_.erase(out_.begin(), out_.begin() + out_sent_);
    out_sent_ = 0;
  }
  if (out_.capacity() < out_.size() + n)
    out_.reserve(std::max(out_.capacity() * 3 / 2, out_.size() + n));
  out_.insert(out_.end(), data, data + n);
  FlushOutBuffer();
  return static_cast<int>(n);
}

void AgentClientBase::FlushOutBuffer() {
  if (out_buffered() == 0)
    return;
  const int sent = socket_->Send(out_.data() + out_sent_, out_buffered());
  if (sent > 0)
    out_sent_ += static_cast<size_t>(sent);
  if (out_buffered() == 0) {
    out_.clear();
    out_sent_ = 0;
  }
}

void AgentClientBase::OnConnectEvent(rtc::AsyncSocket*) {
  if (owner_ != nullptr)
    owner_->OnConnect();
  RTC_LOG(LS_INFO) << "on connect event from async socket";
}

void AgentClientBase::OnWriteEvent(rtc::AsyncSocket*) {
  FlushOutBuffer();
  if (out_buffered() == 0 && owner_ != nullptr)
    owner_->OnWritable();
}

void AgentClientBase::OnReadEvent(rtc::AsyncSocket*) {
  ReadAvailable();
}

void AgentClientBase::ReadAvailable() {
  const AgentPacketReader::PacketSink deliver =
      [this](const AGENT_HEADER& header, const uint8_t* payload, uint32_t length) {
        if (owner_ != nullptr)
          owner_->OnPacket(header, payload, length);
      };
  // Whole packets are cut after every read, so the buffer always has room
  // for the rest of the packet it holds: every valid packet gets through.
  for (;;) {
    uint8_t* position = in_.WritePosition();
    const size_t free = in_.FreeSpace();
    const int received = socket_->Recv(position, free, nullptr);
    if (received < 0) {
      const int error = socket_->GetError();
      if (error != EWOULDBLOCK && error != EINPROGRESS)
        RTC_LOG(LS_ERROR) << "Recv() returned error: " << error;
      return;
    }
    if (received == 0)
      return;
    in_.Commit(static_cast<size_t>(received));
    if (owner_ != nullptr)
      owner_->OnBytesReceived();
    if (!in_.CutPackets(deliver)) {
      // Closed for a packet that breaks the stream: the socket tells no one
      // of a close it made itself, so the end is told here as a lost
      // connection. The module's callers refuse their requests at once
      // instead of dropping them until the keepalive times out.
      socket_->Close();
      EndConnection();
      return;
    }
    if (static_cast<size_t>(received) < free)
      return;
  }
}

void AgentClientBase::OnCloseEvent(rtc::AsyncSocket*, int error) {
  RTC_LOG(LS_ERROR) << "AgentClientBase::OnCloseEvent error:" << error;
  EndConnection();
}

void AgentClientBase::EndConnection() {
  if (owner_ != nullptr)
    owner_->OnDisconnect();
  in_.Clear();
  out_.clear();
  out_sent_ = 0;
  if (server_ != nullptr)
    server_->OnClientClose(this);
}
