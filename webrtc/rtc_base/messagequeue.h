#ifndef WEBRTC_RTC_BASE_MESSAGEQUEUE_H_
#define WEBRTC_RTC_BASE_MESSAGEQUEUE_H_

#include <stdint.h>

#include <atomic>
#include <list>
#include <memory>
#include <vector>

#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/location.h"
#include "webrtc/rtc_base/messagehandler.h"
#include "webrtc/rtc_base/sigslot.h"
#include "webrtc/rtc_base/socketserver.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/rtc_base/timeutils.h"

namespace rtc {

// A wait without limit, wherever a wait in milliseconds is taken.
const int kForever = -1;

// Matches every message id in Clear.
const uint32_t MQID_ANY = 0xFFFFFFFF;
// A message whose payload Get destroys on the queue's thread; it never
// reaches a handler.
const uint32_t MQID_DISPOSE = 0xFFFFFFFE;

// Base of every message payload.
class MessageData {
 public:
  MessageData() = default;
  MessageData(const MessageData&) = delete;
  MessageData& operator=(const MessageData&) = delete;
  virtual ~MessageData() = default;
};

// Payload that owns one object of any type and deletes it with itself.
template <class T>
class DisposeData : public MessageData {
 public:
  explicit DisposeData(T* data) : data_(data) {}
  ~DisposeData() override { delete data_; }

 private:
  T* const data_;
};

// One posted message. Copied by value; the payload pointer travels with it.
struct Message {
  // Whether this message is selected by Clear(|match_handler|, |match_id|).
  bool Match(MessageHandler* match_handler, uint32_t match_id) const {
    return (match_handler == nullptr || match_handler == handler) &&
           (match_id == MQID_ANY || match_id == message_id);
  }

  Location posted_from;
  MessageHandler* handler = nullptr;
  uint32_t message_id = 0;
  // Owned by the queue until delivered or dropped, by the handler afterwards.
  MessageData* data = nullptr;
  // Posting time plus kMaxMsgLatency for time-sensitive posts, else 0.
  int64_t deadline_ms = 0;
};

typedef std::list<Message> MessageList;

// One entry of the delayed heap.
struct DelayedMessage {
  // True when |other| is due first: earlier trigger, then lower sequence.
  bool operator<(const DelayedMessage& other) const {
    return other.trigger_ms < trigger_ms ||
           (other.trigger_ms == trigger_ms && other.sequence < sequence);
  }

  int64_t trigger_ms;
  uint32_t sequence;
  Message msg;
};

// Queue of posted and delayed messages. Any thread may post; only the owning
// thread takes messages out (Get) and hands them to handlers (Dispatch).
// While nothing is due, Get waits in the queue's socket server, so one wait
// covers socket events and new messages.
class MessageQueue {
 public:
  // A time-sensitive message delivered later than this after posting is
  // reported.
  static const int kMaxMsgLatency = 150;
  // Dispatches taking at least this long are reported.
  static const int kSlowDispatchLoggingThreshold = 50;

  // Takes ownership of |socket_server|. A queue made with |do_init| false is
  // registered by its subclass (DoInit) once that is fully built.
  MessageQueue(std::unique_ptr<SocketServer> socket_server, bool do_init);
  MessageQueue(const MessageQueue&) = delete;
  MessageQueue& operator=(const MessageQueue&) = delete;
  virtual ~MessageQueue();

  SocketServer* socketserver() { return ss_.get(); }

  // Posts are dropped from now on; Get returns what is already due, then
  // false. Callable from any thread.
  virtual void Quit();
  virtual bool IsQuitting();
  virtual void Restart();
  virtual bool IsProcessingMessages();

  // Takes the next due message, waiting up to |cms_wait| milliseconds
  // (kForever: without limit) and serving socket events when |process_io|.
  // False on time-out, when quitting with nothing due, or when the socket
  // server's wait failed. Owning thread only.
  virtual bool Get(Message* msg, int cms_wait = kForever,
                   bool process_io = true);
  // As Get, but the message stays first in line for the next Get.
  virtual bool Peek(Message* msg, int cms_wait = 0);

