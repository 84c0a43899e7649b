/*
 * Checks digests and HMACs against published vectors and against the openssl command-line tool,
 * which must be installed for the comparisons to pass. Random input is written to a temporary file
 * for the tool and passed from memory to the code under test, so both hash the same bytes. The
 * remaining tests cover refused names, output buffers one byte too short, and reuse of a digest
 * after Finish.
 */
#include "webrtc/rtc_base/messagedigest.h"

#include <string>

#include "gtest/gtest.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/test_ca.h"
#include "webrtc/rtc_base/helpers.h"
#include "webrtc/rtc_base/openssldigest.h"
#include "webrtc/rtc_base/stringencode.h"

namespace rtc {
namespace {

// The first word of `openssl dgst -r ...`: the hex digest.
std::string OpensslDgst(const std::vector<std::string>& args) {
  // With -r the tool prints the digest first and then a space, which is where the result is cut.
  std::vector<std::string> argv = {"openssl", "dgst", "-r"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string output;
  // The returned text can never equal a hex digest, so a failed command fails the comparison and
  // shows its output.
  if (kiv_test::RunCommand(argv, &output) != 0)
    return "openssl failed: " + output;
  return output.substr(0, output.find(' '));
}

std::string Hmac(const std::string& alg, const std::string& key,
                 const std::string& input) {
  // Large enough for every digest ComputeHmac accepts; a refusal gives length 0 and so an empty
  // string.
  uint8_t out[64];
  size_t len = ComputeHmac(alg, key.data(), key.size(), input.data(),
                           input.size(), out, sizeof(out));
  return hex_encode(reinterpret_cast<const char*>(out), len);
}

TEST(MessageDigestTest, StandardVectors) {
  EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", ComputeDigest("md5", "abc"));
  EXPECT_EQ("a9993e364706816aba3e25717850c26c9cd0d89d",
            ComputeDigest("sha-1", "abc"));
  EXPECT_EQ("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
            ComputeDigest("sha-256", "abc"));
  // RFC 2202, test case 1.
  EXPECT_EQ("b617318655057264e28bc0b6fb378c8ef146be00",
            Hmac("sha-1", std::string(20, '\x0b'), "Hi There"));
  // RFC 2104 appendix.
  EXPECT_EQ("9294727a3638bb1c13f48ef8158bfc9d",
            Hmac("md5", std::string(16, '\x0b'), "Hi There"));
  // An empty key and message (the command-line tool takes no empty key).
  EXPECT_EQ("fbdb1d1b18aa6c08324b7d64b71fb76370690e1d", Hmac("sha-1", "", ""));
}

TEST(MessageDigestTest, MatchesOpensslDgstForEveryAlgorithm) {
  struct Case {
    const char* name;
    const char* openssl_name;
    size_t size;
  } const kCases[] = {
      {"md5", "-md5", 16},         {"sha-1", "-sha1", 20},
      {"sha-224", "-sha224", 28},  {"sha-256", "-sha256", 32},
      {"sha-384", "-sha384", 48},  {"sha-512", "-sha512", 64},
  };
  kiv_test::ScopedTempDir dir;
  std::string input;
  // 1000 bytes fill 15 blocks of 64 and leave 40 over, so both whole blocks and a padded last one
  // are hashed.
  ASSERT_TRUE(CreateRandomData(1000, &input));
  const std::string file = dir.Write("input", input);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    size_t size = 0;
    ASSERT_TRUE(OpenSSLDigest::GetDigestSize(c.name, &size));
    EXPECT_EQ(c.size, size);
    EXPECT_EQ(OpensslDgst({c.openssl_name, file}), ComputeDigest(c.name, input));
  }
}

TEST(MessageDigestTest, HmacMatchesOpensslForShortAndLongKeys) {
  struct Case {
    const char* name;
    const char* openssl_name;
  } const kCases[] = {
      {"md5", "-md5"}, {"sha-1", "-sha1"}, {"sha-224", "-sha224"},
      {"sha-256", "-sha256"},
  };
  kiv_test::ScopedTempDir dir;
  std::string input;
  ASSERT_TRUE(CreateRandomData(300, &input));
  const std::string file = dir.Write("input", input);
  // The lengths lie on both sides of the 64-byte block: 1 and 20 are padded with zeros, 64 fits
  // exactly, 65 and 200 are hashed first.
  for (size_t key_len : {1, 20, 64, 65, 200}) {
    std::string key;
    ASSERT_TRUE(CreateRandomData(key_len, &key));
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(c.name) + " key " + std::to_string(key_len));
      // The key is random binary, so it is handed to the tool as hex.
      EXPECT_EQ(OpensslDgst({c.openssl_name, "-mac", "HMAC", "-macopt",
                             "hexkey:" + hex_encode(key), file}),
                Hmac(c.name, key, input));
    }
  }
}

