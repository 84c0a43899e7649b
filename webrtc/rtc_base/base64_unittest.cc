#include "webrtc/rtc_base/base64.h"

#include <openssl/evp.h>

#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace rtc {
namespace {

std::string Encode(const std::string& bytes) {
  std::string result = "stale";
  Base64::EncodeFromArray(bytes.data(), bytes.size(), &result);
  return result;
}

TEST(Base64Test, EncodesRfc4648Vectors) {
  struct Case {
    const char* bytes;
    const char* text;
  } cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
      {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"}, {"ABC", "QUJD"}, {"A", "QQ=="},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.text, Encode(c.bytes)) << c.bytes;
  EXPECT_EQ("/+8=", Encode("\xff\xef"));
}

TEST(Base64Test, StrictDecoding) {
  struct Case {
    std::string text;
    bool ok;
    std::string bytes;  // The result, partial on failure.
    size_t used;
  } cases[] = {
      {"", true, "", 0},
      {"QUJD", true, "ABC", 4},
      {"QQ==", true, "A", 4},
      {"QUI=", true, "AB", 4},
      {"Zm9vYmFy", true, "foobar", 8},
      {"QQ", false, "A", 2},         // Padding required.
      {"QR==", false, "A", 4},       // Unused bits not zero.
      {"QQ==QQ==", false, "A", 4},   // Padding only in the last group.
      {"QUJD\n", false, "ABC", 4},   // No white space anywhere.
      {"QU\nJD", false, "A", 2},
      {" QUJD", false, "", 0},
      {"QUJ", false, "AB", 3},
      {"Q===", false, "", 1},        // Too many pads: the pad is not used.
      {"QUJ*", false, "AB", 3},      // Illegal character.
      {"QUJD\xc3", false, "ABC", 4}, // Bytes from 128 up are illegal.
      {"QQ=", false, "A", 2},        // A short pad run is given back.
  };
  for (const Case& c : cases) {
    std::string bytes = "stale";
    size_t used = 99;
    EXPECT_EQ(c.ok, Base64::DecodeFromArray(c.text.data(), c.text.size(),
                                            Base64::DO_STRICT, &bytes, &used))
        << c.text;
    EXPECT_EQ(c.bytes, bytes) << c.text;
    EXPECT_EQ(c.used, used) << c.text;
  }
}

// Random bytes survive a round trip and match OpenSSL's encoder.
TEST(Base64Test, RoundTripsAndAgreesWithOpenSsl) {
  const unsigned seed = 7;
  std::mt19937 rng(seed);
  for (size_t size = 0; size < 100; ++size) {
    std::vector<uint8_t> bytes(size);
    for (auto& b : bytes)
      b = static_cast<uint8_t>(rng());
    std::string text;
    Base64::EncodeFromArray(bytes.data(), bytes.size(), &text);

    std::vector<unsigned char> theirs(4 * ((size + 2) / 3) + 1);
    const int theirs_size =
        EVP_EncodeBlock(theirs.data(), bytes.data(), static_cast<int>(size));
    EXPECT_EQ(std::string(theirs.begin(), theirs.begin() + theirs_size), text)
        << "seed " << seed << " size " << size;

    std::vector<uint8_t> decoded;
    EXPECT_TRUE(Base64::DecodeFromArray(text.data(), text.size(),
                                        Base64::DO_STRICT, &decoded, nullptr));
    EXPECT_EQ(bytes, decoded) << "seed " << seed << " size " << size;
  }
}

}  // namespace
}  // namespace rtc
