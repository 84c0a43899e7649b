#ifndef WEBRTC_RTC_BASE_MESSAGEHANDLER_H_
#define WEBRTC_RTC_BASE_MESSAGEHANDLER_H_

namespace rtc {

struct Message;

// Receives the messages posted to it on the thread that drains the queue.
class MessageHandler {
 public:
  MessageHandler(const MessageHandler&) = delete;
  MessageHandler& operator=(const MessageHandler&) = delete;

  // Removes every message still queued for this handler from every queue and
  // destroys their payloads, so no queue delivers to a destroyed handler.
  virtual ~MessageHandler();

  // Takes ownership of |msg|->data.
  virtual void OnMessage(Message* msg) = 0;

 protected:
  MessageHandler() = default;
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_MESSAGEHANDLER_H_
