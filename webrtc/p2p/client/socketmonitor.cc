/*
 * A stop request travels as a message, so the flag is set on the monitoring thread; destruction
 * drops messages still queued for this monitor.
 */
#include "webrtc/p2p/client/socketmonitor.h"

namespace cricket {

SocketMonitor::SocketMonitor(rtc::Thread* monitoring_thread)
    : monitoring_thread_(monitoring_thread) {}

SocketMonitor::~SocketMonitor() { monitoring_thread_->Clear(this); }

void SocketMonitor::Stop() {
  monitoring_thread_->Post(rtc::Location("Stop", __FILE__), this, MSG_MONITOR_STOP);
}

void SocketMonitor::OnMessage(rtc::Message* message) {
  if (message->message_id == MSG_MONITOR_STOP)
    stopped_ = true;
}

}  // namespace cricket
