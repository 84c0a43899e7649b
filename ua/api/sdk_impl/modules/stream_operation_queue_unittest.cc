#include "ua/api/sdk_impl/modules/stream_operation_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "test/support/recorded_lines.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace {

class StreamOperationQueueTest : public ::testing::Test {
 protected:
  StreamOperationQueueTest()
      : looper_("StreamQueueTestLooper"),
        queue_(&handle_) {
    clock_.AdvanceTimeMillis(1000);
    handle_.looper = &looper_;
    looper_.Start();
  }
  ~StreamOperationQueueTest() override {
    looper_.Stop(true);
    handle_.looper = nullptr;
  }

  // Returns once the looper has run everything due now.
  void Drain() {
    rtc::Event done(false, false);
    PostStreamTask(&handle_, "drain", [&done] { done.Set(); }, 0);
    ASSERT_TRUE(done.Wait(10000));
  }
  void Advance(int64_t ms) {
    clock_.AdvanceTimeMillis(ms);
    Drain();
  }
  // A work closure that records its run, the thread it ran on, and returns `code`.
  StreamOperationQueue<std::string>::Work Op(const std::string& name, int code = 0) {
    return [this, name, code] {
      threads_.Add(std::this_thread::get_id());
      runs_.Add(name);
      return code;
    };
  }
  std::vector<std::string> Runs() { return runs_.Lines(); }
  std::vector<std::thread::id> Threads() { return threads_.All(); }

  rtc::ScopedFakeClock clock_;
  Looper looper_;
  LooperHandle handle_;
  std::vector<std::string> timeouts_;
  StreamOperationQueue<std::string> queue_;
  kiv_test::RecordedLines runs_;
  kiv_test::Recorded<std::thread::id> threads_;
};

TEST_F(StreamOperationQueueTest, OneOperationPerKeyLaterOnesParked) {
  EXPECT_EQ(7, queue_.Run("a", ".sub_w", "first", Op("a1", 7)));
  EXPECT_EQ(SDK_RESULT_PARKED, queue_.Run("a", ".resub_w", "second", Op("a2")));
  EXPECT_EQ(0, queue_.Run("b", ".sub_w", "other", Op("b1")));  // keys are independent
  EXPECT_EQ((std::vector<std::string>{"a1", "b1"}), Runs());
  EXPECT_EQ(std::this_thread::get_id(), Threads()[0]);
  std::string running;
  ASSERT_TRUE(queue_.GetRunning("a", &running));
  EXPECT_EQ("first", running);
  EXPECT_EQ(1u, queue_.WaitingCount("a"));
}

TEST_F(StreamOperationQueueTest, ParkedOperationStarts100MsAfterThePredecessorOnTheLooper) {
  queue_.Run("a", ".pub_w", "first", Op("a1"));
  queue_.Run("a", ".repub_w", "second", Op("a2"));
  queue_.Run("a", ".unpub_w", "third", Op("a3"));
  Advance(500);
  EXPECT_EQ(1u, Runs().size());  // nothing moves before the first ends

  queue_.RunWaiting("a");
  std::string running;
  ASSERT_TRUE(queue_.GetRunning("a", &running));
  EXPECT_EQ("second", running);  // recorded at once, run later
  Advance(99);
  EXPECT_EQ(1u, Runs().size());
  Advance(1);
  ASSERT_EQ(2u, Runs().size());
  EXPECT_EQ("a2", Runs()[1]);
  EXPECT_NE(std::this_thread::get_id(), Threads()[1]);
  // A new operation still queues behind the parked one.
  EXPECT_EQ(SDK_RESULT_PARKED, queue_.Run("a", ".pub_w", "fourth", Op("a4")));
  queue_.RunWaiting("a");
  Advance(100);
  EXPECT_EQ("a3", Runs()[2]);
  queue_.RunWaiting("a");
  Advance(100);
  EXPECT_EQ((std::vector<std::string>{"a1", "a2", "a3", "a4"}), Runs());
  queue_.RunWaiting("a");
  queue_.RunWaiting("a");  // nothing running: no effect
  EXPECT_EQ(0, queue_.Run("a", ".pub_w", "fifth", Op("a5")));
  EXPECT_EQ("a5", Runs().back());
}