  // Appends a message; a time-sensitive one is reported when it waits longer
  // than kMaxMsgLatency. On a quitting queue |data| is destroyed at once.
  virtual void Post(const Location& posted_from,
                    MessageHandler* handler,
                    uint32_t id = 0,
                    MessageData* data = nullptr,
                    bool time_sensitive = false);
  // Due |delay_ms| from now.
  virtual void PostDelayed(const Location& posted_from,
                           int delay_ms,
                           MessageHandler* handler,
                           uint32_t id = 0,
                           MessageData* data = nullptr);
  // Due at |trigger_ms| of rtc::TimeMillis.
  virtual void PostAt(const Location& posted_from,
                      int64_t trigger_ms,
                      MessageHandler* handler,
                      uint32_t id = 0,
                      MessageData* data = nullptr);
  // Due at |trigger_ms| widened without sign.
  virtual void PostAt(const Location& posted_from,
                      uint32_t trigger_ms,
                      MessageHandler* handler,
                      uint32_t id = 0,
                      MessageData* data = nullptr);

  // Removes the pending messages for |handler| (null: any) with |id|
  // (MQID_ANY: any): peek slot, then immediate list, then delayed heap. They
  // go to |removed| when given (the caller then owns their payloads),
  // otherwise their payloads are destroyed. Callable from any thread.
  virtual void Clear(MessageHandler* handler,
                     uint32_t id = MQID_ANY,
                     MessageList* removed = nullptr);

  // Hands |msg| to its handler; reports dispatches that take
  // kSlowDispatchLoggingThreshold ms or more.
  virtual void Dispatch(Message* msg);

  // Runs the synchronous sends waiting for this queue (a Thread does).
  virtual void ReceiveSends();

  // Milliseconds until the next message is due: 0 when one is, kForever when
  // the queue is empty.
  virtual int GetDelay();

  // Destroys |doomed| on this queue's thread when Get reaches it (at once
  // when the queue is quitting).
  template <class T>
  void Dispose(T* doomed) {
    if (doomed) {
      Post(RTC_FROM_HERE, nullptr, MQID_DISPOSE, new DisposeData<T>(doomed));
    }
  }

  // Adds the process-wide dispatch-timing switch to the slow-dispatch report.
  // It stays on until the queue registry is created anew.
  static void EnableDispatchTiming();

  // Emitted once, when the queue is destroyed.
  sigslot::signal0<> SignalQueueDestroyed;

 protected:
  // Registers with the MessageQueueManager; at most once.
  void DoInit();
  // Unregisters and drops every pending message; runs once. A subclass calls
  // it from its own destructor so that its Clear override still runs.
  void DoDestroy();
  void WakeUpSocketServer();

  // Guards the peek slot, the immediate list, the heap and the counter.
  CriticalSection crit_;

 private:
  // Wakes the queue's wait whenever a test clock moves, so that delayed
  // messages fall due as soon as fake time reaches them.
  class ClockWaker : public TimeAdvancedListener {
   public:
    explicit ClockWaker(MessageQueue* queue) : queue_(queue) {}
    void OnTimeAdvanced() override { queue_->WakeUpSocketServer(); }

   private:
    MessageQueue* const queue_;
  };

  void DoDelayPost(const Location& posted_from,
                   int64_t trigger_ms,
                   MessageHandler* handler,
                   uint32_t id,
                   MessageData* data);

  bool peek_keep_ RTC_GUARDED_BY(crit_) = false;
  Message peek_msg_ RTC_GUARDED_BY(crit_);
  MessageList msgq_ RTC_GUARDED_BY(crit_);
  // A heap (std::push_heap order): the front is due first.
  std::vector<DelayedMessage> dmsgq_ RTC_GUARDED_BY(crit_);
  uint32_t dmsgq_next_num_ RTC_GUARDED_BY(crit_) = 0;
  bool registered_ = false;
  bool destroyed_ = false;
  std::atomic<int> stop_{0};
  std::unique_ptr<SocketServer> ss_;
  ClockWaker clock_waker_{this};
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_MESSAGEQUEUE_H_
