#include "webrtc/system_wrappers/include/process_thread.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include <cstdlib>
#include <thread>

#include "gtest/gtest.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/fake_clock.h"
#include "webrtc/rtc_base/mutex.h"

namespace webrtc {
namespace {

constexpr int kWaitMs = 5000;

class CountingModule : public Module {
 public:
  explicit CountingModule(int64_t interval_ms) : interval_ms_(interval_ms) {}

  int64_t TimeUntilNextProcess() override { return interval_ms_; }
  void Process() override {
    ++calls_;
    processed_.Set();
  }
  void ProcessThreadAttached(ProcessThread* thread) override {
    std::lock_guard<std::mutex> lock(mutex_);
    attached_.push_back(thread);
  }

  int calls() const { return calls_; }
  bool WaitForCall() { return processed_.Wait(kWaitMs); }
  std::vector<ProcessThread*> attached() {
    std::lock_guard<std::mutex> lock(mutex_);
    return attached_;
  }

 private:
  const int64_t interval_ms_;
  std::atomic<int> calls_{0};
  rtc::Event processed_{false, false};
  std::mutex mutex_;
  std::vector<ProcessThread*> attached_;
};

class ProcessThreadTest : public ::testing::Test {
 protected:
  ~ProcessThreadTest() override { thread_->Stop(); }

  // Runs one more pass and waits for it: every module due by now has run.
  void Drain() {
    rtc::Event done(false, false);
    thread_->PostTask(rtc::NewClosure([&done] { done.Set(); }));
    ASSERT_TRUE(done.Wait(kWaitMs));
  }

  rtc::ScopedFakeClock clock_{1000 * rtc::kNumNanosecsPerSec};
  std::unique_ptr<ProcessThread> thread_ = ProcessThread::Create("ProcessThreadTest");
};

TEST_F(ProcessThreadTest, CallsAModuleAtTheIntervalItAsksFor) {
  CountingModule module(10000);
  thread_->RegisterModule(&module, RTC_FROM_HERE);
  thread_->Start();
  Drain();
  EXPECT_EQ(0, module.calls());

  clock_.AdvanceTimeMillis(10000);
  ASSERT_TRUE(module.WaitForCall());
  Drain();  // The pass has taken the module's next time.
  EXPECT_EQ(1, module.calls());

  clock_.AdvanceTimeMillis(9999);
  Drain();
  EXPECT_EQ(1, module.calls());
  clock_.AdvanceTimeMillis(1);
  ASSERT_TRUE(module.WaitForCall());
  EXPECT_EQ(2, module.calls());
  thread_->DeRegisterModule(&module);
}

TEST_F(ProcessThreadTest, OverdueModuleIsCalledOnEveryPass) {
  CountingModule module(-5);
  thread_->RegisterModule(&module, RTC_FROM_HERE);
  thread_->Start();
  // The clock stands still, yet the module keeps being called.
  for (int call = 0; call < 3; ++call)
    ASSERT_TRUE(module.WaitForCall());
  thread_->DeRegisterModule(&module);
}

TEST_F(ProcessThreadTest, WakeUpRunsAModuleOnTheNextPassWhateverItsInterval) {
  CountingModule module(1000000);
  thread_->RegisterModule(&module, RTC_FROM_HERE);
  thread_->Start();
  Drain();
  thread_->WakeUp(&module);
  ASSERT_TRUE(module.WaitForCall());
  Drain();
  EXPECT_EQ(1, module.calls());
  thread_->DeRegisterModule(&module);
}

// A module whose passes take its own lock, as a receive-side estimator's do,
// and whose work arrives on another thread, which wakes the process thread
// with that lock held (an estimate sent on, under the estimator's lock, to a
// module that brings its report forward).
class LockedModule : public Module {
 public:
  int64_t TimeUntilNextProcess() override {
    rtc::MutexLock lock(&mutex_);
    return 1000000;
  }
  void Process() override {
    {
      rtc::MutexLock lock(&mutex_);
      ++passes_;
    }
    processed_.Set();
  }
  // Delivery: new work under the lock, and the wake-up with it held.
  void Deliver(ProcessThread* thread) {
    rtc::MutexLock lock(&mutex_);
    thread->WakeUp(this);
  }
  bool WaitForPass() { return processed_.Wait(kWaitMs); }
  int passes() {
    rtc::MutexLock lock(&mutex_);
    return passes_;
  }

