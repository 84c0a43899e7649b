#include "webrtc/rtc_base/helpers.h"

#include <string.h>

#include <map>
#include <set>
#include <string>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"

namespace rtc {
namespace {

const std::string kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Fills with zero bytes for the first `zero_draws` draws, then with 0x5a;
// fails every draw while `fails` is set. Installed for its lifetime.
class ScriptedGenerator : public RandomGenerator {
 public:
  explicit ScriptedGenerator(int zero_draws) : zero_draws_(zero_draws) {
    SetRandomGeneratorForTesting(this);
  }
  ~ScriptedGenerator() override { SetRandomGeneratorForTesting(nullptr); }

  bool Init(const void*, size_t) override { return true; }
  bool Generate(void* buf, size_t len) override {
    if (fails) return false;
    ++draws;
    memset(buf, zero_draws_-- > 0 ? 0 : 0x5a, len);
    return true;
  }

  bool fails = false;
  int draws = 0;

 private:
  int zero_draws_;
};

TEST(RandomStringTest, LengthAndAlphabet) {
  EXPECT_EQ("", CreateRandomString(0));
  std::string s = CreateRandomString(16);
  ASSERT_EQ(16u, s.size());
  for (char c : s)
    EXPECT_NE(std::string::npos, kAlphabet.find(c)) << c;
}

TEST(RandomStringTest, UsesEveryCharacterOfTheAlphabet) {
  // 8192 draws miss one of 64 characters with probability below 1e-50.
  std::string s;
  ASSERT_TRUE(CreateRandomString(8192, &s));
  std::set<char> seen(s.begin(), s.end());
  EXPECT_EQ(64u, seen.size());
  EXPECT_EQ(std::set<char>(kAlphabet.begin(), kAlphabet.end()), seen);
}

TEST(RandomStringTest, TableOfAnySizeGivesEachCharacterAboutEquallyOften) {
  // 62 characters do not divide 256: without redrawing, the first 8 would
  // come 5/4 as often as the others (about 4840 against 3880 of 248000).
  const std::string table =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789zyxwvutsrqponmlkjihgfedcba";
  EXPECT_EQ("", CreateRandomString(0, table));
  const std::string s = CreateRandomString(248000, table);
  ASSERT_EQ(248000u, s.size());
  std::map<char, int> counts;
  for (char c : s) {
    ASSERT_NE(std::string::npos, table.find(c)) << c;
    ++counts[c];
  }
  ASSERT_EQ(table.size(), counts.size());
  // Expected 4000 each, standard deviation about 63: 4400 is 6.3 of them.
  for (const auto& [c, count] : counts) EXPECT_LT(count, 4400) << c;
  EXPECT_EQ("xxxx", CreateRandomString(4, "x"));
}

TEST(RandomStringTest, OutputParameterIsReplaced) {
  std::string s = "left over";
  ASSERT_TRUE(CreateRandomString(4, &s));
  EXPECT_EQ(4u, s.size());
}

TEST(RandomStringTest, AGeneratorFailureAnswersFalseWithAnEmptyStringAndSaysSo) {
  ScriptedGenerator generator(0);
  generator.fails = true;
  kiv_test::CapturingLogSink log;
  std::string s = "left over";
  EXPECT_FALSE(CreateRandomString(8, &s));
  EXPECT_EQ("", s);
  EXPECT_EQ(1, log.Count("Failed to generate random string!"));
}

TEST(RandomDataTest, FillsTheRequestedLength) {
  std::string data = "xyz";
  EXPECT_TRUE(CreateRandomData(0, &data));
  EXPECT_TRUE(data.empty());
  std::string a, b;
  ASSERT_TRUE(CreateRandomData(32, &a));
  ASSERT_TRUE(CreateRandomData(32, &b));
  EXPECT_EQ(32u, a.size());
  EXPECT_NE(a, b);
}

TEST(RandomUuidTest, IsVersion4WithRfc4122Variant) {
  std::set<std::string> uuids;
  for (int i = 0; i < 200; ++i) {
    std::string uuid = CreateRandomUuid();
    ASSERT_EQ(36u, uuid.size());
    for (size_t pos = 0; pos < uuid.size(); ++pos) {
      if (pos == 8 || pos == 13 || pos == 18 || pos == 23) {
        EXPECT_EQ('-', uuid[pos]) << uuid;
      } else {
        EXPECT_NE(std::string::npos,
                  std::string("0123456789abcdef").find(uuid[pos]))
            << uuid;
      }
    }
    EXPECT_EQ('4', uuid[14]) << uuid;
    EXPECT_NE(std::string::npos, std::string("89ab").find(uuid[19])) << uuid;
    uuids.insert(uuid);
  }
  EXPECT_EQ(200u, uuids.size());
}

TEST(RandomIdTest, IdsDiffer) {
  std::set<uint64_t> ids;
  for (int i = 0; i < 100; ++i) ids.insert(CreateRandomId64());
  EXPECT_EQ(100u, ids.size());
  EXPECT_NE(CreateRandomId(), CreateRandomId());
}

TEST(RandomIdTest, ANonZeroIdDrawsAgainUntilTheGeneratorGivesOtherThanZero) {
  ScriptedGenerator generator(3);
  EXPECT_EQ(0x5a5a5a5au, CreateRandomNonZeroId());
  EXPECT_EQ(4, generator.draws);
}

TEST(RandomInitTest, AnySeedIsAccepted) {
  EXPECT_TRUE(InitRandom(0));
  EXPECT_TRUE(InitRandom(-1));
  EXPECT_TRUE(InitRandom("seed", 4));
}

}  // namespace
}  // namespace rtc
