/*
 * Checks the payload cipher against the openssl command-line tool as an independent reference,
 * then its refusals, the prefix setting and the buffer it works on. Buffer and Text convert
 * between std::string and the cipher's buffers, and Cipher wraps a keyed AesEncrypt so that a
 * failure reads as "<failed>". OpenSslEnc and OpenSslEncNoPad run the tool through files, the
 * second without padding so that a test can choose the final bytes itself. The prefix is shared by
 * the whole process, so a test that changes it has to put it back.
 */
#include "ua/signal/quorix_ws/quorix_aes/quorix_aes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test/support/capturing_log_sink.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/test_ca.h"

namespace {

// Both keys have the 16 characters SetKey asks for, so a test with the second one turns on the
// key's value and not on its length.
const std::string kKey = "0123456789abcdef";
const std::string kOtherKey = "fedcba9876543210";

// Writes two digits a byte, high half first: 0xc3 becomes "c3". The loop variable is unsigned
// because a negative char shifted right would index before the table.
std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

std::shared_ptr<QuorixEncryptData> Buffer(const std::string& text) {
  auto buffer = std::make_shared<QuorixEncryptData>();
  buffer->SetData(reinterpret_cast<const uint8_t*>(text.data()),
                  static_cast<int32_t>(text.size()));
  return buffer;
}

std::string Text(const QuorixEncryptData& buffer) {
  return std::string(reinterpret_cast<const char*>(buffer.data()), buffer.length());
}

// A cipher with its key already set. Each call takes a fresh output buffer, so an earlier result
// cannot pass for a new one.
struct Cipher {
  explicit Cipher(const std::string& key = kKey) {
    EXPECT_EQ(0, aes.SetKey(reinterpret_cast<const uint8_t*>(key.data()),
                            static_cast<int32_t>(key.size())));
  }
  // Base64 cipher text, or "<failed>".
  std::string Encrypt(const std::string& plain) {
    auto out = std::make_shared<QuorixEncryptData>();
    return aes.Encrypt(Buffer(plain), out) == 0 ? Text(*out) : "<failed>";
  }
  std::string Decrypt(const std::string& base64, int* result = nullptr) {
    auto out = std::make_shared<QuorixEncryptData>();
    const int r = aes.Decrypt(Buffer(base64), out);
    if (result) *result = r;
    return r == 0 ? Text(*out) : "<failed>";
  }
  AesEncrypt aes;
};

// `openssl enc` over the plaintext in a file; returns its single-line output.
std::string OpenSslEnc(const std::string& input, bool decrypt, const std::string& key,
                       const std::string& iv) {
  kiv_test::ScopedTempDir dir;
  const std::string in = dir.Write("in", input);
  // -K and -iv take hexadecimal and use the key as given, without deriving it from a password. -A
  // keeps the Base64 on one line, as the cipher does; without it openssl breaks the text into
  // lines of 64 characters.
  std::vector<std::string> argv = {"openssl", "enc", "-aes-128-cbc", "-K", Hex(key),
                                   "-iv", Hex(iv), "-base64", "-A", "-in", in,
                                   "-out", dir.File("out")};
  // Position 2 is right after "enc", giving "openssl enc -d -aes-128-cbc ...".
  if (decrypt) argv.insert(argv.begin() + 2, "-d");
  std::string output;
  if (kiv_test::RunCommand(argv, &output) != 0) {
    ADD_FAILURE() << "openssl enc failed: " << output;
    return "";
  }
  return dir.Read("out");
}

// `openssl enc` without padding: the plaintext must fill whole blocks.
std::string OpenSslEncNoPad(const std::string& plain) {
  const std::string prefix = GetQuorixPayloadPrefix();
  kiv_test::ScopedTempDir dir;
  const std::string in = dir.Write("in", plain);
  std::string out;
  EXPECT_EQ(0, kiv_test::RunCommand({"openssl", "enc", "-aes-128-cbc", "-nopad", "-K", Hex(kKey),
                                     "-iv", Hex(prefix), "-base64", "-A", "-in", in, "-out",
                                     dir.File("out")},
                                    &out))
      << out;
  return dir.Read("out");
}

// The last plaintext has 1004 bytes, 1020 with the prefix, so 4 bytes of padding fill it up to
// 1024; it also carries bytes above 0x7f.
TEST(AesEncryptTest, AgreesWithOpenSslEncInBothDirections) {
  const std::string prefix = GetQuorixPayloadPrefix();
  const std::vector<std::string> plaintexts = {
      "x", "0123456789abcdef", "{\"type\":\"join\",\"data\":{\"tid\":\"abc\"}}",
      std::string(1000, 'q') + "\xc3\xa9\x01\xff"};
  for (const std::string& plain : plaintexts) {
    Cipher cipher;
    const std::string ours = cipher.Encrypt(plain);
    // openssl pads with PKCS#7 itself, so it is handed the prefixed text.
    EXPECT_EQ(OpenSslEnc(prefix + plain, false, kKey, prefix), ours) << plain.size();
    EXPECT_EQ(prefix + plain, OpenSslEnc(ours, true, kKey, prefix));
    const std::string theirs = OpenSslEnc(prefix + plain, false, kKey, prefix);
    EXPECT_EQ(plain, cipher.Decrypt(theirs));
  }
}

// Prefix and padding count towards the size: 15 bytes give 16 + 15 = 31, padded to 32, or 44
// Base64 characters. With 16 bytes the sum of 32 already fills its blocks, so PKCS#7 adds a whole
// one: 48 bytes, 64 characters.
TEST(AesEncryptTest, CipherTextSizes) {
  struct Case {
    size_t plain;
    size_t base64;
  } cases[] = {{1, 44}, {15, 44}, {16, 64}, {17, 64}, {32, 88}};
  for (const Case& c : cases) {
    Cipher cipher;
    const std::string text = cipher.Encrypt(std::string(c.plain, 'a'));
    EXPECT_EQ(c.base64, text.size()) << c.plain;
    EXPECT_EQ(std::string::npos, text.find('\n'));
    EXPECT_EQ(std::string(c.plain, 'a'), cipher.Decrypt(text));
  }
}

TEST(AesEncryptTest, RefusesForeignOrMalformedCipherTexts) {
  Cipher cipher;
  const std::string good = cipher.Encrypt("hello signalling");
  Cipher other(kOtherKey);
  kiv_test::CapturingLogSink log;
  int result = 0;
  EXPECT_EQ("<failed>", other.Decrypt(good, &result));
  EXPECT_EQ(-1, result);
  EXPECT_TRUE(log.Contains("Decrypt fail"));

  // Drops the line logged for the wrong key, so the count of zero below speaks for the next three
  // inputs alone.
  log.Clear();
  EXPECT_EQ("<failed>", cipher.Decrypt(good.substr(0, 16)));  // 16 characters or fewer
  EXPECT_EQ("<failed>", cipher.Decrypt("QUJDREVGR0hJSktMTU5PUFFSU1RVVldY"));  // 24 bytes
  EXPECT_EQ("<failed>", cipher.Decrypt("!!!! not base64 at all !!!!"));
  EXPECT_EQ(0, log.Count("Decrypt")) << "short or unaligned input fails without a log";

  // Exactly one block holding the prefix alone.
  EXPECT_EQ("<failed>", cipher.Decrypt(OpenSslEncNoPad(GetQuorixPayloadPrefix())));
  EXPECT_TRUE(log.Contains("Decrypt fail:: Padding length is too long!0"));
}

TEST(AesEncryptTest, UnpaddingIsStrict) {
  const std::string prefix = GetQuorixPayloadPrefix();
  Cipher cipher;
  // Cipher texts made without openssl's padding, so that the block ends as we choose.
  struct Case {
    const char* block;
    std::string expected;
  } cases[] = {
      {"0123456789ab\x04\x04\x04\x04", "0123456789ab"},
      {"0123456789abc\x05\x05\x05", "<failed>"},   // fewer bytes than the value says
      {"0123456789abcde\x00", "<failed>"},         // zero is no padding
      {"0123456789abcde\x11", "<failed>"},         // above the block size
      {"0123456789abcde\x80", "<failed>"},
  };
  // Prefix and block make 32 bytes, which openssl accepts unpadded. In the first case the last
  // byte 4 stands four times, so 16 - 4 = 12 characters remain.
  for (const Case& c : cases) {
    const std::string block(c.block, 16);  // the literal's zero byte included
    EXPECT_EQ(c.expected, cipher.Decrypt(OpenSslEncNoPad(prefix + block))) << Hex(block);
  }
}

TEST(AesEncryptTest, RefusesBadKeysAndEmptyInput) {
  kiv_test::CapturingLogSink log;
  AesEncrypt aes;
  const std::string key32(32, 'k');
  EXPECT_EQ(-1, aes.SetKey(nullptr, 16));
  EXPECT_TRUE(log.Contains("SetKey:: key is null"));
  EXPECT_EQ(-1, aes.SetKey(reinterpret_cast<const uint8_t*>(key32.data()), 0));
  EXPECT_EQ(-1, aes.SetKey(reinterpret_cast<const uint8_t*>(key32.data()), 15));
  EXPECT_TRUE(log.Contains("SetKey:: length error. length=15"));
  EXPECT_EQ(-1, aes.SetKey(reinterpret_cast<const uint8_t*>(key32.data()), 32));
  EXPECT_TRUE(log.Contains("SetKey:: length error. length=32"));

  // Filled beforehand to show that a failed Encrypt, first without a key and then with empty
  // input, leaves the output alone.
  auto out = Buffer("untouched");
  EXPECT_EQ(-1, aes.Encrypt(Buffer("no key yet"), out)) << "no key was ever accepted";
  ASSERT_EQ(0, aes.SetKey(reinterpret_cast<const uint8_t*>(kKey.data()), 16));
  EXPECT_EQ(-1, aes.Encrypt(std::make_shared<QuorixEncryptData>(), out));
  EXPECT_TRUE(log.Contains("Encrypt:: in="));
  EXPECT_EQ("untouched", Text(*out));
}

TEST(AesEncryptTest, PrefixSettingTakesOnlySixteenBytes) {
  const std::string saved = GetQuorixPayloadPrefix();
  EXPECT_FALSE(SetQuorixPayloadPrefix("short"));
  EXPECT_EQ(saved, GetQuorixPayloadPrefix());
  ASSERT_TRUE(SetQuorixPayloadPrefix("ServerSharedIV16"));
  Cipher cipher;
  const std::string text = cipher.Encrypt("abc");
  EXPECT_EQ(OpenSslEnc("ServerSharedIV16abc", false, kKey, "ServerSharedIV16"), text);
  EXPECT_EQ("ServerSharedIV16abc", OpenSslEnc(text, true, kKey, "ServerSharedIV16"));
  // Left changed, the setting would alter the cipher texts of tests that run later in this
  // process.
  SetQuorixPayloadPrefix(saved);
}

TEST(QuorixEncryptDataTest, KeepsATrailingZeroAndRefusesNull) {
  QuorixEncryptData data;
  EXPECT_EQ(-1, data.SetData(nullptr, 3));
  ASSERT_EQ(0, data.SetData(reinterpret_cast<const uint8_t*>("abcdef"), 6));
  // Reserve clears the six old bytes first, so "xy" is followed by a zero and not by "cdef"; the
  // storage for six is kept.
  ASSERT_EQ(0, data.SetData(reinterpret_cast<const uint8_t*>("xy"), 2));
  EXPECT_STREQ("xy", reinterpret_cast<const char*>(data.data()));
  EXPECT_EQ(6, data.capacity()) << "storage only grows";
  data.SetLength(100);
  EXPECT_EQ(6, data.length()) << "the length never passes the storage";
}

}  // namespace
