/*
 * Carries packets over a TCP stream. The base class moves bytes between the wrapped socket and two
 * buffers, and the derived class adds and strips the length field. Incoming data goes from
 * OnReadEvent through ProcessInput to SignalReadPacket, with an incomplete packet kept for the
 * next event. Outgoing data is flushed at once, and what the stream refuses after a partial write
 * leaves in OnWriteEvent. A listening socket only accepts, wrapping each connection in a new
 * packet socket.
 */
#include "webrtc/rtc_base/asynctcpsocket.h"

#include <errno.h>
#include <string.h>

#include <algorithm>

#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"

namespace rtc {
namespace {

// The input buffer grows when less than this is free for a read.
constexpr size_t kMinimumRecvSize = 128;
constexpr int kListenBacklog = 5;
constexpr size_t kPacketLenSize = 2;
// The most a 16-bit length can state. With the length field a packet takes up to 65537 bytes,
// which fits into kMaxPacketSize.
constexpr size_t kMaxPayloadSize = 65535;

}  // namespace

AsyncTCPSocketBase::AsyncTCPSocketBase(AsyncSocket* socket,
                                       bool listen,
                                       size_t max_packet_size)
    : socket_(socket),
      listen_(listen),
      max_insize_(max_packet_size),
      max_outsize_(max_packet_size) {
  // A listening socket never reads data, so it gets no input buffer.
  if (!listen_)
    inbuf_.EnsureCapacity(kMinimumRecvSize);
  // The slots are connected before Listen, so that a connection arriving at once finds OnReadEvent
  // in place.
  socket_->SignalConnectEvent.connect(this,
                                      &AsyncTCPSocketBase::OnConnectEvent);
  socket_->SignalReadEvent.connect(this, &AsyncTCPSocketBase::OnReadEvent);
  socket_->SignalWriteEvent.connect(this, &AsyncTCPSocketBase::OnWriteEvent);
  socket_->SignalCloseEvent.connect(this, &AsyncTCPSocketBase::OnCloseEvent);
  if (listen_ && socket_->Listen(kListenBacklog) < 0) {
    RTC_LOG(LS_ERROR) << "Listen() failed with error " << socket_->GetError();
  }
}

// Deletes the wrapped socket through |socket_|; bytes still in the output buffer are discarded,
// not flushed.
AsyncTCPSocketBase::~AsyncTCPSocketBase() = default;

SocketAddress AsyncTCPSocketBase::GetLocalAddress() const {
  return socket_->GetLocalAddress();
}

SocketAddress AsyncTCPSocketBase::GetRemoteAddress() const {
  return socket_->GetRemoteAddress();
}

int AsyncTCPSocketBase::Close() { return socket_->Close(); }

AsyncPacketSocket::State AsyncTCPSocketBase::GetState() const {
  switch (socket_->GetState()) {
    case Socket::CS_CONNECTED:
      return STATE_CONNECTED;
    case Socket::CS_CONNECTING:
      // A wrapped socket that listens is also taken to be in CS_CONNECTING, so |listen_| decides
      // which of the two states is meant.
      return listen_ ? STATE_BOUND : STATE_CONNECTING;
    default:
      return STATE_CLOSED;
  }
}

int AsyncTCPSocketBase::GetOption(Socket::Option option, int* value) {
  return socket_->GetOption(option, value);
}

int AsyncTCPSocketBase::SetOption(Socket::Option option, int value) {
  return socket_->SetOption(option, value);
}

int AsyncTCPSocketBase::GetError() const { return socket_->GetError(); }

void AsyncTCPSocketBase::SetError(int error) { socket_->SetError(error); }

int AsyncTCPSocketBase::SendRaw(const void* data, size_t size) {
  // Checked before anything is appended, so a refused call leaves the buffer as it was.
  // AsyncTCPSocket::Send does not pass here; it keeps within the limit by its own size check and
  // by starting from an empty buffer.
  if (outbuf_.size() + size > max_outsize_) {
    socket_->SetError(EMSGSIZE);
    return -1;
  }
  AppendToOutBuffer(data, size);
  return FlushOutBuffer();
}

void AsyncTCPSocketBase::AppendToOutBuffer(const void* data, size_t size) {
  outbuf_.AppendData(static_cast<const uint8_t*>(data), size);
}

int AsyncTCPSocketBase::FlushOutBuffer() {
  const int result = socket_->Send(outbuf_.data(), outbuf_.size());
  // Nothing went out, so the buffer stays whole and the caller decides whether to keep or clear
  // it.
  if (result <= 0)
    return result;
  const size_t sent = static_cast<size_t>(result);
  if (sent > outbuf_.size())
    return -1;
  const size_t rest = outbuf_.size() - sent;
  // Moves the unsent tail to the front; source and target may overlap, which rules out memcpy.
  memmove(outbuf_.data(), outbuf_.data() + sent, rest);
  outbuf_.SetSize(rest);
  return result;
}

void AsyncTCPSocketBase::OnConnectEvent(AsyncSocket* /*socket*/) {
  SignalConnect(this);
}

void AsyncTCPSocketBase::OnReadEvent(AsyncSocket* socket) {
  if (listen_) {
    AsyncSocket* new_socket = socket->Accept(nullptr);
    if (new_socket == nullptr) {
      RTC_LOG(LS_ERROR) << "TCP accept failed with error "
                        << socket_->GetError();
      return;
    }
    // Must come before the emission below: the handler wraps the socket and connects its read
    // slot, without which the event would reach nobody.
    HandleIncomingConnection(new_socket);
    // Bytes that came with the connection raise no event of their own.
    new_socket->SignalReadEvent(new_socket);
    return;
  }

  // Read until the socket has no more, so that one event can deliver many
  // packets.
  size_t total_received = 0;
  while (true) {
    size_t free_size = inbuf_.capacity() - inbuf_.size();
    // Doubles the capacity up to the limit. With a capacity of 128 and 100 bytes held, only 28 are
    // free, so it grows to 256 and leaves 156 for the read.
    if (free_size < kMinimumRecvSize && inbuf_.capacity() < max_insize_) {
      inbuf_.EnsureCapacity(std::min(max_insize_, inbuf_.capacity() * 2));
      free_size = inbuf_.capacity() - inbuf_.size();
    }
    const int received =
        socket_->Recv(inbuf_.data() + inbuf_.size(), free_size, nullptr);
    if (received < 0) {
      if (!socket_->IsBlocking()) {
        RTC_LOG(LS_ERROR) << "Recv() returned error: " << socket_->GetError();
      }
      // Leaves only the loop: bytes from earlier rounds are still processed below.
      break;
    }
    total_received += static_cast<size_t>(received);
    inbuf_.SetSize(inbuf_.size() + static_cast<size_t>(received));
    // A read that did not fill the free space has emptied the socket; one that filled it exactly
    // may have left more behind.
    if (received == 0 || static_cast<size_t>(received) < free_size)
      break;
  }
  if (total_received == 0)
    return;

  size_t size = inbuf_.size();
  // |size| goes in as the bytes held and comes back as the bytes not consumed, which become the
  // start of the next read.
  ProcessInput(inbuf_.data<char>(), &size);
  if (size > inbuf_.size()) {
    RTC_LOG(LS_ERROR) << "input buffer overflow";
    inbuf_.Clear();
  } else {
    inbuf_.SetSize(size);
  }
}

void AsyncTCPSocketBase::OnWriteEvent(AsyncSocket* /*socket*/) {
  if (!OutBufferIsEmpty())
    FlushOutBuffer();
  // Waits for the buffer to be empty, because AsyncTCPSocket::Send drops packets as long as it is
  // not.
  if (OutBufferIsEmpty())
    SignalReadyToSend(this);
}

void AsyncTCPSocketBase::OnCloseEvent(AsyncSocket* /*socket*/, int error) {
  SignalClose(this, error);
}

AsyncTCPSocket::AsyncTCPSocket(AsyncSocket* socket, bool listen)
    : AsyncTCPSocketBase(socket, listen, kMaxPacketSize) {}

int AsyncTCPSocket::Send(const void* data,
                         size_t size,
                         const PacketOptions& options) {
  // A larger size would be cut to 16 bits: 65536 would go out as length 0, and the receiver would
  // take the payload for further packets.
  if (size > kMaxPayloadSize) {
    SetError(EMSGSIZE);
    return -1;
  }
  // The rest of the previous packet still waits for the stream.
  if (!OutBufferIsEmpty())
    return static_cast<int>(size);

  // High byte first: a payload of 1000 bytes gets the length bytes 3 and 232.
  const uint8_t length[kPacketLenSize] = {static_cast<uint8_t>(size >> 8),
                                          static_cast<uint8_t>(size & 0xff)};
  AppendToOutBuffer(length, sizeof(length));
  AppendToOutBuffer(data, size);

  const int result = FlushOutBuffer();
  if (result <= 0) {
    // No byte of the frame has left, so it can be dropped whole without harming the framing. After
    // a partial write the rest has to stay, since the receiver already counts on it.
    ClearOutBuffer();
    return result;
  }
  SignalSentPacket(this, SentPacket(options.packet_id, TimeMillis()));
  // What did not go out leaves on the next write event.
  return static_cast<int>(size);
}

int AsyncTCPSocket::SendTo(const void* data,
                           size_t size,
                           const SocketAddress& address,
                           const PacketOptions& options) {
  if (address == GetRemoteAddress())
    return Send(data, size, options);
  SetError(ENOTCONN);
  return -1;
}

void AsyncTCPSocket::ProcessInput(char* data, size_t* len) {
  // Read once before any handler runs, so that all packets of this call carry the same address.
  const SocketAddress remote_address(GetRemoteAddress());
  while (*len >= kPacketLenSize) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data);
    const size_t packet_size = (static_cast<size_t>(bytes[0]) << 8) | bytes[1];
    // The packet is not complete yet; its length field stays in front and is read again next time.
    // For example, 10 bytes starting with 0, 3 hold a packet of 3 and leave 5. If those start with
    // 0, 4, the packet needs 6, so |*len| stays at 5.
    if (*len < kPacketLenSize + packet_size)
      return;
    SignalReadPacket(this, data + kPacketLenSize, packet_size, remote_address,
                     PacketTime(TimeMicros(), 0));
    *len -= kPacketLenSize + packet_size;
    // Comes after the emission, because the move overwrites the payload that the handlers were
    // given.
    if (*len > 0)
      memmove(data, data + kPacketLenSize + packet_size, *len);
  }
}

void AsyncTCPSocket::HandleIncomingConnection(AsyncSocket* socket) {
  // Not listening, so the new socket reads data; its constructor has connected the slots by the
  // time OnReadEvent raises the first read event.
  SignalNewConnection(this, new AsyncTCPSocket(socket, false));
}

}  // namespace rtc
