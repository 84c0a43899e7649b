#ifndef WEBRTC_RTC_BASE_ASYNCSOCKET_H_
#define WEBRTC_RTC_BASE_ASYNCSOCKET_H_

#include "webrtc/rtc_base/sigslot.h"
#include "webrtc/rtc_base/socket.h"

namespace rtc {

// A non-blocking socket that reports readiness through signals, emitted on
// the thread of its socket server. Each event is reported once; calling the
// matching operation (Recv, Send, Accept) asks for the next one.
class AsyncSocket : public Socket {
 public:
  AsyncSocket() = default;
  ~AsyncSocket() override = default;

  // Data can be read, or a connection accepted.
  sigslot::signal1<AsyncSocket*, sigslot::multi_threaded_local>
      SignalReadEvent;
  // Data can be written.
  sigslot::signal1<AsyncSocket*, sigslot::multi_threaded_local>
      SignalWriteEvent;
  // An outgoing connection is established.
  sigslot::signal1<AsyncSocket*, sigslot::single_threaded> SignalConnectEvent;
  // The connection closed or failed; the int is the error (0 for an orderly
  // close).
  sigslot::signal2<AsyncSocket*, int, sigslot::single_threaded>
      SignalCloseEvent;
};

// Base of layered sockets: forwards every operation to the wrapped socket,
// which it owns, and re-emits its events as its own.
class AsyncSocketAdapter : public AsyncSocket, public sigslot::has_slots<> {
 public:
  // |socket| may be null; see Attach.
  explicit AsyncSocketAdapter(AsyncSocket* socket);
  ~AsyncSocketAdapter() override;

  // Takes |socket| and listens to its four events.
  void Attach(AsyncSocket* socket);

  SocketAddress GetLocalAddress() const override;
  SocketAddress GetRemoteAddress() const override;
  int Bind(const SocketAddress& addr) override;
  int Connect(const SocketAddress& addr) override;
  int Send(const void* pv, size_t cb) override;
  int SendTo(const void* pv, size_t cb, const SocketAddress& addr) override;
  int Recv(void* pv, size_t cb, int64_t* timestamp) override;
  int RecvFrom(void* pv,
               size_t cb,
               SocketAddress* paddr,
               int64_t* timestamp) override;
  int Listen(int backlog) override;
  AsyncSocket* Accept(SocketAddress* paddr) override;
  int Close() override;
  int GetError() const override;
  void SetError(int error) override;
  ConnState GetState() const override;
  int GetOption(Option opt, int* value) override;
  int SetOption(Option opt, int value) override;

 protected:
  virtual void OnConnectEvent(AsyncSocket* socket);
  virtual void OnReadEvent(AsyncSocket* socket);
  virtual void OnWriteEvent(AsyncSocket* socket);
  virtual void OnCloseEvent(AsyncSocket* socket, int err);

  AsyncSocket* socket_;
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_ASYNCSOCKET_H_
