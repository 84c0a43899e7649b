#include "ua/base/sha1.h"

#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace {

std::string Hex(const uint8_t* bytes, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0xF];
  }
  return out;
}

std::string Sha1Hex(const std::string& message) {
  uint8_t digest[kSha1DigestSize];
  sha1_bits(digest, reinterpret_cast<const uint8_t*>(message.data()),
            static_cast<uint32_t>(message.size() * 8));
  return Hex(digest, sizeof(digest));
}

std::string HmacHex(const std::string& key, const std::string& message) {
  uint8_t digest[kSha1DigestSize];
  hmac_sha1_bits(digest, reinterpret_cast<const uint8_t*>(key.data()),
                 static_cast<uint32_t>(key.size() * 8),
                 reinterpret_cast<const uint8_t*>(message.data()),
                 static_cast<uint32_t>(message.size() * 8));
  return Hex(digest, sizeof(digest));
}

TEST(Sha1Test, PublishedDigests) {
  struct Case {
    std::string message;
    const char* digest;
  } cases[] = {
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      // 55 bytes pad within one block, 56 need a second, 64 fill one exactly.
      {std::string(55, 'a'), "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
      {std::string(56, 'a'), "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
      {std::string(64, 'a'), "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.digest, Sha1Hex(c.message)) << "length " << c.message.size();
}

TEST(Sha1Test, HmacMatchesRfc2202) {
  std::string key4;
  for (char b = 1; b <= 25; ++b)
    key4 += b;
  struct Case {
    std::string key;
    std::string message;
    const char* mac;
  } cases[] = {
      {std::string(20, '\x0b'), "Hi There",
       "b617318655057264e28bc0b6fb378c8ef146be00"},
      {"Jefe", "what do ya want for nothing?",
       "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {std::string(20, '\xaa'), std::string(50, '\xdd'),
       "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
      {key4, std::string(50, '\xcd'),
       "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
      {std::string(20, '\x0c'), "Test With Truncation",
       "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
      // Keys longer than a block are hashed first.
      {std::string(80, '\xaa'),
       "Test Using Larger Than Block-Size Key - Hash Key First",
       "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
      {std::string(80, '\xaa'),
       "Test Using Larger Than Block-Size Key and Larger Than One "
       "Block-Size Data",
       "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.mac, HmacHex(c.key, c.message)) << c.message;
}

// Cross-checks against OpenSSL on seeded random keys and messages around the
// block and padding boundaries.
TEST(Sha1Test, AgreesWithOpenSsl) {
  const unsigned seed = 20240611;
  std::mt19937 rng(seed);
  const size_t key_sizes[] = {0, 1, 20, 63, 64, 65, 150};
  for (size_t key_size : key_sizes) {
    for (size_t message_size = 0; message_size < 200; message_size += 7) {
      std::vector<uint8_t> key(key_size), message(message_size);
      for (auto& b : key)
        b = static_cast<uint8_t>(rng());
      for (auto& b : message)
        b = static_cast<uint8_t>(rng());

      uint8_t ours[kSha1DigestSize], theirs[kSha1DigestSize];
      unsigned int theirs_size = 0;
      hmac_sha1_bits(ours, key.data(), static_cast<uint32_t>(key_size * 8),
                     message.data(), static_cast<uint32_t>(message_size * 8));
      // OpenSSL refuses a null key pointer even with length 0.
      static const uint8_t kNoKey = 0;
      HMAC(EVP_sha1(), key_size ? key.data() : &kNoKey,
           static_cast<int>(key_size), message.data(), message_size, theirs,
           &theirs_size);
      ASSERT_EQ(Hex(theirs, theirs_size), Hex(ours, sizeof(ours)))
          << "seed " << seed << " key " << key_size << " message "
          << message_size;

      sha1_bits(ours, message.data(), static_cast<uint32_t>(message_size * 8));
      SHA1(message.data(), message_size, theirs);
      ASSERT_EQ(Hex(theirs, kSha1DigestSize), Hex(ours, sizeof(ours)))
          << "seed " << seed << " message " << message_size;
    }
  }
}

}  // namespace
