/*
 * Checks alignment, the refused arguments and the release of blocks, including a null one.
 */
#include "webrtc/system_wrappers/include/aligned_malloc.h"

#include <stdint.h>
#include <string.h>

#include "gtest/gtest.h"

namespace webrtc {
namespace {

TEST(AlignedMallocTest, AlignsToPowersOfTwoAndRefusesTheRest) {
  EXPECT_EQ(nullptr, AlignedMalloc(100, 48));
  EXPECT_EQ(nullptr, AlignedMalloc(0, 64));
  EXPECT_EQ(nullptr, AlignedMalloc(100, 0));
  for (size_t alignment : {1u, 2u, 8u, 16u, 64u, 4096u}) {
    void* block = AlignedMalloc(1000, alignment);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block) % alignment) << alignment;
    // Filling all 1000 bytes must leave the address saved in front intact, since AlignedFree reads
    // it next.
    memset(block, 0xAB, 1000);
    AlignedFree(block);
  }
  AlignedFree(nullptr);
}

}  // namespace
}  // namespace webrtc
