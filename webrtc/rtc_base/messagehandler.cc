/*
 * Purges a handler's queued messages through MessageQueueManager when it is destroyed.
 */
#include "webrtc/rtc_base/messagehandler.h"

#include "webrtc/rtc_base/messagequeuemanager.h"

namespace rtc {

MessageHandler::~MessageHandler() {
  MessageQueueManager::Clear(this);
}

}  // namespace rtc
