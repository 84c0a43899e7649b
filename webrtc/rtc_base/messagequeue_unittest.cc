#include "webrtc/rtc_base/messagequeue.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/fake_clock.h"
#include "webrtc/rtc_base/nullsocketserver.h"
#include "webrtc/rtc_base/thread.h"

namespace rtc {
namespace {

constexpr int64_t kStartNanos = 1000 * kNumNanosecsPerMillisec;

// Counts its own destruction.
class CountedData : public MessageData {
 public:
  explicit CountedData(int* destroyed) : destroyed_(destroyed) {}
  ~CountedData() override { ++*destroyed_; }

 private:
  int* const destroyed_;
};

class NullHandler : public MessageHandler {
 public:
  void OnMessage(Message* msg) override { delete msg->data; }
};

// A queue over a NullSocketServer, drained on the test's own thread.
std::unique_ptr<MessageQueue> MakeQueue() {
  return std::unique_ptr<MessageQueue>(new MessageQueue(
      std::unique_ptr<SocketServer>(new NullSocketServer()), true));
}

// The ids Get hands out without waiting, in order.
std::vector<uint32_t> Drain(MessageQueue* queue) {
  std::vector<uint32_t> ids;
  Message msg;
  while (queue->Get(&msg, 0)) {
    ids.push_back(msg.message_id);
    delete msg.data;
  }
  return ids;
}

TEST(MessageQueueTest, DeliveryOrder) {
  struct Step {
    enum Kind { kPost, kPostDelayed, kAdvance } kind;
    int delay_or_advance_ms;
    uint32_t id;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<uint32_t> expected;
  };
  const Case cases[] = {
      {"immediate messages in posting order",
       {{Step::kPost, 0, 1}, {Step::kPost, 0, 2}, {Step::kPost, 0, 3}},
       {1, 2, 3}},
      {"equal triggers in posting order",
       {{Step::kPostDelayed, 10, 1},
        {Step::kPostDelayed, 10, 2},
        {Step::kPostDelayed, 10, 3},
        {Step::kAdvance, 10, 0}},
       {1, 2, 3}},
      {"earlier trigger posted later comes first",
       {{Step::kPostDelayed, 20, 1},
        {Step::kPostDelayed, 10, 2},
        {Step::kAdvance, 20, 0}},
       {2, 1}},
      {"a message not yet due stays queued",
       {{Step::kPostDelayed, 10, 1},
        {Step::kPostDelayed, 30, 2},
        {Step::kAdvance, 15, 0}},
       {1}},
      {"an immediate message waiting before the due check goes first",
       {{Step::kPostDelayed, 10, 1},
        {Step::kAdvance, 20, 0},
        {Step::kPost, 0, 2}},
       {2, 1}},
      {"a zero delay queues behind waiting immediate messages",
       {{Step::kPostDelayed, 0, 1}, {Step::kPost, 0, 2}},
       {2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedFakeClock clock(kStartNanos);
    NullHandler handler;
    auto queue = MakeQueue();
    for (const Step& step : c.steps) {
      switch (step.kind) {
        case Step::kPost:
          queue->Post(RTC_FROM_HERE, &handler, step.id);
          break;
        case Step::kPostDelayed:
          queue->PostDelayed(RTC_FROM_HERE, step.delay_or_advance_ms, &handler,
                             step.id);
          break;
        case Step::kAdvance:
          clock.AdvanceTimeMillis(step.delay_or_advance_ms);
          break;
      }
    }
    EXPECT_EQ(c.expected, Drain(queue.get()));
  }
}

// Records every wait and lets the fake clock run through it, as if the
// whole wait had passed without a wake-up.
class TimePassingSocketServer : public NullSocketServer {
 public:
  explicit TimePassingSocketServer(FakeClock* clock) : clock_(clock) {}

  bool Wait(int cms, bool /*process_io*/) override {
    waits_.push_back(cms);
    if (cms > 0)
      clock_->AdvanceTimeMillis(cms);
    return true;
  }

  const std::vector<int>& waits() const { return waits_; }

 private:
  FakeClock* const clock_;
  std::vector<int> waits_;
};

TEST(MessageQueueTest, GetWaitsForTheSoonerOfItsLimitAndTheNextTrigger) {
  struct Case {
    int get_wait_ms;
    int delayed_in_ms;  // -1: nothing posted.
    std::vector<int> expected_waits;
    bool expected_result;
  };
  const Case cases[] = {
      {0, -1, {0}, false},
      {50, -1, {50}, false},
      {50, 20, {20}, true},
      {50, 80, {50}, false},
      {kForever, 30, {30}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "wait " << c.get_wait_ms << " delay "
                                    << c.delayed_in_ms);
    ScopedFakeClock clock(kStartNanos);
    auto* server = new TimePassingSocketServer(&clock);
    MessageQueue queue(std::unique_ptr<SocketServer>(server), true);
    NullHandler handler;
    if (c.delayed_in_ms >= 0)
      queue.PostDelayed(RTC_FROM_HERE, c.delayed_in_ms, &handler, 9);
    Message msg;
    EXPECT_EQ(c.expected_result, queue.Get(&msg, c.get_wait_ms));
    EXPECT_EQ(c.expected_waits, server->waits());
  }
}

TEST(MessageQueueTest, LateTimeSensitiveMessageIsReported) {
  struct Case {
    int age_ms;
    int expected_lines;
  };
  for (const Case& c : {Case{150, 0}, Case{151, 1}, Case{400, 1}}) {
    SCOPED_TRACE(c.age_ms);
    ScopedFakeClock clock(kStartNanos);
    kiv_test::CapturingLogSink log(LS_WARNING);
    NullHandler handler;
    auto queue = MakeQueue();
    queue->Post(RTC_FROM_HERE, &handler, 7, nullptr, true);
    queue->Post(RTC_FROM_HERE, &handler, 8, nullptr, false);
    clock.AdvanceTimeMillis(c.age_ms);
    EXPECT_EQ((std::vector<uint32_t>{7, 8}), Drain(queue.get()));
    const std::string text =
        "Get: id: 7  delay: " + std::to_string(c.age_ms) + "ms";
    EXPECT_EQ(c.expected_lines, log.CountExact(text));
    EXPECT_EQ(0, log.Count("id: 8"));
  }
}

TEST(MessageQueueTest, ClearIntoListKeepsPayloadsInOrderPeekListHeap) {
  ScopedFakeClock clock(kStartNanos);
  NullHandler handler;
  int destroyed = 0;
  auto queue = MakeQueue();
  queue->Post(RTC_FROM_HERE, &handler, 1, new CountedData(&destroyed));
  Message peeked;
  ASSERT_TRUE(queue->Peek(&peeked));
  queue->Post(RTC_FROM_HERE, &handler, 2, new CountedData(&destroyed));
  queue->Post(RTC_FROM_HERE, &handler, 3, new CountedData(&destroyed));
  queue->PostDelayed(RTC_FROM_HERE, 100, &handler, 4,
                     new CountedData(&destroyed));
  queue->PostDelayed(RTC_FROM_HERE, 50, &handler, 5,
                     new CountedData(&destroyed));

  MessageList removed;
  queue->Clear(nullptr, MQID_ANY, &removed);
  std::vector<uint32_t> ids;
  for (const Message& msg : removed)
    ids.push_back(msg.message_id);
  // The heap array holds the earlier trigger on top.
  EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 5, 4}), ids);
  EXPECT_EQ(0, destroyed);
  EXPECT_TRUE(Drain(queue.get()).empty());

