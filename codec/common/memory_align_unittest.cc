/*
 * Drives the aligned allocator through its public calls and checks what callers can observe: block
 * alignment, the 12 bytes of header, the running byte count, the tags reported and the refusal of
 * oversized requests. Blocks are written in full before they are freed where their extent matters,
 * and the tests that count bytes expect 0 once everything has been given back.
 */
#include "codec/common/memory_align.h"

#include <stdint.h>
#include <string.h>

#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"

namespace wels {
namespace {

TEST(MemoryAlignTest, AlignmentIsANonZeroMultipleOf16) {
  // 20 exceeds 16 but is no multiple of it, so it falls back to 16 rather than rounding up to 32;
  // 48 is kept although it is no power of two.
  const struct {
    uint32_t asked, used;
  } kCases[] = {{0, 16}, {20, 16}, {16, 16}, {32, 32}, {48, 48}, {8, 16}};
  for (const auto& c : kCases) EXPECT_EQ(c.used, CMemoryAlign(c.asked).GetAlignment()) << c.asked;
}

TEST(MemoryAlignTest, BlocksAreAlignedAndCarryTheirLengthAndRawPointer) {
  for (uint32_t alignment : {16u, 32u, 64u}) {
    CMemoryAlign memory(alignment);
    std::vector<void*> blocks;
    for (uint32_t len : {0u, 1u, 100u, 4096u, 3000000u}) {
      uint8_t* p = static_cast<uint8_t*>(memory.AllocAligned(len, "test"));
      ASSERT_NE(nullptr, p);
      EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % alignment);
      uint32_t stored_len = 0;
      // memcpy reads the header bytes without treating them as a typed object, so no aliasing rule
      // is involved.
      memcpy(&stored_len, p - 12, 4);
      EXPECT_EQ(len, stored_len);
      uint8_t* raw = nullptr;
      memcpy(&raw, p - 8, 8);
      EXPECT_LE(raw + 12, p);
      // The raw block holds len + alignment + 11 bytes: 12 for the header and at most alignment -
      // 1 lost to rounding up.
      EXPECT_LE(p + len, raw + len + alignment + 11) << "the block lies inside its raw block";
      memset(p, 0xab, len);
      blocks.push_back(p);
    }
    for (void* p : blocks) memory.FreeAligned(p, "test");
    EXPECT_EQ(0u, memory.GetMemoryUsage());
  }
}

// With alignment 16 a block costs its length plus 27: 100 gives 127 and 64 gives 91.
TEST(MemoryAlignTest, UsageCountsAlignmentLengthAndHeader) {
  CMemoryAlign memory(16);
  void* p = memory.AllocAligned(100, "test");
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(127u, memory.GetMemoryUsage());
  void* q = memory.AllocAlignedZeroed(64, "test");
  ASSERT_NE(nullptr, q);
  EXPECT_EQ(127u + 91u, memory.GetMemoryUsage());
  for (int i = 0; i < 64; ++i) ASSERT_EQ(0, static_cast<uint8_t*>(q)[i]);
  memory.FreeAligned(p, "test");
  EXPECT_EQ(91u, memory.GetMemoryUsage());
  memory.FreeAligned(nullptr, "test");
  EXPECT_EQ(91u, memory.GetMemoryUsage());
  memory.FreeAligned(q, "test");
  EXPECT_EQ(0u, memory.GetMemoryUsage());
}

TEST(MemoryAlignTest, ObserverHearsEveryTagInOrder) {
  CMemoryAlign memory(16);
  std::vector<std::pair<bool, std::string>> heard;
  memory.SetTagObserver(
      [](void* self, bool allocated, const char* tag) {
        static_cast<std::vector<std::pair<bool, std::string>>*>(self)->emplace_back(allocated, tag);
      },
      &heard);
  void* a = memory.AllocAligned(8, "a");
  void* b = memory.AllocAlignedZeroed(8, "b");
  // The ignored null must not reach the observer either, which is why "nothing" is absent from the
  // expected list.
  memory.FreeAligned(nullptr, "nothing");
  memory.FreeAligned(a, "a");
  memory.FreeAligned(b, "b");
  const std::vector<std::pair<bool, std::string>> expected = {{true, "a"}, {true, "b"}, {false, "a"}, {false, "b"}};
  EXPECT_EQ(expected, heard);
}

TEST(MemoryAlignTest, UncountedBlocksAreZeroedAndAlignedTo16) {
  for (uint32_t len : {1u, 100u, 4096u}) {
    uint8_t* p = static_cast<uint8_t*>(AlignedAllocZeroed16(len, "m_pDecContext"));
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % 16) << len;
    for (uint32_t i = 0; i < len; ++i) ASSERT_EQ(0, p[i]) << len << " at " << i;
    // Dirties the whole block, so a later allocation that reuses this memory would reveal missing
    // zeroing.
    memset(p, 0xAB, len);
    AlignedFree(p, "m_pDecContext");
  }
  AlignedFree(nullptr, "m_pDecContext");
}

TEST(MemoryAlignTest, ARawSizeBeyond32BitsGivesNoBlock) {
  // len + alignment + 11 would wrap to a few bytes.
  CMemoryAlign memory(16);
  // With 27 bytes added the first request would wrap to 6 bytes and the second to 26.
  EXPECT_EQ(nullptr, memory.AllocAligned(UINT32_MAX - 20, "test"));
  EXPECT_EQ(nullptr, memory.AllocAlignedZeroed(UINT32_MAX, "test"));
  EXPECT_EQ(0u, memory.GetMemoryUsage());
}

}  // namespace
}  // namespace wels
