#ifndef WEBRTC_RTC_BASE_MESSAGEQUEUEMANAGER_H_
#define WEBRTC_RTC_BASE_MESSAGEQUEUEMANAGER_H_

#include <vector>

namespace rtc {

class MessageHandler;
class MessageQueue;

// Process-wide registry of the live message queues, so that a handler that
// goes away can have its pending messages removed from all of them. It
// exists while at least one queue is registered.
class MessageQueueManager {
 public:
  MessageQueueManager(const MessageQueueManager&) = delete;
  MessageQueueManager& operator=(const MessageQueueManager&) = delete;

  // Registers |queue|, creating the registry when there is none (which turns
  // dispatch timing off).
  static void Add(MessageQueue* queue);
  // Unregisters |queue|; the registry goes with its last queue.
  static void Remove(MessageQueue* queue);
  // Clears every message for |handler| from every registered queue, in
  // registration order, destroying the payloads.
  static void Clear(MessageHandler* handler);

  // The dispatch-timing switch that slow-dispatch reports carry.
  static void EnableDispatchTiming();
  static bool DispatchTimingEnabled();

 private:
  MessageQueueManager();
  ~MessageQueueManager();

  std::vector<MessageQueue*> queues_;
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_MESSAGEQUEUEMANAGER_H_