  for (Message& msg : removed)
    delete msg.data;
  EXPECT_EQ(5, destroyed);
}

TEST(MessageQueueTest, ClearSelectsByHandlerAndIdAndKeepsTheRestInOrder) {
  ScopedFakeClock clock(kStartNanos);
  NullHandler a;
  NullHandler b;
  int destroyed = 0;
  auto queue = MakeQueue();
  queue->PostDelayed(RTC_FROM_HERE, 30, &a, 1, new CountedData(&destroyed));
  queue->PostDelayed(RTC_FROM_HERE, 40, &b, 2, new CountedData(&destroyed));
  queue->PostDelayed(RTC_FROM_HERE, 20, &a, 3, new CountedData(&destroyed));
  queue->PostDelayed(RTC_FROM_HERE, 10, &b, 4, new CountedData(&destroyed));
  queue->PostDelayed(RTC_FROM_HERE, 50, &b, 5, new CountedData(&destroyed));
  queue->Post(RTC_FROM_HERE, &a, 6, new CountedData(&destroyed));
  queue->Post(RTC_FROM_HERE, &b, 2, new CountedData(&destroyed));

  queue->Clear(&a);
  EXPECT_EQ(3, destroyed);
  queue->Clear(nullptr, 2);
  EXPECT_EQ(5, destroyed);
  clock.AdvanceTimeMillis(50);
  EXPECT_EQ((std::vector<uint32_t>{4, 5}), Drain(queue.get()));
}

TEST(MessageQueueTest, DisposedObjectIsDestroyedByGetAndNeverReturned) {
  int destroyed = 0;
  NullHandler handler;
  auto queue = MakeQueue();
  queue->Post(RTC_FROM_HERE, &handler, 1);
  queue->Dispose(new CountedData(&destroyed));
  queue->Post(RTC_FROM_HERE, &handler, 2);
  EXPECT_EQ(0, destroyed);

  Message msg;
  ASSERT_TRUE(queue->Get(&msg, 0));
  EXPECT_EQ(1u, msg.message_id);
  EXPECT_EQ(0, destroyed);
  ASSERT_TRUE(queue->Get(&msg, 0));
  EXPECT_EQ(2u, msg.message_id);
  EXPECT_EQ(1, destroyed);
  EXPECT_FALSE(queue->Get(&msg, 0));

  // A quitting queue destroys it at once.
  queue->Quit();
  queue->Dispose(new CountedData(&destroyed));
  EXPECT_EQ(2, destroyed);
}

TEST(MessageQueueTest, QuitDropsNewPostsButDeliversQueuedOnes) {
  ScopedFakeClock clock(kStartNanos);
  int destroyed = 0;
  NullHandler handler;
  auto queue = MakeQueue();
  queue->Post(RTC_FROM_HERE, &handler, 1);
  queue->PostDelayed(RTC_FROM_HERE, 10, &handler, 2);
  queue->Quit();
  EXPECT_TRUE(queue->IsQuitting());
  EXPECT_FALSE(queue->IsProcessingMessages());
  queue->Post(RTC_FROM_HERE, &handler, 3, new CountedData(&destroyed));
  queue->PostDelayed(RTC_FROM_HERE, 0, &handler, 4,
                     new CountedData(&destroyed));
  EXPECT_EQ(2, destroyed);

  clock.AdvanceTimeMillis(10);
  Message msg;
  ASSERT_TRUE(queue->Get(&msg));
  EXPECT_EQ(1u, msg.message_id);
  ASSERT_TRUE(queue->Get(&msg));
  EXPECT_EQ(2u, msg.message_id);
  // Quitting and empty: no wait without limit.
  EXPECT_FALSE(queue->Get(&msg));

  queue->Restart();
  queue->Post(RTC_FROM_HERE, &handler, 5);
  EXPECT_EQ(std::vector<uint32_t>{5}, Drain(queue.get()));
}

TEST(MessageQueueTest, GetDelay) {
  ScopedFakeClock clock(kStartNanos);
  NullHandler handler;
  auto queue = MakeQueue();
  EXPECT_EQ(kForever, queue->GetDelay());
  queue->PostDelayed(RTC_FROM_HERE, 30, &handler);
  EXPECT_EQ(30, queue->GetDelay());
  clock.AdvanceTimeMillis(40);
  EXPECT_EQ(0, queue->GetDelay());
  queue->Clear(nullptr);
  queue->Post(RTC_FROM_HERE, &handler);
  queue->PostDelayed(RTC_FROM_HERE, 30, &handler);
  EXPECT_EQ(0, queue->GetDelay());
}

TEST(MessageQueueTest, DestroyedHandlerLeavesNoMessageInAnyQueue) {
  int destroyed = 0;
  NullHandler survivor;
  auto first = MakeQueue();
  auto second = MakeQueue();
  {
    NullHandler doomed;
    first->Post(RTC_FROM_HERE, &doomed, 1, new CountedData(&destroyed));
    first->Post(RTC_FROM_HERE, &survivor, 2);
    second->PostDelayed(RTC_FROM_HERE, 0, &doomed, 3,
                        new CountedData(&destroyed));
    Message peeked;
    ASSERT_TRUE(second->Peek(&peeked));
    EXPECT_EQ(3u, peeked.message_id);
  }
  EXPECT_EQ(2, destroyed);
  EXPECT_EQ(std::vector<uint32_t>{2}, Drain(first.get()));
  EXPECT_TRUE(Drain(second.get()).empty());
}

// Its destructor waits for |thread| to destroy a handler there, which takes
// the queue registry's lock on that thread.
class PayloadWaitingForHandlerTeardown : public MessageData {
 public:
  explicit PayloadWaitingForHandlerTeardown(Thread* thread) : thread_(thread) {}
  ~PayloadWaitingForHandlerTeardown() override {
    thread_->Invoke<void>(RTC_FROM_HERE, [] { NullHandler doomed; });
  }

