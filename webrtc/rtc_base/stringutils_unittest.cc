/*
 * Checks wildcard matching, prefix testing, trimming and strict number parsing. Matching and
 * parsing use tables that pair each accepted form with near misses, so a loosened rule shows up as
 * a failed row.
 */
#include "webrtc/rtc_base/stringutils.h"

#include "gtest/gtest.h"
#include "webrtc/rtc_base/string_to_number.h"

namespace rtc {
namespace {

TEST(StringMatchTest, WildcardsAndCase) {
  struct Case {
    const char* target;
    const char* pattern;
    bool expected;
  };
  const Case cases[] = {
      {"www.example.com", "*.example.com", true},
      {"WWW.Example.COM", "*.example.com", true},
      {"a.b.example.com", "*.example.com", true},
      {"example.com", "*.example.com", false},
      {"www.example.org", "*.example.com", false},
      {"Example.Com", "example.com", true},
      {"example.com.", "example.com", false},
      {"example.co", "example.com", false},
      {"", "", true},
      {"anything", "*", true},
      {"", "*", true},
      {"abcabd", "*abd", true},
      {"ab", "a*b*", true},
      {"abc", "a*d", false},
  };
  // Both strings are printed on failure, because the rows share one expectation. Among them,
  // "abcabd" with "*abd" needs a second try after a partial fit, and "example.com." shows that
  // leftover target text is a mismatch.
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, string_match(c.target, c.pattern))
        << c.target << " ~ " << c.pattern;
}

TEST(StringUtilsTest, StartsWith) {
  EXPECT_TRUE(starts_with("offer", "off"));
  EXPECT_TRUE(starts_with("offer", ""));
  EXPECT_TRUE(starts_with("offer", "offer"));
  // A prefix longer than the text must fail.
  EXPECT_FALSE(starts_with("off", "offer"));
  EXPECT_FALSE(starts_with("answer", "offer"));
}

TEST(StringUtilsTest, TrimRemovesOuterWhitespaceOnly) {
  // Input made only of whitespace has no first character to keep and gives an empty string.
  EXPECT_EQ("", string_trim(" \t\r\n \n"));
  EXPECT_EQ("", string_trim(""));
  // The tab between 'a' and 'b' survives, as only the ends are trimmed.
  EXPECT_EQ("a b\tc", string_trim("\r\n a b\tc \t"));
  EXPECT_EQ("x", string_trim("x"));
}

TEST(ParseSignedNumberTest, AcceptsOnlyWholeInRangeNumbers) {
  struct Case {
    const char* text;
    int base;
    std::optional<int64_t> expected;
  };
  // The limits come in pairs: INT64_MAX and INT64_MIN parse, and one step beyond either is
  // refused. "7f" in base 16 is 7 * 16 + 15 = 127. A lone "-" passes the first-character check but
  // is refused because strtoll converts nothing and leaves its end pointer at the start.
  const Case cases[] = {
      {"-12", 10, -12},
      {"0", 10, 0},
      {"9223372036854775807", 10, INT64_MAX},
      {"-9223372036854775808", 10, INT64_MIN},
      {"ff", 16, std::nullopt},  // Must start with a digit or '-'.
      {"7f", 16, 127},
      {"12a", 10, std::nullopt},
      {" 12", 10, std::nullopt},
      {"+12", 10, std::nullopt},
      {"", 10, std::nullopt},
      {"-", 10, std::nullopt},
      {"9223372036854775808", 10, std::nullopt},
      {"-9223372036854775809", 10, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, ParseSignedNumber(c.text, c.base)) << '"' << c.text << '"';
}

}  // namespace
}  // namespace rtc
