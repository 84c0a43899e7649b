#include "ua/api/linux_api/linux_engine/send_turns.h"

#include <atomic>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/rtc_base/event.h"

namespace {

// Later turns that reach their wait first still run after the earlier ones,
// and a turn dropped without a wait lets the next one go.
TEST(SendTurnsTest, TurnsRunInTheOrderTheyWereTaken) {
  SendTurns turns;
  SendTurns::Turn first = turns.Take();
  SendTurns::Turn second = turns.Take();
  SendTurns::Turn third = turns.Take();
  std::vector<int> order;
  rtc::Mutex order_mutex;
  auto record = [&](int n) {
    rtc::MutexLock lock(&order_mutex);
    order.push_back(n);
  };
  std::atomic<bool> third_done{false};
  std::thread later([&, turn = std::move(third)]() mutable {
    turn.Wait();
    record(3);
    third_done = true;
  });
  std::thread middle([&, turn = std::move(second)]() mutable {
    turn.Wait();
    record(2);
  });
  EXPECT_FALSE(third_done);
  { SendTurns::Turn given_up = std::move(first); }
  middle.join();
  later.join();
  EXPECT_EQ((std::vector<int>{2, 3}), order);
  SendTurns::Turn next = turns.Take();
  next.Wait();  // Returns at once: every earlier turn has ended.
}

}  // namespace