TEST_F(StreamOperationQueueTest, PostedOperationEndedBeforeItRanDoesNotRun) {
  queue_.Run("a", ".pub_w", "first", Op("a1"));
  queue_.Run("a", ".repub_w", "second", Op("a2"));
  queue_.RunWaiting("a");  // "second" is posted and counts as running
  queue_.RunWaiting("a");  // ... and is ended before its turn
  Advance(1000);
  EXPECT_EQ(std::vector<std::string>{"a1"}, Runs());
  // The key is free: exactly one operation runs under it again.
  EXPECT_EQ(0, queue_.Run("a", ".pub_w", "third", Op("a3")));
  EXPECT_EQ(SDK_RESULT_PARKED, queue_.Run("a", ".pub_w", "fourth", Op("a4")));
}

// A worker waits for the provider's thread, which may use the queue itself
// meanwhile: the worker must not hold the queue's lock.
TEST_F(StreamOperationQueueTest, WorkerMayWaitForAnotherThreadUsingTheQueue) {
  rtc::Event other_ran(false, false);
  std::atomic<int> other_result{-1};
  std::thread other;
  const int result = queue_.Run("a", ".pub_w", "first", [&] {
    other = std::thread([&] {
      other_result = queue_.Run("b", ".sub_w", "other", Op("b1"));
      other_ran.Set();
    });
    return other_ran.Wait(10000) ? 0 : -1;
  });
  other.join();
  EXPECT_EQ(0, result);
  EXPECT_EQ(0, other_result);
}

TEST_F(StreamOperationQueueTest, FailingParkedWorkerResumesTheNextItself) {
  queue_.Run("a", ".sub_w", "first", Op("a1"));
  auto failing = [this] {
    Op("a2")();
    queue_.RunWaiting("a");  // a worker's failure path calls the queue again
    return -1;
  };
  queue_.Run("a", ".sub_w", "second", failing);
  queue_.Run("a", ".sub_w", "third", Op("a3"));
  queue_.RunWaiting("a");
  Advance(100);
  Advance(100);
  EXPECT_EQ((std::vector<std::string>{"a1", "a2", "a3"}), Runs());
}

TEST_F(StreamOperationQueueTest, AcceptedOperationWithoutResultReleasesItsKey) {
  queue_.Run("DEFAULT_PUBLISH_CALLID", ".pub_w", "publish", Op("p1"));
  queue_.Accepted("DEFAULT_PUBLISH_CALLID", "invoke-1",
                  [this] { timeouts_.push_back("publish"); });
  queue_.Run("DEFAULT_PUBLISH_CALLID", ".unpub_w", "unpublish", Op("p2"));
  Advance(kStreamResultTimeoutMs - 1);
  EXPECT_TRUE(timeouts_.empty());
  Advance(1);
  ASSERT_EQ(1u, timeouts_.size());
  EXPECT_EQ("publish", timeouts_[0]);
  Advance(kParkedOperationDelayMs);
  EXPECT_EQ((std::vector<std::string>{"p1", "p2"}), Runs());

  // The late result of the released operation does not end the one now running.
  queue_.Run("DEFAULT_PUBLISH_CALLID", ".pub_w", "publish again", Op("p3"));
  queue_.RunWaiting("DEFAULT_PUBLISH_CALLID", "invoke-1");
  std::string running;
  ASSERT_TRUE(queue_.GetRunning("DEFAULT_PUBLISH_CALLID", &running));
  EXPECT_EQ("unpublish", running);
}

TEST_F(StreamOperationQueueTest, ResultInTimeDisarmsTheTimeout) {
  queue_.Run("a", ".sub_w", "first", Op("a1"));
  queue_.Accepted("a", "invoke-1", [this] { timeouts_.push_back("first"); });
  Advance(1000);
  queue_.RunWaiting("a", "invoke-1");
  queue_.Run("a", ".sub_w", "second", Op("a2"));
  queue_.Accepted("a", "invoke-2", [this] { timeouts_.push_back("second"); });
  Advance(kStreamResultTimeoutMs - 1000);  // the first one's time-out comes due
  EXPECT_TRUE(timeouts_.empty());
  std::string running;
  EXPECT_TRUE(queue_.GetRunning("a", &running));
  EXPECT_EQ("second", running);
}

