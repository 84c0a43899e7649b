#include "webrtc/p2p/base/asyncstuntcpsocket.h"

#include <errno.h>
#include <string.h>

#include "webrtc/p2p/base/stun.h"
#include "webrtc/rtc_base/timeutils.h"

namespace cricket {
namespace {

constexpr size_t kHeaderPeekSize = 4;
constexpr size_t kChannelDataHeaderSize = 4;

}  // namespace

AsyncStunTCPSocket::AsyncStunTCPSocket(rtc::AsyncSocket* socket, bool listen)
    : rtc::AsyncTCPSocketBase(socket, listen, kMaxPacketSize) {}

size_t AsyncStunTCPSocket::ExpectedLength(const void* data, size_t* padding) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  const size_t length = (static_cast<size_t>(bytes[2]) << 8) | bytes[3];
  *padding = 0;
  // The top two bits 00 mark a STUN message; anything else is ChannelData.
  if ((bytes[0] & 0xC0) == 0)
    return kStunHeaderSize + length;
  *padding = (4 - length % 4) % 4;
  return kChannelDataHeaderSize + length;
}

int AsyncStunTCPSocket::Send(const void* data, size_t size,
                             const rtc::PacketOptions& options) {
  if (size > kMaxPacketSize || size < kHeaderPeekSize) {
    SetError(EMSGSIZE);
    return -1;
  }
  // The earlier message still waits for the stream. Reporting this one as
  // sent would lose it silently; the caller is told to wait for
  // ready-to-send instead.
  if (!OutBufferIsEmpty()) {
    SetError(EWOULDBLOCK);
    return -1;
  }
  size_t padding = 0;
  if (ExpectedLength(data, &padding) != size)
    return -1;
  AppendToOutBuffer(data, size);
  if (padding > 0) {
    static const char kZeros[4] = {0, 0, 0, 0};
    AppendToOutBuffer(kZeros, padding);
  }
  const int result = FlushOutBuffer();
  if (result <= 0) {
    ClearOutBuffer();
    return result;
  }
  SignalSentPacket(this, rtc::SentPacket(options.packet_id, rtc::TimeMillis()));
  // What did not go out leaves on the next write event.
  return static_cast<int>(size);
}

int AsyncStunTCPSocket::SendTo(const void* data, size_t size, const rtc::SocketAddress& address,
                               const rtc::PacketOptions& options) {
  if (address == GetRemoteAddress())
    return Send(data, size, options);
  SetError(ENOTCONN);
  return -1;
}

void AsyncStunTCPSocket::ProcessInput(char* data, size_t* len) {
  const rtc::SocketAddress remote_address(GetRemoteAddress());
  size_t start = 0;
  while (*len - start >= kHeaderPeekSize) {
    size_t padding = 0;
    const size_t expected = ExpectedLength(data + start, &padding);
    if (*len - start < expected + padding)
      break;
    SignalReadPacket(this, data + start, expected, remote_address,
                     rtc::PacketTime(rtc::TimeMicros(), 0));
    start += expected + padding;
  }
  // Compacted once per read rather than once per message: the same bytes
  // stay at the front, without moving the rest for every small message.
  *len -= start;
  if (start > 0 && *len > 0)
    memmove(data, data + start, *len);
}

void AsyncStunTCPSocket::HandleIncomingConnection(rtc::AsyncSocket* socket) {
  SignalNewConnection(this, new AsyncStunTCPSocket(socket, false));
}

}  // namespace cricket
