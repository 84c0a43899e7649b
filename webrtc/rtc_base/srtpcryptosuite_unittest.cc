#include "webrtc/rtc_base/srtpcryptosuite.h"

#include "gtest/gtest.h"

namespace rtc {
namespace {

TEST(SrtpCryptoSuiteTest, NamesIdsAndLengths) {
  struct Case {
    int id;
    const char* name;
    int key_length;
    int salt_length;
    bool gcm;
  } const kCases[] = {
      {1, "AES_CM_128_HMAC_SHA1_80", 16, 14, false},
      {2, "AES_CM_128_HMAC_SHA1_32", 16, 14, false},
      {7, "AEAD_AES_128_GCM", 16, 12, true},
      {8, "AEAD_AES_256_GCM", 32, 12, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.name, SrtpCryptoSuiteToName(c.id));
    EXPECT_EQ(c.id, SrtpCryptoSuiteFromName(c.name));
    int key = 0, salt = 0;
    ASSERT_TRUE(GetSrtpKeyAndSaltLengths(c.id, &key, &salt));
    EXPECT_EQ(c.key_length, key);
    EXPECT_EQ(c.salt_length, salt);
    EXPECT_EQ(c.gcm, IsGcmCryptoSuite(c.id));
    EXPECT_EQ(c.gcm, IsGcmCryptoSuiteName(c.name));
  }
}

TEST(SrtpCryptoSuiteTest, UnknownSuites) {
  for (int id : {0, 3, 4, 5, 6, 9, -1}) {
    SCOPED_TRACE(id);
    EXPECT_EQ("", SrtpCryptoSuiteToName(id));
    int key = -7, salt = -7;
    EXPECT_FALSE(GetSrtpKeyAndSaltLengths(id, &key, &salt));
    EXPECT_EQ(-7, key);
    EXPECT_EQ(-7, salt);
    EXPECT_FALSE(IsGcmCryptoSuite(id));
  }
  EXPECT_EQ(0, SrtpCryptoSuiteFromName("aes_cm_128_hmac_sha1_80"));
  EXPECT_EQ(0, SrtpCryptoSuiteFromName(""));
  EXPECT_FALSE(IsGcmCryptoSuiteName("aead_aes_128_gcm"));
}

TEST(SrtpCryptoSuiteTest, OfferedSuitesInPreferenceOrder) {
  CryptoOptions options;
  EXPECT_EQ((std::vector<int>{2, 1}), GetSupportedDtlsSrtpCryptoSuites(options));
  options.enable_gcm_crypto_suites = true;
  EXPECT_EQ((std::vector<int>{8, 7, 2, 1}),
            GetSupportedDtlsSrtpCryptoSuites(options));
}

}  // namespace
}  // namespace rtc
