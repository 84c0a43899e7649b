#ifndef TEST_SUPPORT_RECORDED_LINES_H_
#define TEST_SUPPORT_RECORDED_LINES_H_

// What a test's listeners and observers record from other threads, in the
// order it arrived, and the waits for it:
//
//   kiv_test::RecordedLines events;      // a listener calls events.Add("join 0")
//   ASSERT_TRUE(events.WaitFor("join 0"));
//   EXPECT_EQ(1u, events.CountPrefix("join "));
//
// The waits run in real time, since the recording threads are real ones;
// their time-out only bounds a test that fails.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "webrtc/rtc_base/mutex.h"

namespace kiv_test {

constexpr std::chrono::milliseconds kRecordedWait{10000};

// Records of any type; RecordedLines below holds texts.
template <typename Item>
class Recorded {
 public:
  using Items = std::vector<Item>;
  using Match = std::function<bool(const Item&)>;

  Recorded() = default;
  ~Recorded() { rtc::ForgetDestroyedMutex(&mutex_); }
  Recorded(const Recorded&) = delete;
  Recorded& operator=(const Recorded&) = delete;

  // Appends `item` and wakes every wait. The wake comes with the lock held,
  // so a waiter that ends the test cannot destroy this object under it.
  void Add(Item item) {
    std::lock_guard<std::mutex> lock(mutex_);
    items_.push_back(std::move(item));
    changed_.notify_all();
  }
  // Every item so far, in arrival order.
  Items All() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return items_;
  }
  size_t Size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return items_.size();
  }
  // How many items `match` accepts.
  size_t CountIf(const Match& match) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return CountIn(items_, match);
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    items_.clear();
  }

  // Waits until `done` holds for the items so far; false once `timeout`
  // passed without. `done` runs with the items locked: it must not call
  // this object.
  bool WaitUntil(const std::function<bool(const Items&)>& done,
                 std::chrono::milliseconds timeout = kRecordedWait) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return done(items_); });
  }
  // Waits until `count` items that `match` accepts have arrived.
  bool WaitForCountIf(const Match& match, size_t count = 1,
                      std::chrono::milliseconds timeout = kRecordedWait) const {
    return WaitUntil([&](const Items& items) { return CountIn(items, match) >= count; },
                     timeout);
  }
  // Waits for the item that `match` accepts after the first `skip` such
  // items; copies it to `found` unless that is null.
  bool WaitForMatch(const Match& match, size_t skip = 0, Item* found = nullptr,
                    std::chrono::milliseconds timeout = kRecordedWait) const {
    return WaitUntil(
        [&](const Items& items) {
          size_t seen = 0;
          for (const Item& item : items) {
            if (!match(item) || seen++ < skip) continue;
            if (found) *found = item;
            return true;
          }
          return false;
        },
        timeout);
  }
  // Waits until `count` items of any kind have arrived.
  bool WaitForSize(size_t count, std::chrono::milliseconds timeout = kRecordedWait) const {
    return WaitUntil([&](const Items& items) { return items.size() >= count; }, timeout);
  }

 private:
  static size_t CountIn(const Items& items, const Match& match) {
    size_t count = 0;
    for (const Item& item : items) count += match(item) ? 1 : 0;
    return count;
  }

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  Items items_;
};

// Texts recorded one a line, looked up by the whole line or by its start.
class RecordedLines : public Recorded<std::string> {
 public:
  std::vector<std::string> Lines() const { return All(); }
  // How many lines are exactly `line`.
  size_t Count(const std::string& line) const;
  // How many lines start with `prefix`.
  size_t CountPrefix(const std::string& prefix) const;
  bool Has(const std::string& line) const { return Count(line) > 0; }
  bool HasPrefix(const std::string& prefix) const { return CountPrefix(prefix) > 0; }
  // The first line that starts with `prefix`; empty when none does.
  std::string Find(const std::string& prefix) const;

  // Waits until `count` lines that are exactly `line` have arrived.
  bool WaitFor(const std::string& line, size_t count = 1,
               std::chrono::milliseconds timeout = kRecordedWait) const;
  // Waits until `count` lines that start with `prefix` have arrived.
  bool WaitForPrefix(const std::string& prefix, size_t count = 1,
                     std::chrono::milliseconds timeout = kRecordedWait) const;
  // Waits until these lines have arrived in this order; others may come
  // between them.
  bool WaitForSequence(const std::vector<std::string>& lines,
                       std::chrono::milliseconds timeout = kRecordedWait) const;

  static bool StartsWith(const std::string& line, const std::string& prefix) {
    return line.compare(0, prefix.size(), prefix) == 0;
  }
};

}  // namespace kiv_test

#endif  // TEST_SUPPORT_RECORDED_LINES_H_
