#ifndef WEBRTC_RTC_BASE_NULLSOCKETSERVER_H_
#define WEBRTC_RTC_BASE_NULLSOCKETSERVER_H_

#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/socketserver.h"

namespace rtc {

// A socket server for threads that serve messages only: it makes no sockets
// and its wait is an event.
class NullSocketServer : public SocketServer {
 public:
  NullSocketServer();
  ~NullSocketServer() override;

  // Always true: the time ran out or WakeUp was called.
  bool Wait(int cms, bool process_io) override;
  void WakeUp() override;

  // All null.
  Socket* CreateSocket(int type) override;
  Socket* CreateSocket(int family, int type) override;
  AsyncSocket* CreateAsyncSocket(int type) override;
  AsyncSocket* CreateAsyncSocket(int family, int type) override;

 private:
  Event event_;
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_NULLSOCKETSERVER_H_
