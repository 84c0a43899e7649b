#include "webrtc/rtc_base/asyncudpsocket.h"

#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"

namespace rtc {

AsyncUDPSocket::AsyncUDPSocket(AsyncSocket* socket)
    : socket_(socket), buffer_(new char[kBufferSize]), size_(kBufferSize) {
  socket_->SignalReadEvent.connect(this, &AsyncUDPSocket::OnReadEvent);
  socket_->SignalWriteEvent.connect(this, &AsyncUDPSocket::OnWriteEvent);
}

AsyncUDPSocket::~AsyncUDPSocket() = default;

SocketAddress AsyncUDPSocket::GetLocalAddress() const {
  return socket_->GetLocalAddress();
}

SocketAddress AsyncUDPSocket::GetRemoteAddress() const {
  return socket_->GetRemoteAddress();
}

int AsyncUDPSocket::Send(const void* data,
                         size_t size,
                         const PacketOptions& options) {
  const SentPacket sent_packet(options.packet_id, TimeMillis());
  const int result = socket_->Send(data, size);
  SignalSentPacket(this, sent_packet);
  return result;
}

int AsyncUDPSocket::SendTo(const void* data,
                           size_t size,
                           const SocketAddress& address,
                           const PacketOptions& options) {
  const SentPacket sent_packet(options.packet_id, TimeMillis());
  const int result = socket_->SendTo(data, size, address);
  SignalSentPacket(this, sent_packet);
  return result;
}

int AsyncUDPSocket::Close() { return socket_->Close(); }

AsyncPacketSocket::State AsyncUDPSocket::GetState() const {
  return STATE_BOUND;
}

int AsyncUDPSocket::GetOption(Socket::Option option, int* value) {
  return socket_->GetOption(option, value);
}

int AsyncUDPSocket::SetOption(Socket::Option option, int value) {
  return socket_->SetOption(option, value);
}

int AsyncUDPSocket::GetError() const { return socket_->GetError(); }

void AsyncUDPSocket::SetError(int error) { socket_->SetError(error); }

void AsyncUDPSocket::OnReadEvent(AsyncSocket* socket) {
  SocketAddress remote_address;
  int64_t timestamp = -1;
  const int length =
      socket->RecvFrom(buffer_.get(), size_, &remote_address, &timestamp);
  if (length < 0) {
    // An ICMP error queued on the socket, for one.
    RTC_LOG(LS_INFO) << "AsyncUDPSocket["
                     << socket->GetLocalAddress().ToSensitiveString() << "] "
                     << "receive failed with error " << socket->GetError();
    return;
  }
  SignalReadPacket(this, buffer_.get(), static_cast<size_t>(length),
                   remote_address,
                   PacketTime(timestamp == -1 ? TimeMicros() : timestamp, 0));
}

void AsyncUDPSocket::OnWriteEvent(AsyncSocket* /*socket*/) {
  SignalReadyToSend(this);
}

}  // namespace rtc
