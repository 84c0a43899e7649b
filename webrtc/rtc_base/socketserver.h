#ifndef WEBRTC_RTC_BASE_SOCKETSERVER_H_
#define WEBRTC_RTC_BASE_SOCKETSERVER_H_

#include <memory>

#include "webrtc/rtc_base/socketfactory.h"

namespace rtc {

class MessageQueue;

// A socket factory with the wait at the heart of every thread: a message
// queue waits in its server whenever no message is due, so one wait covers
// socket readiness and new messages; posting calls WakeUp.
class SocketServer : public SocketFactory {
 public:
  // A wait without limit.
  static constexpr int kForever = -1;

  // A new PhysicalSocketServer.
  static std::unique_ptr<SocketServer> CreateDefault();

  // Called with the queue that owns this server, and with null when it goes.
  virtual void SetMessageQueue(MessageQueue* /*queue*/) {}

  // Waits up to |cms| milliseconds (kForever: no limit), serving socket
  // events when |process_io| is set. Returns true when the time ran out or
  // WakeUp stopped the wait, false when waiting failed.
  virtual bool Wait(int cms, bool process_io) = 0;

  // Makes the current or the next Wait return. Callable from any thread.
  virtual void WakeUp() = 0;
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_SOCKETSERVER_H_
