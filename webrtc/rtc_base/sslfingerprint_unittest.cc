#include "webrtc/rtc_base/sslfingerprint.h"

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/rtc_base/rtccertificate.h"
#include "webrtc/rtc_base/sslidentity.h"

namespace rtc {
namespace {

TEST(SSLFingerprintTest, Rfc4572TextAndToString) {
  const uint8_t kBytes[] = {0x0A, 0xFF, 0xAB, 0x0C};
  EXPECT_EQ("0A:FF", SSLFingerprint("sha-256", kBytes, 2).GetRfc4572Fingerprint());
  EXPECT_EQ("0A:FF:AB:0C", SSLFingerprint("sha-256", kBytes, 4).GetRfc4572Fingerprint());
  EXPECT_EQ("", SSLFingerprint("sha-256", kBytes, 0).GetRfc4572Fingerprint());
  EXPECT_EQ("sha-256 0A:FF", SSLFingerprint("sha-256", kBytes, 2).ToString());
}

TEST(SSLFingerprintTest, ParsesRfc4572Text) {
  struct Case {
    const char* algorithm;
    const char* text;
    bool valid;
  } const kCases[] = {
      {"sha-256", "0a:ff", true},  // Lower-case digits are accepted.
      {"sha-1", "0A:FF", true},
      {"sha-512", "00", true},
      {"sha-256", "0AFF", false},    // No separator.
      {"sha-256", "0A:F", false},
      {"sha-256", "0A::FF", false},
      {"sha-256", "0A:FF:", false},  // Trailing separator.
      {"sha-256", "0A:GG", false},
      {"sha-256", "", false},
      {"md5", "0A:FF", false},       // Not a FIPS 180 digest.
      {"SHA-256", "0A:FF", false},
      {"", "0A:FF", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.algorithm) + " " + c.text);
    std::unique_ptr<SSLFingerprint> fp =
        SSLFingerprint::CreateFromRfc4572(c.algorithm, c.text);
    ASSERT_EQ(c.valid, fp != nullptr);
    if (fp) {
      EXPECT_EQ(c.algorithm, fp->algorithm);
    }
  }
  std::unique_ptr<SSLFingerprint> fp =
      SSLFingerprint::CreateFromRfc4572("sha-256", "0a:ff");
  ASSERT_EQ(2u, fp->digest.size());
  EXPECT_EQ(0x0A, fp->digest[0]);
  EXPECT_EQ(0xFF, fp->digest[1]);
  // 65 byte pairs do not fit the largest digest.
  std::string too_long = "00";
  for (int i = 0; i < 64; ++i)
    too_long += ":00";
  EXPECT_EQ(nullptr, SSLFingerprint::CreateFromRfc4572("sha-512", too_long));
}

TEST(SSLFingerprintTest, EqualityAndCopies) {
  const uint8_t kBytes[] = {1, 2, 3};
  SSLFingerprint a("sha-256", kBytes, 3);
  SSLFingerprint copy = a;
  EXPECT_TRUE(a == copy);
  EXPECT_FALSE(a == SSLFingerprint("sha-1", kBytes, 3));
  EXPECT_FALSE(a == SSLFingerprint("sha-256", kBytes, 2));
}

TEST(SSLFingerprintTest, FromCertificateUsesItsSignatureDigest) {
  scoped_refptr<RTCCertificate> certificate =
      RTCCertificate::Create(SSLIdentity::Generate("x", KeyParams()));
  std::unique_ptr<SSLFingerprint> fp =
      SSLFingerprint::CreateFromCertificate(certificate.get());
  ASSERT_TRUE(fp);
  EXPECT_EQ("sha-256", fp->algorithm);
  EXPECT_EQ(32u, fp->digest.size());
  EXPECT_TRUE(*fp == *SSLFingerprint::Create("sha-256", certificate->identity()));
  EXPECT_EQ(nullptr, SSLFingerprint::Create("sha-256",
                                            static_cast<const SSLIdentity*>(nullptr)));
  EXPECT_EQ(nullptr, SSLFingerprint::Create("sha-3", certificate->identity()));
}

}  // namespace
}  // namespace rtc
