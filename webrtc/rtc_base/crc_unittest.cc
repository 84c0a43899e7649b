/*
 * Checks the two CRC functions against known results, on empty input and over split input. Each
 * checksum starts from 0, and a result passed back in as the initial value carries the calculation
 * on.
 */
#include <string>

#include "gtest/gtest.h"
#include "webrtc/rtc_base/crc16.h"
#include "webrtc/rtc_base/crc32.h"

namespace rtc {
namespace {

const std::string kCheckText = "123456789";

TEST(CrcTest, MatchesPublishedCheckValues) {
  EXPECT_EQ(0xCBF43926u, UpdateCrc32(0, kCheckText.data(), kCheckText.size()));
  EXPECT_EQ(0xBB3Du, UpdateCrc16(0, kCheckText.data(), kCheckText.size()));
  // A second widely published CRC-32 value.
  const std::string fox = "The quick brown fox jumps over the lazy dog";
  EXPECT_EQ(0x414FA339u, UpdateCrc32(0, fox.data(), fox.size()));
}

TEST(CrcTest, EmptyInputReturnsInitialValue) {
  EXPECT_EQ(0u, UpdateCrc32(0, "", 0));
  EXPECT_EQ(0x12345678u, UpdateCrc32(0x12345678, nullptr, 0));
  EXPECT_EQ(0xBEEFu, UpdateCrc16(0xBEEF, nullptr, 0));
}

// Splits run from 0 to 9, so the nine-byte text is also cut at both ends, where one of the two
// calls gets no bytes and must hand its initial value through.
TEST(CrcTest, ChainedUpdatesEqualOneUpdate) {
  for (size_t split = 0; split <= kCheckText.size(); ++split) {
    uint32_t crc32 = UpdateCrc32(0, kCheckText.data(), split);
    crc32 = UpdateCrc32(crc32, kCheckText.data() + split,
                        kCheckText.size() - split);
    EXPECT_EQ(0xCBF43926u, crc32) << "split at " << split;
    uint16_t crc16 = UpdateCrc16(0, kCheckText.data(), split);
    crc16 = UpdateCrc16(crc16, kCheckText.data() + split,
                        kCheckText.size() - split);
    EXPECT_EQ(0xBB3Du, crc16) << "split at " << split;
  }
}

}  // namespace
}  // namespace rtc
