#ifndef WEBRTC_P2P_BASE_ASYNCSTUNTCPSOCKET_H_
#define WEBRTC_P2P_BASE_ASYNCSTUNTCPSOCKET_H_

#include <stddef.h>

#include "webrtc/rtc_base/asynctcpsocket.h"

namespace cricket {

// A TCP packet socket carrying STUN messages and TURN ChannelData back to
// back, with no length prefix of its own: each message's header tells its
// length, and ChannelData is padded to a multiple of four bytes.
class AsyncStunTCPSocket : public rtc::AsyncTCPSocketBase {
 public:
  // 64 KiB of payload plus the 20-byte STUN header.
  static constexpr size_t kMaxPacketSize = 65556;

  // Takes |socket| as the base does.
  AsyncStunTCPSocket(rtc::AsyncSocket* socket, bool listen);

  // Sends exactly one whole message: its size, or -1 (EMSGSIZE for fewer
  // than 4 or more than kMaxPacketSize bytes, EWOULDBLOCK while an earlier
  // message still waits for the stream; ready-to-send follows its flush).
  int Send(const void* data, size_t size, const rtc::PacketOptions& options) override;
  // Send when |address| is the remote address; -1 with ENOTCONN otherwise.
  int SendTo(const void* data, size_t size, const rtc::SocketAddress& address,
             const rtc::PacketOptions& options) override;

  // Delivers every whole message at the front of |data|, padding excluded.
  void ProcessInput(char* data, size_t* len) override;
  void HandleIncomingConnection(rtc::AsyncSocket* socket) override;

  // The length of the message whose first four bytes are |data|, and the
  // padding that follows it on the wire.
  static size_t ExpectedLength(const void* data, size_t* padding);
};

}  // namespace cricket

#endif  // WEBRTC_P2P_BASE_ASYNCSTUNTCPSOCKET_H_