 private:
  Thread* const thread_;
};

TEST(MessageQueueTest, PayloadsAreDestroyedWithNoLockHeld) {
  auto thread = Thread::Create();
  ASSERT_TRUE(thread->Start());
  auto queue = MakeQueue();
  {
    NullHandler handler;
    queue->Post(RTC_FROM_HERE, &handler, 1,
                new PayloadWaitingForHandlerTeardown(thread.get()));
    queue->PostDelayed(RTC_FROM_HERE, 1000, &handler, 2,
                       new PayloadWaitingForHandlerTeardown(thread.get()));
  }  // Destroying |handler| clears both without deadlocking.
  queue->Post(RTC_FROM_HERE, nullptr, 3,
              new PayloadWaitingForHandlerTeardown(thread.get()));
  queue->Clear(nullptr);
  EXPECT_TRUE(Drain(queue.get()).empty());
}

TEST(MessageQueueTest, DestroyingQueueDestroysPayloadsAndSignals) {
  int destroyed = 0;
  NullHandler handler;
  struct Listener : sigslot::has_slots<> {
    void OnDestroyed() { ++calls; }
    int calls = 0;
  } listener;
  {
    auto queue = MakeQueue();
    queue->SignalQueueDestroyed.connect(&listener, &Listener::OnDestroyed);
    queue->Post(RTC_FROM_HERE, &handler, 1, new CountedData(&destroyed));
    queue->PostDelayed(RTC_FROM_HERE, 100000, &handler, 2,
                       new CountedData(&destroyed));
  }
  EXPECT_EQ(2, destroyed);
  EXPECT_EQ(1, listener.calls);
}

// A handler whose dispatch lasts |duration_ms| of fake time.
class SlowHandler : public MessageHandler {
 public:
  SlowHandler(FakeClock* clock, int duration_ms)
      : clock_(clock), duration_ms_(duration_ms) {}
  void OnMessage(Message*) override { clock_->AdvanceTimeMillis(duration_ms_); }

