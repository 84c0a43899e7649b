#ifndef WEBRTC_RTC_BASE_SOCKET_H_
#define WEBRTC_RTC_BASE_SOCKET_H_

#include <errno.h>
#include <stddef.h>
#include <stdint.h>

#include "webrtc/rtc_base/socketaddress.h"

namespace rtc {

class AsyncSocket;

// True when |error| means "not now": wait for the matching signal and retry.
inline bool IsBlockingError(int error) {
  return error == EWOULDBLOCK || error == EAGAIN || error == EINPROGRESS;
}

// A socket. Operations return -1 on failure and keep the system error
// number, which GetError returns.
class Socket {
 public:
  enum ConnState { CS_CLOSED = 0, CS_CONNECTING = 1, CS_CONNECTED = 2 };

  enum Option {
    OPT_DONTFRAGMENT = 0,
    OPT_RCVBUF = 1,
    OPT_SNDBUF = 2,
    OPT_NODELAY = 3,
    OPT_DSCP = 5,  // Not supported.
  };

  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  virtual ~Socket() = default;

  virtual SocketAddress GetLocalAddress() const = 0;
  virtual SocketAddress GetRemoteAddress() const = 0;

  virtual int Bind(const SocketAddress& addr) = 0;
  virtual int Connect(const SocketAddress& addr) = 0;
  // Returns the number of bytes sent, or -1.
  virtual int Send(const void* pv, size_t cb) = 0;
  virtual int SendTo(const void* pv, size_t cb, const SocketAddress& addr) = 0;
  // Returns the number of bytes read, or -1. |timestamp| (may be null)
  // receives the kernel's receive time in microseconds, -1 when unknown.
  virtual int Recv(void* pv, size_t cb, int64_t* timestamp) = 0;
  virtual int RecvFrom(void* pv,
                       size_t cb,
                       SocketAddress* paddr,
                       int64_t* timestamp) = 0;
  virtual int Listen(int backlog) = 0;
  // The accepted connection, owned by the caller, or null.
  virtual AsyncSocket* Accept(SocketAddress* paddr) = 0;
  virtual int Close() = 0;
  virtual int GetError() const = 0;
  virtual void SetError(int error) = 0;
  bool IsBlocking() const { return IsBlockingError(GetError()); }
  virtual ConnState GetState() const = 0;
  virtual int GetOption(Option opt, int* value) = 0;
  virtual int SetOption(Option opt, int value) = 0;

 protected:
  Socket() = default;
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_SOCKET_H_