TEST_F(StreamOperationQueueTest, ClearDropsParkedOperationsEvenWhenAlreadyPosted) {
  queue_.Run("a", ".sub_w", "first", Op("a1"));
  queue_.Run("a", ".sub_w", "second", Op("a2"));
  queue_.Run("b", ".sub_w", "other", Op("b1"));
  queue_.Run("b", ".sub_w", "other2", Op("b2"));
  queue_.RunWaiting("a");  // "second" is posted, due in 100 ms
  queue_.Clear();
  Advance(1000);
  EXPECT_EQ((std::vector<std::string>{"a1", "b1"}), Runs());
  std::string running;
  EXPECT_FALSE(queue_.GetRunning("a", &running));
  EXPECT_EQ(0u, queue_.WaitingCount("b"));
  EXPECT_EQ(0, queue_.Run("a", ".sub_w", "fresh", Op("a3")));
}

TEST_F(StreamOperationQueueTest, DropForgetsOneKeyAndItsPostedSuccessor) {
  queue_.Run("a", ".sub_w", "first", Op("a1"));
  queue_.Run("a", ".sub_w", "second", Op("a2"));
  queue_.Run("a", ".sub_w", "third", Op("a3"));
  queue_.Run("b", ".sub_w", "other", Op("b1"));
  queue_.Run("b", ".sub_w", "other2", Op("b2"));
  queue_.RunWaiting("a");  // "second" is posted, due in 100 ms
  queue_.Accepted("b", "invoke-b", nullptr);
  std::string invoke_id = "unchanged";
  EXPECT_TRUE(queue_.Drop("a", &invoke_id));
  EXPECT_EQ("", invoke_id);  // "second" was never accepted
  EXPECT_FALSE(queue_.Drop("a"));
  queue_.RunWaiting("b");
  Advance(1000);
  EXPECT_TRUE(queue_.Drop("b", &invoke_id));
  EXPECT_EQ("", invoke_id);  // "other2" runs now, not yet accepted
  // Neither the posted nor the parked operation of "a" ran; "b" went on.
  EXPECT_EQ((std::vector<std::string>{"a1", "b1", "b2"}), Runs());
  EXPECT_EQ(0u, queue_.WaitingCount("a"));
  EXPECT_EQ(0, queue_.Run("a", ".sub_w", "fresh", Op("a4")));
}

TEST_F(StreamOperationQueueTest, KeyOfInvokeFindsOnlyAcceptedRunningOperations) {
  queue_.Run("a", ".sub_w", "first", Op("a1"));
  queue_.Run("b", ".sub_w", "other", Op("b1"));
  queue_.Accepted("b", "invoke-b", nullptr);
  EXPECT_EQ("b", queue_.KeyOfInvoke("invoke-b"));
  EXPECT_EQ("", queue_.KeyOfInvoke("invoke-x"));
  EXPECT_EQ("", queue_.KeyOfInvoke(""));  // "a" runs but was never accepted
  queue_.RunWaiting("b", "invoke-b");
  EXPECT_EQ("", queue_.KeyOfInvoke("invoke-b"));
}

TEST(StreamOperationQueueLifetimeTest, TasksOfADestroyedQueueDoNothing) {
  rtc::ScopedFakeClock clock;
  Looper looper("StreamQueueLifetimeLooper");
  LooperHandle handle{&looper};
  looper.Start();
  std::atomic<int> runs{0};
  {
    StreamOperationQueue<int> queue(&handle);
    // Key "a": accepted, its time-out pending. Key "b": a parked operation posted.
    queue.Run("a", ".pub_w", 1, [] { return 0; });
    queue.Accepted("a", "invoke", [&runs] { ++runs; });
    queue.Run("b", ".pub_w", 1, [] { return 0; });
    queue.Run("b", ".pub_w", 2, [&runs] { return ++runs; });
    queue.RunWaiting("b");
  }
  clock.AdvanceTimeMillis(kStreamResultTimeoutMs + 1000);
  rtc::Event done(false, false);
  PostStreamTask(&handle, "drain", [&done] { done.Set(); }, 0);
  ASSERT_TRUE(done.Wait(10000));
  EXPECT_EQ(0, runs);
  looper.Stop(true);
}

}  // namespace