TEST(MessageDigestTest, LongHmacKeyActsAsItsDigest) {
  const std::string key(100, 'k');
  // 100 key bytes exceed the block, so ComputeHmac hashes them down to these 20. Passing the 20
  // bytes directly is padded to the same block and must give the same result.
  std::string key_digest(20, '\0');
  ASSERT_EQ(20u, ComputeDigest("sha-1", key.data(), key.size(), &key_digest[0],
                               key_digest.size()));
  EXPECT_EQ(Hmac("sha-1", key_digest, "data"), Hmac("sha-1", key, "data"));
}

TEST(MessageDigestTest, RefusedNamesAndOutputs) {
  uint8_t out[64];
  // Names are exact and lower case.
  for (const char* name : {"SHA-1", "sha1", "sha-3", ""}) {
    SCOPED_TRACE(name);
    EXPECT_EQ("", ComputeDigest(name, "abc"));
    // Starts non-empty to show that a refusal clears the output.
    std::string text = "old";
    EXPECT_FALSE(ComputeDigest(name, "abc", &text));
    EXPECT_EQ("", text);
    EXPECT_EQ(0u, ComputeDigest(name, "abc", 3, out, sizeof(out)));
    EXPECT_EQ(nullptr, MessageDigestFactory::Create(name));
    size_t size = 99;
    EXPECT_FALSE(OpenSSLDigest::GetDigestSize(name, &size));
    // Constructing the digest directly does not fail for a bad name; only the size of 0 reports
    // it.
    EXPECT_EQ(0u, OpenSSLDigest(name).Size());
  }
  // The 64-byte HMAC block does not fit the two largest digests.
  EXPECT_EQ(0u, ComputeHmac("sha-384", "k", 1, "abc", 3, out, sizeof(out)));
  EXPECT_EQ(0u, ComputeHmac("sha-512", "k", 1, "abc", 3, out, sizeof(out)));
  // One byte less than the 20 that sha-1 needs.
  EXPECT_EQ(0u, ComputeHmac("sha-1", "k", 1, "abc", 3, out, 19));
  // 31 bytes are refused and 32 accepted, which fixes the exact limit for sha-256.
  EXPECT_EQ(0u, ComputeDigest("sha-256", "abc", 3, out, 31));
  EXPECT_EQ(32u, ComputeDigest("sha-256", "abc", 3, out, 32));
}

TEST(MessageDigestTest, ShortFinishKeepsTheDataAndFinishRestarts) {
  OpenSSLDigest digest("sha-256");
  uint8_t out[32];
  digest.Update("ab", 2);
  // The refused Finish must not consume or reset anything: "ab" stays in the digest, and adding
  // "c" completes "abc".
  EXPECT_EQ(0u, digest.Finish(out, 31));
  digest.Update("c", 1);
  ASSERT_EQ(32u, digest.Finish(out, 32));
  EXPECT_EQ(ComputeDigest("sha-256", "abc"),
            hex_encode(reinterpret_cast<char*>(out), 32));
  // The next message starts from nothing.
  digest.Update("abc", 3);
  ASSERT_EQ(32u, digest.Finish(out, 32));
  EXPECT_EQ(ComputeDigest("sha-256", "abc"),
            hex_encode(reinterpret_cast<char*>(out), 32));
}

TEST(MessageDigestTest, Fips180Names) {
  for (const char* name : {"sha-1", "sha-224", "sha-256", "sha-384", "sha-512"})
    EXPECT_TRUE(IsFips180DigestAlgorithm(name)) << name;
  // "md5" is a supported digest but not in this family, and upper-case names do not match.
  for (const char* name : {"md5", "SHA-256", "", "sha-3"})
    EXPECT_FALSE(IsFips180DigestAlgorithm(name)) << name;
}

}  // namespace
}  // namespace rtc
