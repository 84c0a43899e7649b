#include "webrtc/rtc_base/sigslot.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"

namespace {

// Records the order in which receivers are called.
struct Log {
  std::vector<std::string> calls;
};

template <class Policy>
class Receiver : public sigslot::has_slots<Policy> {
 public:
  Receiver(Log* log, std::string name) : log_(log), name_(std::move(name)) {}
  void OnInt(int value) {
    log_->calls.push_back(name_ + ":" + std::to_string(value));
  }
  void OnOther(int value) {
    log_->calls.push_back(name_ + "/other:" + std::to_string(value));
  }

 private:
  Log* log_;
  std::string name_;
};

template <class Policy>
class SigslotTest : public ::testing::Test {};

using Policies =
    ::testing::Types<sigslot::single_threaded, sigslot::multi_threaded_local>;
TYPED_TEST_SUITE(SigslotTest, Policies);

TYPED_TEST(SigslotTest, CallsConnectionsInConnectionOrder) {
  Log log;
  Receiver<TypeParam> a(&log, "a");
  Receiver<TypeParam> b(&log, "b");
  sigslot::signal1<int, TypeParam> signal;
  signal.connect(&b, &Receiver<TypeParam>::OnInt);
  signal.connect(&a, &Receiver<TypeParam>::OnInt);
  signal.connect(&b, &Receiver<TypeParam>::OnOther);
  signal(7);
  EXPECT_EQ((std::vector<std::string>{"b:7", "a:7", "b/other:7"}), log.calls);

  // Disconnecting a receiver drops all of its connections.
  log.calls.clear();
  signal.disconnect(&b);
  signal.emit(8);
  EXPECT_EQ((std::vector<std::string>{"a:8"}), log.calls);
}

TYPED_TEST(SigslotTest, DestroyedReceiverIsDisconnectedEverywhere) {
  Log log;
  sigslot::signal1<int, TypeParam> first;
  sigslot::signal1<int, TypeParam> second;
  Receiver<TypeParam> stays(&log, "stays");
  {
    Receiver<TypeParam> goes(&log, "goes");
    first.connect(&goes, &Receiver<TypeParam>::OnInt);
    second.connect(&goes, &Receiver<TypeParam>::OnInt);
    second.connect(&stays, &Receiver<TypeParam>::OnInt);
  }
  EXPECT_TRUE(first.is_empty());
  EXPECT_FALSE(second.is_empty());
  first(1);
  second(2);
  EXPECT_EQ((std::vector<std::string>{"stays:2"}), log.calls);
}

TYPED_TEST(SigslotTest, DestroyedSignalIsForgottenByReceiver) {
  Log log;
  Receiver<TypeParam> receiver(&log, "r");
  {
    sigslot::signal1<int, TypeParam> signal;
    signal.connect(&receiver, &Receiver<TypeParam>::OnInt);
  }
  // Would touch the destroyed signal if it were still remembered.
  receiver.disconnect_all();
  SUCCEED();
}

// Receivers that change the connection list while they are being called.
template <class Policy>
class Meddler : public sigslot::has_slots<Policy> {
 public:
  using Signal = sigslot::signal1<int, Policy>;
  std::function<void(int)> action;
  int calls = 0;
  void OnInt(int value) {
    ++calls;
    if (action)
      action(value);
  }
};

TYPED_TEST(SigslotTest, ReceiverMayDisconnectItselfAndOthersWhileCalled) {
  using M = Meddler<TypeParam>;
  typename M::Signal signal;
  M first, second, third;
  first.action = [&](int) {
    signal.disconnect(&first);
    signal.disconnect(&second);
  };
  signal.connect(&first, &M::OnInt);
  signal.connect(&second, &M::OnInt);
  signal.connect(&third, &M::OnInt);
  signal(1);
  signal(2);
  EXPECT_EQ(1, first.calls);
  EXPECT_EQ(0, second.calls);
  EXPECT_EQ(2, third.calls);
}

TYPED_TEST(SigslotTest, ConnectionMadeWhileEmittingIsCalledFromNextEmission) {
  using M = Meddler<TypeParam>;
  typename M::Signal signal;
  M first, late;
  first.action = [&](int) {
    if (first.calls == 1)
      signal.connect(&late, &M::OnInt);
  };
  signal.connect(&first, &M::OnInt);
  signal(1);
  EXPECT_EQ(0, late.calls);
  signal(2);
  EXPECT_EQ(1, late.calls);
}

TYPED_TEST(SigslotTest, ReceiverMayEmitTheSameSignalAgain) {
  using M = Meddler<TypeParam>;
  typename M::Signal signal;
  M first, second;
  first.action = [&](int value) {
    if (value > 0)
      signal(value - 1);
  };
  signal.connect(&first, &M::OnInt);
  signal.connect(&second, &M::OnInt);
  signal(2);  // 2 -> 1 -> 0, each reaching both receivers.
  EXPECT_EQ(3, first.calls);
  EXPECT_EQ(3, second.calls);
}

TYPED_TEST(SigslotTest, ReceiverMayDestroyTheSignalThatCallsIt) {
  using M = Meddler<TypeParam>;
  auto signal = std::make_unique<typename M::Signal>();
  M first, second;
  first.action = [&](int) { signal.reset(); };
  signal->connect(&first, &M::OnInt);
  signal->connect(&second, &M::OnInt);
  (*signal)(1);
  EXPECT_EQ(nullptr, signal);
  EXPECT_EQ(1, first.calls);
  EXPECT_EQ(0, second.calls);
}

// Disconnects before its members go, so that an emission on another thread
// never reaches a half-destroyed object.
class Counter : public sigslot::has_slots<sigslot::multi_threaded_local> {
 public:
  ~Counter() override { disconnect_all(); }
  void OnInt(int) { ++calls; }
  std::atomic<int> calls{0};
};

TEST(SigslotLockedTest, OtherThreadConnectsAndDisconnectsWhileOwnerEmits) {
  sigslot::signal1<int, sigslot::multi_threaded_local> signal;
  std::atomic<bool> stop(false);
  std::thread emitter([&] {
    while (!stop)
      signal(0);
  });
  std::vector<std::unique_ptr<Counter>> receivers;
  for (int i = 0; i < 200; ++i) {
    receivers.push_back(std::make_unique<Counter>());
    signal.connect(receivers.back().get(), &Counter::OnInt);
    if (i % 3 == 0)
      receivers[i / 2].reset();
  }
  stop = true;
  emitter.join();

  // Exactly the surviving receivers are still connected.
  int alive = 0;
  int before = 0;
  for (auto& r : receivers) {
    if (r) {
      ++alive;
      before += r->calls;
    }
  }
  signal(0);
  int after = 0;
  for (auto& r : receivers) {
    if (r)
      after += r->calls;
  }
  EXPECT_EQ(before + alive, after);
}

// A signal's destruction takes the signal's lock, then its receivers'; a
// receiver's destruction must not take them the other way round, or a
// signal and its receiver destroyed on two threads at once wait for each
// other for ever. Each round destroys a signal on one thread while one of
// its receivers is destroyed on a second and the other receiver is
// connected to and disconnected from a second signal on a third.
TEST(SigslotLockedTest, SignalAndReceiversChangedOnThreeThreadsAtOnce) {
  constexpr int kRounds = 2000;
  auto rounds = std::async(std::launch::async, [] {
    for (int round = 0; round < kRounds; ++round) {
      auto doomed_signal =
          std::make_unique<sigslot::signal1<int, sigslot::multi_threaded_local>>();
      sigslot::signal1<int, sigslot::multi_threaded_local> lasting_signal;
      auto doomed_receiver = std::make_unique<Counter>();
      Counter lasting_receiver;
      doomed_signal->connect(doomed_receiver.get(), &Counter::OnInt);
      doomed_signal->connect(&lasting_receiver, &Counter::OnInt);
      lasting_signal.connect(doomed_receiver.get(), &Counter::OnInt);

      std::atomic<int> ready(0);
      auto start_together = [&ready] {
        ++ready;
        while (ready < 3)
          std::this_thread::yield();
      };
      std::thread destroys_signal([&] {
        start_together();
        doomed_signal.reset();
      });
      std::thread destroys_receiver([&] {
        start_together();
        doomed_receiver.reset();
      });
      std::thread reconnects([&] {
        start_together();
        lasting_signal.connect(&lasting_receiver, &Counter::OnInt);
        lasting_signal.disconnect(&lasting_receiver);
        lasting_signal.connect(&lasting_receiver, &Counter::OnInt);
      });
      destroys_signal.join();
      destroys_receiver.join();
      reconnects.join();

      // Only the lasting pair is left connected, once.
      lasting_signal(0);
      if (lasting_receiver.calls != 1)
        return round;
      lasting_signal.disconnect(&lasting_receiver);
      if (!lasting_signal.is_empty())
        return round;
    }
    return kRounds;
  });
  // Bounds a deadlock: the threads of a deadlocked round cannot be joined.
  if (rounds.wait_for(std::chrono::minutes(3)) != std::future_status::ready) {
    std::fprintf(stderr, "signal and receiver destruction deadlocked\n");
    std::abort();
  }
  EXPECT_EQ(kRounds, rounds.get());
}

}  // namespace
