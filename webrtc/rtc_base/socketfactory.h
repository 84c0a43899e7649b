#ifndef WEBRTC_RTC_BASE_SOCKETFACTORY_H_
#define WEBRTC_RTC_BASE_SOCKETFACTORY_H_

#include "webrtc/rtc_base/asyncsocket.h"
#include "webrtc/rtc_base/socket.h"

namespace rtc {

// Makes sockets. The one-argument forms mean AF_INET. Each returns a new
// socket owned by the caller, or null.
class SocketFactory {
 public:
  virtual ~SocketFactory() = default;

  virtual Socket* CreateSocket(int type) = 0;
  virtual Socket* CreateSocket(int family, int type) = 0;
  virtual AsyncSocket* CreateAsyncSocket(int type) = 0;
  virtual AsyncSocket* CreateAsyncSocket(int family, int type) = 0;
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_SOCKETFACTORY_H_
