// Every zeroing form clears exactly [block, block + size): sizes on and off
// its step and 0 (which returns at once), the bytes around untouched.
#include "codec/encoder/memory_zero.h"

#include <string.h>

#include "gtest/gtest.h"

namespace wels {
namespace {

TEST(MemoryZeroTest, EveryFormClearsExactlyItsBytes) {
  const struct {
    const char* name;
    PSetMemoryZeroFunc form;
  } forms[] = {{"c", WelsSetMemZero_c},
               {"8_mmx", WelsSetMemZero8_mmx},
               {"64_mmx", WelsSetMemZero64_mmx},
               {"64Aligned_sse2", WelsSetMemZero64Aligned_sse2}};
  for (const auto& f : forms) {
    for (int32_t size : {0, -8, 8, 24, 64, 128, 200, 7, 1000, 4096}) {
      alignas(16) uint8_t buffer[64 + 4096 + 64];
      memset(buffer, 0xAA, sizeof buffer);
      f.form(buffer + 64, size);
      for (int32_t i = 0; i < static_cast<int32_t>(sizeof buffer); ++i) {
        const bool inside = i >= 64 && i < 64 + size;
        ASSERT_EQ(inside ? 0 : 0xAA, buffer[i]) << f.name << " size " << size << " byte " << i;
      }
    }
  }
}

}  // namespace
}  // namespace wels
