#include "ua/provider/modules/rtc_stats_routine.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ua/provider/modules/create_sdp_listener.h"
#include "ua/provider/modules/pc_client_manager.h"
#include "ua/provider/modules/pc_event_listener.h"
#include "webrtc/rtc_base/rtccertificate.h"
#include "ua/provider/modules/shared_data.h"
#include "ua/provider/modules/sync_event.h"
#include "ua/provider/test_support/provider_harness.h"
#include "webrtc/rtc_base/fake_clock.h"
#include "webrtc/rtc_base/refcountedobject.h"
#include "webrtc/rtc_base/thread.h"

namespace {

size_t StatsRequests() {
  size_t count = 0;
  for (const std::string& line : ScriptedPCClient::Log())
    count += line.find(" CollectStats") != std::string::npos;
  return count;
}

// Runs the routine's steps on the SignalingThread, as the routine does.
class StatsRoutineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, InitMediaProvider(nullptr, nullptr, nullptr));
    manager_ = new rtc::RefCountedObject<PCClientManager>();
    list_ = new rtc::RefCountedObject<StatsCallIdList>();
    stop_ = new rtc::RefCountedObject<SyncEvent>();
    routine_ = std::make_shared<RTCStatsRoutine>(list_, manager_, stop_,
                                                 &listener_);
  }
  void TearDown() override {
    OnSignaling([this] { manager_->ClearPCClients(); });
    routine_.reset();
    UninitMediaProvider();
  }
  template <class F>
  void OnSignaling(F f) {
    SharedData::Instance()->GetSignalingThread()->Invoke<void>(RTC_FROM_HERE, f);
  }
  void AddCalls(int n) {
    OnSignaling([this, n] {
      for (int i = 0; i < n; ++i) {
        std::string id = "call" + std::to_string(list_->call_ids().size());
        manager_->GetOrCreatePCClient(nullptr, id, nullptr, nullptr);
        list_->Add(id);
      }
    });
  }
  // One step; the number of statistics requests it made.
  size_t Step() {
    const size_t before = StatsRequests();
    OnSignaling([this] { EXPECT_TRUE(routine_->CollectStats()); });
    return StatsRequests() - before;
  }

  static void FlushRoutineThread() {
    rtc::Event drained(false, false);
    SharedData::Instance()->GetRoutineThread()->GetThread()->PostTask(
        RTC_FROM_HERE, [&drained] { drained.Set(); });
    ASSERT_TRUE(drained.Wait(10000));
  }

  ScopedScriptedPCClients scripted_;
  RecordingListener listener_;
  rtc::scoped_refptr<PCClientManager> manager_;
  rtc::scoped_refptr<StatsCallIdList> list_;
  rtc::scoped_refptr<SyncEvent> stop_;
  std::shared_ptr<RTCStatsRoutine> routine_;
};

TEST_F(StatsRoutineTest, HopCountThinsCollectionAsTheMeetingGrows) {
  // No calls: the status check runs, nothing is collected, nothing counts.
  EXPECT_EQ(0u, Step());
  EXPECT_EQ(0u, routine_->run_index());
  EXPECT_EQ(1u, listener_.Count("OnCheckStatus"));
  AddCalls(2);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(2u, Step());
    EXPECT_EQ(0u, routine_->run_index());
    EXPECT_EQ(1u, RTCStatsRoutine::GetHopCount());
  }
  AddCalls(28);  // 30: every 10th step, this one included
  EXPECT_EQ(30u, Step());
  EXPECT_EQ(10u, RTCStatsRoutine::GetHopCount());
  for (int i = 1; i < 10; ++i)
    EXPECT_EQ(0u, Step()) << i;
  EXPECT_EQ(30u, Step());
  for (int i = 0; i < 3; ++i)
    Step();
  AddCalls(50);  // 80 at run index 4: hop 15, this step does not collect
  EXPECT_EQ(4u, routine_->run_index());
  EXPECT_EQ(0u, Step());
  EXPECT_EQ(15u, RTCStatsRoutine::GetHopCount());
  // Shrinking keeps the hop count.
  OnSignaling([this] {
    while (list_->call_ids().size() > 5)
      list_->Remove(list_->call_ids().back());
  });
  while (routine_->run_index() != 0)
    Step();
  EXPECT_EQ(5u, Step());
  EXPECT_EQ(15u, RTCStatsRoutine::GetHopCount());
  EXPECT_EQ(0u, listener_.off_thread_count());
}

TEST_F(StatsRoutineTest, ACallListedTwiceIsCollectedTwice) {
  AddCalls(1);
  OnSignaling([this] { list_->Add("call0"); });
  EXPECT_EQ(2u, Step());
  OnSignaling([this] { EXPECT_EQ(1u, list_->Remove("call0")); });
  EXPECT_EQ(1u, Step());
}

// The leave clears the list from another thread while the SignalingThread
// waits inside a client's statistics request and so runs that request: the
// step still ends over the calls it started with.
TEST_F(StatsRoutineTest, AListClearedWhileAClientCollectsEndsTheStep) {
  AddCalls(3);
  std::unique_ptr<rtc::Thread> leave_thread = rtc::Thread::Create();
  ASSERT_TRUE(leave_thread->Start());
  std::vector<std::string> collected;
  scripted_.script().while_collecting_stats =
      [&](const std::string& call_id) {
        collected.push_back(call_id);
        if (call_id != "call0")
          return;
        leave_thread->Invoke<void>(RTC_FROM_HERE, [this] {
          OnSignaling([this] { list_->Clear(); });
        });
      };
  EXPECT_EQ(3u, Step());
  scripted_.script().while_collecting_stats = nullptr;
  EXPECT_EQ((std::vector<std::string>{"call0", "call1", "call2"}), collected);
  EXPECT_TRUE(list_->call_ids().empty());
  EXPECT_EQ(0u, Step());
}

// The fake clock outlives the provider's threads, which read it until
// TearDown stops them.
class StatsRoutineOnFakeClockTest : public StatsRoutineTest {
 protected:
  rtc::ScopedFakeClock clock_;
};

TEST_F(StatsRoutineOnFakeClockTest, RunsEvery996MsUntilItsStopEvent) {
  SharedData::Instance()->GetRoutineThread()->PostRepeatingTask(
      RTC_FROM_HERE, routine_, RTCStatsRoutine::kIntervalMs);
  clock_.AdvanceTimeMillis(995);
  ProviderHarness::FlushSignalingThread();
  EXPECT_EQ(0u, listener_.Count("OnCheckStatus"));
  clock_.AdvanceTimeMillis(1);
  ASSERT_TRUE(listener_.WaitFor("OnCheckStatus"));
  // The next step is due 996 ms after this one has finished on the
  // RoutineThread.
  FlushRoutineThread();
  clock_.AdvanceTimeMillis(996);
  ASSERT_TRUE(listener_.WaitFor("OnCheckStatus", nullptr, 1));
  FlushRoutineThread();
  stop_->Set();
  clock_.AdvanceTimeMillis(996);
  // The step that sees the event ends the routine: nothing more runs.
  FlushRoutineThread();
  clock_.AdvanceTimeMillis(5000);
  ProviderHarness::FlushSignalingThread();
  EXPECT_EQ(2u, listener_.Count("OnCheckStatus"));
}

}  // namespace
