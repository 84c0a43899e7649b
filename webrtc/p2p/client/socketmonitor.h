#ifndef WEBRTC_P2P_CLIENT_SOCKETMONITOR_H_
#define WEBRTC_P2P_CLIENT_SOCKETMONITOR_H_

#include <stdint.h>

#include "webrtc/rtc_base/messagehandler.h"
#include "webrtc/rtc_base/thread.h"

namespace cricket {

// Watches a channel's sockets from a monitoring thread; the channel layer
// only ever stops it before deleting it.
class SocketMonitor : public rtc::MessageHandler {
 public:
  static const uint32_t MSG_MONITOR_STOP = 2;

  explicit SocketMonitor(rtc::Thread* monitoring_thread);
  ~SocketMonitor() override;

  // Posts the stop to the monitoring thread.
  void Stop();
  bool stopped() const { return stopped_; }

  void OnMessage(rtc::Message* message) override;

 private:
  rtc::Thread* const monitoring_thread_;
  bool stopped_ = false;
};

}  // namespace cricket

#endif  // WEBRTC_P2P_CLIENT_SOCKETMONITOR_H_
