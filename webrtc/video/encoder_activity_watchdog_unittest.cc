#include "webrtc/video/encoder_activity_watchdog.h"

#include <atomic>
#include <string>

#include "gtest/gtest.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace webrtc {
namespace {

constexpr int kWaitMs = 10000;

class RecordingOwner : public EncoderActivityWatchdog::Owner {
 public:
  void SignalEncoderTimedOut() override { signals += "T"; }
  void SignalEncoderActive() override { signals += "A"; }
  std::string signals;  // the worker queue's
  WeakReferenceOwner refs;
};

class EncoderActivityWatchdogTest : public ::testing::Test {
 protected:
  // Runs `task` on the queue and waits for it.
  template <typename Task>
  void OnQueue(Task&& task) {
    rtc::Event done(false, false);
    queue_.PostTask([&] {
      task();
      done.Set();
    });
    ASSERT_TRUE(done.Wait(kWaitMs));
  }
  // One watchdog period on the fake clock, then the queue drained.
  void Period() {
    clock_.AdvanceTimeMillis(EncoderActivityWatchdog::kPeriodMs);
    OnQueue([] {});
  }
  std::string Signals() {
    std::string signals;
    OnQueue([&] { signals = owner_.signals; });
    return signals;
  }

  rtc::ScopedFakeClock clock_;
  rtc::TaskQueue queue_{"Worker"};
  RecordingOwner owner_;
  EncoderActivityWatchdog* watchdog_ = nullptr;
};

TEST_F(EncoderActivityWatchdogTest, SignalsTimeOutOnceAndActivityOnTheFirstPeriodWithFrames) {
  OnQueue([&] { watchdog_ = EncoderActivityWatchdog::Start(&owner_, owner_.refs.GetRef()); });
  watchdog_->OnEncodedFrame();
  Period();
  EXPECT_EQ("", Signals());
  Period();
  EXPECT_EQ("T", Signals());
  Period();
  EXPECT_EQ("T", Signals());
  watchdog_->OnEncodedFrame();
  Period();
  EXPECT_EQ("TA", Signals());
  Period();
  EXPECT_EQ("TAT", Signals());
  OnQueue([&] { watchdog_->Stop(); });
  Period();
  Period();
  EXPECT_EQ("TAT", Signals());
}

TEST_F(EncoderActivityWatchdogTest, EndsOnceItsOwnerIsGone) {
  OnQueue([&] { watchdog_ = EncoderActivityWatchdog::Start(&owner_, owner_.refs.GetRef()); });
  OnQueue([&] { owner_.refs.Invalidate(); });
  Period();
  Period();
  EXPECT_EQ("", Signals());
}

}  // namespace
}  // namespace webrtc
