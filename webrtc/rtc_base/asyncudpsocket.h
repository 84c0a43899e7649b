#ifndef WEBRTC_RTC_BASE_ASYNCUDPSOCKET_H_
#define WEBRTC_RTC_BASE_ASYNCUDPSOCKET_H_

#include <stddef.h>

#include <memory>

#include "webrtc/rtc_base/asyncpacketsocket.h"
#include "webrtc/rtc_base/asyncsocket.h"

namespace rtc {

// Datagrams passed through unchanged. Always bound.
class AsyncUDPSocket : public AsyncPacketSocket {
 public:
  // The largest datagram read.
  static constexpr size_t kBufferSize = 65536;

  // Takes |socket|, a bound datagram socket.
  explicit AsyncUDPSocket(AsyncSocket* socket);
  ~AsyncUDPSocket() override;

  SocketAddress GetLocalAddress() const override;
  SocketAddress GetRemoteAddress() const override;
  // The socket's result; SignalSentPacket is emitted whatever it is.
  int Send(const void* data,
           size_t size,
           const PacketOptions& options) override;
  int SendTo(const void* data,
             size_t size,
             const SocketAddress& address,
             const PacketOptions& options) override;
  int Close() override;
  State GetState() const override;
  int GetOption(Socket::Option option, int* value) override;
  int SetOption(Socket::Option option, int value) override;
  int GetError() const override;
  void SetError(int error) override;

 private:
  // Reads one datagram per event.
  void OnReadEvent(AsyncSocket* socket);
  void OnWriteEvent(AsyncSocket* socket);

  std::unique_ptr<AsyncSocket> socket_;
  std::unique_ptr<char[]> buffer_;
  const size_t size_;
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_ASYNCUDPSOCKET_H_
