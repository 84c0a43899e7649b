// The prefetch hint changes nothing and never faults: on the bytes it is
// pointed at and on addresses no byte stands at.
#include "codec/encoder/prefetch.h"

#include <stdint.h>
#include <string.h>

#include "gtest/gtest.h"

namespace wels {
namespace {

TEST(PrefetchTest, AHintOnlyWhateverTheAddress) {
  uint8_t bytes[256];
  for (int i = 0; i < 256; ++i) bytes[i] = static_cast<uint8_t>(i);
  uint8_t copy[256];
  memcpy(copy, bytes, sizeof bytes);
  const void* const addresses[] = {bytes, bytes + 100, bytes + sizeof bytes, nullptr,
                                   reinterpret_cast<const void*>(uintptr_t{16}),
                                   reinterpret_cast<const void*>(~uintptr_t{0})};
  for (const void* address : addresses) PrefetchAddress(address);
  EXPECT_EQ(0, memcmp(copy, bytes, sizeof bytes));
}

}  // namespace
}  // namespace wels
