#include "webrtc/system_wrappers/include/process_thread_waker.h"

#include <atomic>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/system_wrappers/include/recording_process_thread_for_test.h"

namespace webrtc {
namespace {

constexpr int kWakerWaitMs = 5000;

class IdleModule : public Module {
 public:
  int64_t TimeUntilNextProcess() override { return 1000; }
  void Process() override {}
};

TEST(ProcessThreadWakerTest, WakesTheAttachedThreadForTheModuleAttachedWithIt) {
  // The module registered on the thread may be another object than the
  // waker's owner (a stream's process face).
  IdleModule registered;
  test::RecordingProcessThread first, second;
  ProcessThreadWaker waker;
  // Never attached: nothing.
  EXPECT_FALSE(waker.attached());
  waker.Wake();
  struct Step {
    ProcessThread* attach;
    bool attached;
    std::vector<Module*> first_woken;
    std::vector<Module*> second_woken;
  };
  const Step steps[] = {
      {&first, true, {&registered}, {}},              // Attached.
      {nullptr, false, {&registered}, {}},            // Detached: nothing more.
      {&second, true, {&registered}, {&registered}},  // Attached to another thread.
  };
  for (const Step& step : steps) {
    waker.Attach(step.attach, &registered);
    EXPECT_EQ(step.attached, waker.attached());
    waker.Wake();
    EXPECT_EQ(step.first_woken, first.woken);
    EXPECT_EQ(step.second_woken, second.woken);
  }
}

// Its wake-up blocks until released, and counts the wake-ups in progress.
class BlockingProcessThread : public test::RecordingProcessThread {
 public:
  void WakeUp(Module* module) override {
    ++in_wake_up;
    entered.Set();
    release.Wait(rtc::Event::kForever);
    RecordingProcessThread::WakeUp(module);
    --in_wake_up;
  }
  std::atomic<int> in_wake_up{0};
  rtc::Event entered{false, false};
  rtc::Event release{false, false};
};

TEST(ProcessThreadWakerTest, DetachWaitsForTheWakeUpInProgress) {
  IdleModule module;
  BlockingProcessThread thread;
  ProcessThreadWaker waker;
  waker.Attach(&thread, &module);
  std::thread waking([&] { waker.Wake(); });
  ASSERT_TRUE(thread.entered.Wait(kWakerWaitMs));
  rtc::Event detached(false, false);
  std::atomic<int> in_wake_up_at_detach{-1};
  std::thread detaching([&] {
    waker.Attach(nullptr, nullptr);
    in_wake_up_at_detach = thread.in_wake_up.load();
    detached.Set();
  });
  // The owner may free the thread once detached: the detach must not end
  // while the wake-up still uses it.
  EXPECT_FALSE(detached.Wait(20));
  thread.release.Set();
  ASSERT_TRUE(detached.Wait(kWakerWaitMs));
  waking.join();
  detaching.join();
  EXPECT_EQ(0, in_wake_up_at_detach.load());
  EXPECT_FALSE(waker.attached());
}

}  // namespace
}  // namespace webrtc
