#ifndef WEBRTC_RTC_BASE_ASYNCTCPSOCKET_H_
#define WEBRTC_RTC_BASE_ASYNCTCPSOCKET_H_

#include <stddef.h>

#include <memory>

#include "webrtc/rtc_base/asyncpacketsocket.h"
#include "webrtc/rtc_base/asyncsocket.h"
#include "webrtc/rtc_base/buffer.h"

namespace rtc {

// The buffering shared by packet sockets over a stream: received bytes
// gather in an input buffer that the framing (ProcessInput) cuts into
// packets; outgoing bytes wait in an output buffer until the stream takes
// them.
class AsyncTCPSocketBase : public AsyncPacketSocket {
 public:
  // Takes |socket| (bound, and connecting or connected unless |listen|);
  // a listening packet socket calls Listen itself.
  AsyncTCPSocketBase(AsyncSocket* socket,
                     bool listen,
                     size_t max_packet_size);
  ~AsyncTCPSocketBase() override;

  SocketAddress GetLocalAddress() const override;
  SocketAddress GetRemoteAddress() const override;
  int Close() override;
  State GetState() const override;
  int GetOption(Socket::Option option, int* value) override;
  int SetOption(Socket::Option option, int value) override;
  int GetError() const override;
  void SetError(int error) override;

  // Cuts packets from the front of |data|, leaving in |*len| the count of
  // bytes not consumed (which stay at the front).
  virtual void ProcessInput(char* data, size_t* len) = 0;
  // Takes ownership of a connection accepted by a listening socket.
  virtual void HandleIncomingConnection(AsyncSocket* socket) = 0;
  // Queues and sends bytes as they are: the flush result, or -1 with
  // EMSGSIZE when they do not fit into the output buffer.
  virtual int SendRaw(const void* data, size_t size);

 protected:
  // Appends to the output buffer, growing it by half when needed.
  void AppendToOutBuffer(const void* data, size_t size);
  // Sends what the output buffer holds: the count sent (removed from the
  // buffer), 0 or -1 when nothing went out.
  int FlushOutBuffer();
  void ClearOutBuffer() { outbuf_.Clear(); }
  bool OutBufferIsEmpty() const { return outbuf_.size() == 0; }

 private:
  void OnConnectEvent(AsyncSocket* socket);
  void OnReadEvent(AsyncSocket* socket);
  void OnWriteEvent(AsyncSocket* socket);
  void OnCloseEvent(AsyncSocket* socket, int error);

  std::unique_ptr<AsyncSocket> socket_;
  const bool listen_;
  Buffer inbuf_;
  Buffer outbuf_;
  const size_t max_insize_;
  const size_t max_outsize_;
};

// Packets on a TCP stream, each preceded by its length as a 16-bit number in
// network order (0 for an empty packet).
class AsyncTCPSocket : public AsyncTCPSocketBase {
 public:
  // The largest packet on the wire: length field plus payload.
  static constexpr size_t kMaxPacketSize = 65538;

  AsyncTCPSocket(AsyncSocket* socket, bool listen);

  // Sends one framed packet. Payloads above 65,535 bytes fail with
  // EMSGSIZE. While the previous packet is still partly buffered the packet
  // is dropped, as a datagram would be, and reported as sent.
  int Send(const void* data,
           size_t size,
           const PacketOptions& options) override;
  // Send when |address| is the remote address; -1 with ENOTCONN otherwise.
  int SendTo(const void* data,
             size_t size,
             const SocketAddress& address,
             const PacketOptions& options) override;

  void ProcessInput(char* data, size_t* len) override;
  void HandleIncomingConnection(AsyncSocket* socket) override;
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_ASYNCTCPSOCKET_H_