 private:
  rtc::Mutex mutex_;
  int passes_ RTC_GUARDED_BY(mutex_) = 0;
  rtc::Event processed_{false, false};
};

TEST_F(ProcessThreadTest, WakeUpWithALockHeldThatThePassesTakeRunsThePass) {
  constexpr int kDeliveries = 200;
  LockedModule module;
  thread_->RegisterModule(&module, RTC_FROM_HERE);
  thread_->Start();
  Drain();
  rtc::Event delivered(false, false);
  std::atomic<int> passes_seen{0};
  // Each wake-up lands while the pass of the one before still runs, so that
  // a wake-up waiting for the process thread's own lock would deadlock.
  std::thread delivery([&] {
    for (int i = 0; i < kDeliveries; ++i) {
      module.Deliver(thread_.get());
      if (module.WaitForPass()) ++passes_seen;
    }
    delivered.Set();
  });
  if (!delivered.Wait(kWaitMs * 4)) {
    // Deadlocked threads cannot be joined: end here rather than hang.
    ADD_FAILURE() << "the delivery and the process thread deadlocked";
    std::abort();
  }
  delivery.join();
  Drain();
  EXPECT_EQ(kDeliveries, passes_seen.load());
  EXPECT_EQ(kDeliveries, module.passes());
  thread_->DeRegisterModule(&module);
}

TEST_F(ProcessThreadTest, WakeUpBeforeDeRegisterDoesNotReachTheNextModuleThere) {
  CountingModule module(1000000);
  thread_->RegisterModule(&module, RTC_FROM_HERE);
  thread_->Start();
  Drain();
  thread_->Stop();
  thread_->WakeUp(&module);
  thread_->DeRegisterModule(&module);
  // Registered again (as another module made at the same address would be):
  // the earlier wake-up is gone.
  thread_->RegisterModule(&module, RTC_FROM_HERE);
  thread_->Start();
  Drain();
  EXPECT_EQ(0, module.calls());
  thread_->DeRegisterModule(&module);
}

TEST_F(ProcessThreadTest, AttachesModulesOnStartAndDetachesThemOnStop) {
  CountingModule early(1000000), late(1000000);
  thread_->RegisterModule(&early, RTC_FROM_HERE);
  EXPECT_TRUE(early.attached().empty());
  thread_->Start();
  thread_->RegisterModule(&late, RTC_FROM_HERE);
  thread_->Stop();
  thread_->Start();
  thread_->DeRegisterModule(&late);
  ProcessThread* self = thread_.get();
  EXPECT_EQ(early.attached(), (std::vector<ProcessThread*>{self, nullptr, self}));
  EXPECT_EQ(late.attached(), (std::vector<ProcessThread*>{self, nullptr, self, nullptr}));
  thread_->DeRegisterModule(&early);
}

TEST_F(ProcessThreadTest, TaskPostedBeforeStartRunsAfterStart) {
  rtc::Event ran(false, false);
  thread_->PostTask(rtc::NewClosure([&ran] { ran.Set(); }));
  EXPECT_FALSE(ran.Wait(0));
  thread_->Start();
  EXPECT_TRUE(ran.Wait(kWaitMs));
}

// Records whether it ran and whether it was deleted.
class WatchedTask : public rtc::QueuedTask {
 public:
  WatchedTask(bool result, bool* ran, bool* deleted) : result_(result), ran_(ran), deleted_(deleted) {}
  ~WatchedTask() override { *deleted_ = true; }
  bool Run() override {
    *ran_ = true;
    return result_;
  }

 private:
  const bool result_;
  bool* const ran_;
  bool* const deleted_;
};

TEST_F(ProcessThreadTest, TaskThatTakesOverItsLifetimeIsNotDeleted) {
  bool ran = false, deleted = false;
  auto* task = new WatchedTask(false, &ran, &deleted);
  thread_->PostTask(std::unique_ptr<rtc::QueuedTask>(task));
  thread_->Start();
  Drain();
  EXPECT_TRUE(ran);
  EXPECT_FALSE(deleted);
  delete task;
}

TEST(ProcessThreadLifetimeTest, TasksQueuedAtDestructionAreDeletedUnrun) {
  bool ran = false, deleted = false;
  {
    auto thread = ProcessThread::Create("Unstarted");
    thread->PostTask(std::make_unique<WatchedTask>(true, &ran, &deleted));
  }
  EXPECT_FALSE(ran);
  EXPECT_TRUE(deleted);
}

TEST(ProcessThreadRealTimeTest, CallsAShortIntervalModuleRepeatedly) {
  CountingModule module(5);
  auto thread = ProcessThread::Create("RealTime");
  thread->RegisterModule(&module, RTC_FROM_HERE);
  thread->Start();
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(module.WaitForCall());
  thread->Stop();
  thread->DeRegisterModule(&module);
}

}  // namespace
}  // namespace webrtc