 private:
  FakeClock* const clock_;
  const int duration_ms_;
};

// Runs in a fresh process: the registry must start empty.
TEST(MessageQueueDeathTest, RegistryGoesWithItsLastQueueAndResetsDispatchTiming) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ScopedFakeClock clock(kStartNanos);
        kiv_test::CapturingLogSink log(LS_INFO);
        bool ok = true;
        const Location from("Caller", "caller.cc:12");
        {
          auto queue = MakeQueue();
          MessageQueue::EnableDispatchTiming();
          SlowHandler fast(&clock, 49);
          Message msg;
          msg.posted_from = from;
          msg.handler = &fast;
          msg.message_id = 3;
          queue->Dispatch(&msg);
          ok = ok && log.Count("to dispatch") == 0;
          SlowHandler slow(&clock, 50);
          msg.handler = &slow;
          queue->Dispatch(&msg);
          ok = ok && log.CountExact(
                         "Message took 50ms to dispatch. Posted from: "
                         "Caller@caller.cc:12 msg_id 3 gCheckPerformance 1") ==
                         1;
        }
        // The last queue went, and with it the registry; a new one starts
        // with the switch off.
        auto queue = MakeQueue();
        SlowHandler slow(&clock, 70);
        Message msg;
        msg.posted_from = from;
        msg.handler = &slow;
        msg.message_id = 4;
        queue->Dispatch(&msg);
        ok = ok && log.Count("ms to dispatch") == 2 &&
             log.Count("msg_id 4 gCheckPerformance 0") == 1;
        exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// A message handler that signals an event.
// Keeps the ids it is handed, on the queue's thread; id 2 posts id 3.
class OrderRecordingHandler : public MessageHandler {
 public:
  explicit OrderRecordingHandler(Thread* thread) : thread_(thread) {}
  void OnMessage(Message* msg) override {
    order.push_back(msg->message_id);
    if (msg->message_id == 2)
      thread_->Post(RTC_FROM_HERE, this, 3);
    if (order.size() == 3)
      done.Set();
  }
  std::vector<uint32_t> order;
  Event done{false, false};

