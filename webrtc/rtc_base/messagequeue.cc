/*
 * Keeps immediate messages in a list and delayed ones in a heap, both guarded by crit_, and hands
 * them out through Get. Posting adds an entry and wakes the socket server; Get serves sends, moves
 * due delayed messages into the list, returns the first entry, or sleeps in the socket server
 * until the next trigger or its own timeout. Peek sets a fetched message aside for the following
 * Get. The queue owns payloads until Get or Clear hands them to the caller, and deletes those of
 * posts refused while quitting.
 */
#include "webrtc/rtc_base/messagequeue.h"

#include <algorithm>
#include <limits>

#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/messagequeuemanager.h"
#include "webrtc/rtc_base/timeutils.h"
#include "webrtc/rtc_base/trace_event.h"

namespace rtc {

namespace {

// Milliseconds from |now| until |trigger|, as a wait: never below 0, and
// saturated rather than wrapped for triggers beyond the int range.
int MillisUntil(int64_t trigger, int64_t now) {
  const int64_t delay = trigger - now;
  if (delay <= 0)
    return 0;
  // A capped wait merely ends early; Get then computes the remainder afresh.
  return static_cast<int>(
      std::min<int64_t>(delay, std::numeric_limits<int>::max()));
}

// Frees only the payloads: the messages keep stale pointers, so the list must be discarded
// afterwards.
void DestroyPayloads(MessageList* messages) {
  for (Message& msg : *messages)
    delete msg.data;
}

}  // namespace

MessageQueue::MessageQueue(std::unique_ptr<SocketServer> socket_server,
                           bool do_init)
    : ss_(std::move(socket_server)) {
  // Later code uses ss_ without testing it, so a queue without a socket server must not come into
  // being.
  RTC_CHECK(ss_);
  ss_->SetMessageQueue(this);
  AddTimeAdvancedListener(&clock_waker_);
  if (do_init)
    DoInit();
}

MessageQueue::~MessageQueue() {
  DoDestroy();
}

void MessageQueue::DoInit() {
  if (registered_)
    return;
  registered_ = true;
  MessageQueueManager::Add(this);
}

void MessageQueue::DoDestroy() {
  // Allows an explicit call before the destructor makes its own.
  if (destroyed_)
    return;
  destroyed_ = true;
  // Sent first, while the queue is still registered and still holds its messages.
  SignalQueueDestroyed();
  if (registered_)
    MessageQueueManager::Remove(this);
  Clear(nullptr);
  RemoveTimeAdvancedListener(&clock_waker_);
  ss_->SetMessageQueue(nullptr);
}

void MessageQueue::WakeUpSocketServer() {
  ss_->WakeUp();
}

void MessageQueue::Quit() {
  // Stored before the wake-up, so a Get roused from its wait finds the flag set.
  stop_.store(1, std::memory_order_release);
  WakeUpSocketServer();
}

bool MessageQueue::IsQuitting() {
  return stop_.load(std::memory_order_acquire) != 0;
}

void MessageQueue::Restart() {
  // Only clears the flag; messages still queued are kept.
  stop_.store(0, std::memory_order_release);
}

bool MessageQueue::IsProcessingMessages() {
  return !IsQuitting();
}

bool MessageQueue::Peek(Message* msg, int cms_wait) {
  {
    CritScope cs(&crit_);
    // Repeated peeks return the same message without waiting.
    if (peek_keep_) {
      *msg = peek_msg_;
      return true;
    }
  }
  // Called without holding crit_, because Get may block for the whole wait.
  if (!Get(msg, cms_wait))
    return false;
  CritScope cs(&crit_);
  // Both copies now point to the same payload. It stays with the queue until Get returns this
  // message, so whoever peeks must not delete it.
  peek_msg_ = *msg;
  peek_keep_ = true;
  return true;
}

bool MessageQueue::Get(Message* msg, int cms_wait, bool process_io) {
  {
    CritScope cs(&crit_);
    // A message set aside goes out first, ahead of the list and even when the queue is quitting.
    if (peek_keep_) {
      *msg = peek_msg_;
      peek_keep_ = false;
      return true;
    }
  }

  const int64_t start = TimeMillis();
  int64_t now = start;
  int64_t elapsed = 0;
  while (true) {
    ReceiveSends();

    int next_delay = kForever;
    bool first_pass = true;
    while (true) {
      {
        CritScope cs(&crit_);
        // Due delayed messages join the end of the immediate list in
        // (trigger, sequence) order, behind whatever already waits there.
        // The clock is read under the lock: a message whose trigger had come
        // when it was posted is due here, even when a send served above let
        // the clock move on (a fake clock moves in whole steps).
        if (first_pass) {
          first_pass = false;
          now = TimeMillis();
          while (!dmsgq_.empty()) {
            // A trigger equal to now counts as due. The front has the earliest trigger, so the
            // first one not due ends the search and sets the wait.
            if (now < dmsgq_.front().trigger_ms) {
              next_delay = MillisUntil(dmsgq_.front().trigger_ms, now);
              break;
            }
            // Copied before pop_heap, which moves the front entry to the end of the array.
            msgq_.push_back(dmsgq_.front().msg);
            std::pop_heap(dmsgq_.begin(), dmsgq_.end());
            dmsgq_.pop_back();
          }
        }
        if (msgq_.empty())
          break;
        *msg = msgq_.front();
        msgq_.pop_front();
      }

      // The deadline is the posting time plus kMaxMsgLatency, so adding the constant back logs the
      // full time since posting: 20 ms past the deadline prints kMaxMsgLatency + 20.
      if (msg->deadline_ms != 0 && now - msg->deadline_ms > 0) {
        RTC_LOG(LS_WARNING) << "Get" << ": " << "id: " << msg->message_id
                            << "  delay: "
                            << (now - msg->deadline_ms + kMaxMsgLatency)
                            << "ms";
      }
      // Disposal messages exist only to have their payload deleted on this thread. They are not
      // returned, and the loop goes on to the next entry.
      if (msg->message_id == MQID_DISPOSE) {
        delete msg->data;
        *msg = Message();
        continue;
      }
      return true;
    }

    // Tested only once the list is empty, so a quitting queue still hands out what is already due;
    // delayed messages that are not yet due stay behind.
    if (IsQuitting())
      return false;

    int wait;
    if (cms_wait == kForever) {
      wait = next_delay;
    } else {
      // With cms_wait 100 and 30 ms elapsed, 70 remain; a delayed message due in 50 shortens the
      // wait to 50, one due in 90 leaves it at 70.
      wait = static_cast<int>(std::max<int64_t>(0, cms_wait - elapsed));
      if (next_delay != kForever && next_delay <= wait)
        wait = next_delay;
    }
    if (!ss_->Wait(wait, process_io))
      return false;

    now = TimeMillis();
    elapsed = now - start;
    // Once the time is used up there is no further look at the queues. With cms_wait 0, a message
    // arriving during the wait is left for the next call.
    if (cms_wait != kForever && elapsed >= cms_wait)
      return false;
  }
}

void MessageQueue::Post(const Location& posted_from,
                        MessageHandler* handler,
                        uint32_t id,
                        MessageData* data,
                        bool time_sensitive) {
  // The payload belongs to the queue from the call on, so a refused post has to delete it.
  if (IsQuitting()) {
    delete data;
    return;
  }
  {
    CritScope cs(&crit_);
    Message msg;
    msg.posted_from = posted_from;
    msg.handler = handler;
    msg.message_id = id;
    msg.data = data;
    if (time_sensitive)
      msg.deadline_ms = TimeMillis() + kMaxMsgLatency;
    msgq_.push_back(msg);
  }
  // Done after crit_ is released, so the woken thread need not wait for the lock.
  WakeUpSocketServer();
}

void MessageQueue::PostDelayed(const Location& posted_from,
                               int delay_ms,
                               MessageHandler* handler,
                               uint32_t id,
                               MessageData* data) {
  DoDelayPost(posted_from, TimeAfter(delay_ms), handler, id, data);
}

void MessageQueue::PostAt(const Location& posted_from,
                          int64_t trigger_ms,
                          MessageHandler* handler,
                          uint32_t id,
                          MessageData* data) {
  DoDelayPost(posted_from, trigger_ms, handler, id, data);
}

void MessageQueue::PostAt(const Location& posted_from,
                          uint32_t trigger_ms,
                          MessageHandler* handler,
                          uint32_t id,
                          MessageData* data) {
  DoDelayPost(posted_from, static_cast<int64_t>(trigger_ms), handler, id,
              data);
}

void MessageQueue::DoDelayPost(const Location& posted_from,
                               int64_t trigger_ms,
                               MessageHandler* handler,
                               uint32_t id,
                               MessageData* data) {
  if (IsQuitting()) {
    delete data;
    return;
  }
  {
    CritScope cs(&crit_);
    DelayedMessage delayed;
    delayed.trigger_ms = trigger_ms;
    // Numbers are taken under the lock, so they follow posting order and decide between equal
    // triggers.
    delayed.sequence = dmsgq_next_num_;
    delayed.msg.posted_from = posted_from;
    delayed.msg.handler = handler;
    delayed.msg.message_id = id;
    delayed.msg.data = data;
    dmsgq_.push_back(delayed);
    // push_heap expects the new entry in the last position.
    std::push_heap(dmsgq_.begin(), dmsgq_.end());
    ++dmsgq_next_num_;  // Wraps at 2^32.
  }
  // A sleeping Get has to recompute its wait, since this trigger may come before the one it is
  // waiting for.
  WakeUpSocketServer();
}

int MessageQueue::GetDelay() {
  CritScope cs(&crit_);
  if (!msgq_.empty())
    return 0;
  // An overdue message gives 0, and kForever means that neither container holds anything.
  if (!dmsgq_.empty())
    return MillisUntil(dmsgq_.front().trigger_ms, TimeMillis());
  return kForever;
}

void MessageQueue::Clear(MessageHandler* handler,
                         uint32_t id,
                         MessageList* removed) {
  // Payloads are destroyed after the lock is released: a payload's
  // destructor may destroy a handler, which takes the registry lock, and that
  // lock must never be taken while a queue lock is held.
  MessageList dropped;
  // With a caller's list, the matches are appended to it and their payloads become the caller's;
  // `dropped` then stays empty.
  MessageList* out = removed ? removed : &dropped;
  {
    CritScope cs(&crit_);
    if (peek_keep_ && peek_msg_.Match(handler, id)) {
      out->push_back(peek_msg_);
      peek_keep_ = false;
    }
    for (auto it = msgq_.begin(); it != msgq_.end();) {
      if (it->Match(handler, id)) {
        out->push_back(*it);
        it = msgq_.erase(it);
      } else {
        ++it;
      }
    }
    // Compact the heap array, keeping the survivors' relative order, then
    // rebuild the heap from it.
    auto kept = dmsgq_.begin();
    // Matches leave in heap-array order, which need not be trigger order.
    for (auto it = dmsgq_.begin(); it != dmsgq_.end(); ++it) {
      if (it->msg.Match(handler, id))
        out->push_back(it->msg);
      else
        *kept++ = *it;
    }
    dmsgq_.erase(kept, dmsgq_.end());
    std::make_heap(dmsgq_.begin(), dmsgq_.end());
  }
  DestroyPayloads(&dropped);
}

void MessageQueue::Dispatch(Message* msg) {
  RTC_DCHECK(msg->handler);
  tracing::ScopedTraceEvent trace(
      tracing::WebRtcTraceCategory(), "MessageQueue::Dispatch",
      tracing::TraceValue::String("src_file_and_line", msg->posted_from.file_and_line()),
      tracing::TraceValue::String("src_func", msg->posted_from.function_name()));
  const int64_t start = TimeMillis();
  // The handler takes over the payload, so msg->data must not be used after this call; the log
  // line below needs only the id and the posting location.
  msg->handler->OnMessage(msg);
  const int64_t took = TimeMillis() - start;
  if (took >= kSlowDispatchLoggingThreshold) {
    RTC_LOG(LS_INFO) << "Message took " << took
                     << "ms to dispatch. Posted from: "
                     << msg->posted_from.ToString() << " msg_id "
                     << msg->message_id << " gCheckPerformance "
                     << (MessageQueueManager::DispatchTimingEnabled() ? 1 : 0);
  }
}

// Get calls this at the start of each round, before it looks at the queues; there is nothing to
// serve here.
void MessageQueue::ReceiveSends() {}

void MessageQueue::EnableDispatchTiming() {
  MessageQueueManager::EnableDispatchTiming();
}

}  // namespace rtc
