// The decoder's entry points and the codec's version and capability records.

#include <string>

#include "codec/api/codec_api.h"
#include "codec/api/codec_ver.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

// A null out pointer has to be refused with 1 before a decoder is made, and destroying null has to
// be harmless.
TEST(DecoderEntryTest, CreateRefusesANullOut) {
  EXPECT_EQ(1, WelsCreateDecoder(nullptr));
  WelsDestroyDecoder(nullptr);
}

TEST(DecoderEntryTest, VersionAndCapabilityRecords) {
  const SCodecVersion version = WelsGetCodecVersion();
  EXPECT_EQ(1u, version.uMajor);
  EXPECT_EQ(8u, version.uMinor);
  EXPECT_EQ(0u, version.uRevision);
  EXPECT_EQ(1806u, version.uReserved);
  SCodecVersion ex = {};
  WelsGetCodecVersionEx(&ex);
  // Comparing whole records makes both version functions agree on every field, including ones not
  // checked above.
  EXPECT_EQ(0, memcmp(&version, &ex, sizeof(ex)));
  EXPECT_STREQ("1b7a52c+M", kCodecBuildText);

  SDecoderCapability capability;
  // Starts from 0xff bytes so that a field left unwritten cannot pass by happening to be zero,
  // which matters most for bRedPicCap.
  memset(&capability, 0xff, sizeof(capability));
  EXPECT_EQ(0, WelsGetDecoderCapability(&capability));
  EXPECT_EQ(66, capability.iProfileIdc);
  EXPECT_EQ(224, capability.iProfileIop);
  EXPECT_EQ(32, capability.iLevelIdc);
  EXPECT_EQ(216000, capability.iMaxMbps);
  EXPECT_EQ(5120, capability.iMaxFs);
  EXPECT_EQ(20000, capability.iMaxCpb);
  EXPECT_EQ(20480, capability.iMaxDpb);
  EXPECT_EQ(20000, capability.iMaxBr);
  EXPECT_FALSE(capability.bRedPicCap);
}

}  // namespace
}  // namespace wels