 private:
  Thread* const thread_;
};

// A send served inside Get moves the fake clock and posts a message due at
// once, then an immediate one: the due message is judged against the clock
// as it is now, so it queues behind the immediate one and ahead of what that
// one posts. Judged against the clock read before the send, it was not yet
// due and fell behind both.
TEST(MessageQueueTest, AMessageDueWhenPostedDuringASendIsDueAtOnce) {
  ScopedFakeClock clock(kStartNanos);
  std::unique_ptr<Thread> thread = Thread::Create();
  ASSERT_TRUE(thread->Start());
  OrderRecordingHandler handler(thread.get());
  thread->Invoke<void>(RTC_FROM_HERE, [&] {
    clock.AdvanceTimeMillis(5);
    thread->PostDelayed(RTC_FROM_HERE, 0, &handler, 1);
    thread->Post(RTC_FROM_HERE, &handler, 2);
  });
  ASSERT_TRUE(handler.done.Wait(5000));
  EXPECT_EQ(std::vector<uint32_t>({2, 1, 3}), handler.order);
  thread->Stop();
}

class SignallingHandler : public MessageHandler {
 public:
  void OnMessage(Message*) override { delivered.Set(); }
  Event delivered{false, false};
};

TEST(MessageQueueTest, FakeClockAdvanceWakesAWaitingThreadForLongTimers) {
  // Over both socket servers: an event wait and an epoll wait.
  for (auto make_thread : {&Thread::Create, &Thread::CreateWithSocketServer}) {
    ScopedFakeClock clock(kStartNanos);
    SignallingHandler handler;
    std::unique_ptr<Thread> thread = make_thread();
    ASSERT_TRUE(thread->Start());
    const int kOneHourMs = 3600 * 1000;
    thread->PostDelayed(RTC_FROM_HERE, kOneHourMs, &handler);
    // Let the thread settle into its hour-long wait.
    EXPECT_FALSE(handler.delivered.Wait(50));
    clock.AdvanceTimeMillis(kOneHourMs - 1);
    EXPECT_FALSE(handler.delivered.Wait(50));
    clock.AdvanceTimeMillis(1);
    EXPECT_TRUE(handler.delivered.Wait(5000));
    thread->Stop();
  }
}

}  // namespace
}  // namespace rtc
