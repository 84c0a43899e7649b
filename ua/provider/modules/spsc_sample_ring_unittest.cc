#include "ua/provider/modules/spsc_sample_ring.h"

#include <deque>
#include <random>
#include <thread>
#include <vector>

#include "gtest/gtest.h"

namespace {

// Samples numbered from `first`, wrapping in 16 bits.
std::vector<int16_t> Numbered(uint32_t first, size_t count) {
  std::vector<int16_t> samples(count);
  for (size_t i = 0; i < count; ++i) samples[i] = static_cast<int16_t>(first + i);
  return samples;
}

// Writes and reads of the sizes given, in turn, against a deque: the ring
// hands back what was written, in order, across its wrap, refuses a write
// it has no room for (nothing written) and reads what it holds when asked
// for more.
TEST(SpscSampleRingTest, KeepsContentAndOrderAcrossTheWrapFullAndEmpty) {
  struct Step {
    size_t write, read;
  };
  struct Case {
    const char* what;
    size_t capacity;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"exact fills and drains", 8, {{8, 8}, {8, 8}, {8, 8}}},
      {"wrap inside writes and reads", 10, {{7, 5}, {7, 5}, {7, 5}, {0, 9}, {9, 3}, {4, 20}}},
      {"full: the write is refused whole", 6, {{4, 0}, {3, 0}, {2, 1}, {3, 0}, {0, 6}}},
      {"empty reads copy nothing", 5, {{0, 3}, {2, 0}, {0, 5}, {0, 5}, {5, 5}}},
      {"single slot", 1, {{1, 0}, {1, 0}, {0, 1}, {1, 1}, {1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SpscSampleRing ring(c.capacity);
    std::deque<int16_t> model;
    uint32_t next = 0;
    for (const Step& step : c.steps) {
      const std::vector<int16_t> block = Numbered(next, step.write);
      const bool fits = model.size() + step.write <= c.capacity;
      EXPECT_EQ(c.capacity - model.size(), ring.Free());
      EXPECT_EQ(fits, ring.Write(block.data(), block.size()));
      if (fits) {
        model.insert(model.end(), block.begin(), block.end());
        next += static_cast<uint32_t>(step.write);
      }
      EXPECT_EQ(model.size(), ring.Size());
      std::vector<int16_t> out(step.read, 0x7777);
      const size_t expected = std::min(step.read, model.size());
      ASSERT_EQ(expected, ring.Read(out.data(), out.size()));
      const std::vector<int16_t> wanted(model.begin(), model.begin() + expected);
      model.erase(model.begin(), model.begin() + expected);
      EXPECT_EQ(wanted, std::vector<int16_t>(out.begin(), out.begin() + expected));
      EXPECT_EQ(std::vector<int16_t>(step.read - expected, 0x7777),
                std::vector<int16_t>(out.begin() + expected, out.end()))
          << "nothing written past what was held";
    }
  }
}

// A discard empties what is held at once for every reader, leaves the
// slots to the consumer (the room comes back at its next read) and keeps
// what is written after it.
TEST(SpscSampleRingTest, DiscardDropsWhatWasWrittenAndTheReadGivesTheRoomBack) {
  SpscSampleRing ring(8);
  const std::vector<int16_t> old = Numbered(100, 6);
  ASSERT_TRUE(ring.Write(old.data(), old.size()));
  std::thread other([&] { ring.DiscardAll(); });
  other.join();
  EXPECT_EQ(0u, ring.Size());
  EXPECT_EQ(2u, ring.Free()) << "not the producer's room until the consumer skips";
  const std::vector<int16_t> fresh = Numbered(500, 2);
  ASSERT_TRUE(ring.Write(fresh.data(), fresh.size()));
  EXPECT_EQ(2u, ring.Size());
  std::vector<int16_t> out(8, 0);
  ASSERT_EQ(2u, ring.Read(out.data(), out.size()));
  EXPECT_EQ(fresh, std::vector<int16_t>(out.begin(), out.begin() + 2));
  EXPECT_EQ(8u, ring.Free());
  ring.DiscardAll();
  EXPECT_EQ(0u, ring.Read(out.data(), out.size())) << "an empty ring discards nothing more";
  EXPECT_EQ(8u, ring.Free());
}

// One producer thread and one consumer thread, chunks of random sizes, a
// ring small enough to be full and empty often: the consumer gets every
// sample once, in order. (Run under TSan in CI: the slots are plain memory,
// ordered only by the positions' acquire and release.)
TEST(SpscSampleRingTest, TwoThreadsPassEverySampleInOrder) {
  constexpr uint32_t kTotal = 2000000;
  SpscSampleRing ring(509);
  const uint32_t seed = std::random_device()();
  std::thread producer([&] {
    std::mt19937 random(seed);
    uint32_t next = 0;
    while (next < kTotal) {
      const size_t count = std::min<size_t>(kTotal - next, 1 + random() % 200);
      const std::vector<int16_t> block = Numbered(next, count);
      while (!ring.Write(block.data(), block.size())) std::this_thread::yield();
      next += static_cast<uint32_t>(count);
    }
  });
  std::mt19937 random(seed + 1);
  std::vector<int16_t> out(200);
  uint32_t expected = 0;
  uint32_t wrong = 0;
  while (expected < kTotal) {
    const size_t got = ring.Read(out.data(), 1 + random() % out.size());
    if (got == 0) std::this_thread::yield();
    for (size_t i = 0; i < got; ++i) wrong += out[i] != static_cast<int16_t>(expected + i);
    expected += static_cast<uint32_t>(got);
  }
  producer.join();
  EXPECT_EQ(0u, wrong) << "seed " << seed;
  EXPECT_EQ(kTotal, expected) << "seed " << seed;
  EXPECT_EQ(0u, ring.Size());
}

}  // namespace
