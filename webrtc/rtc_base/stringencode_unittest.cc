/*
 * Checks the hex, URL, splitting and formatting helpers, mostly through tables of inputs and
 * expected results. The URL cases run through s_transform, so its sizing call and its converting
 * call are covered too. Direct calls with small, null or zero-length buffers cover the limits that
 * s_transform never reaches.
 */
#include "webrtc/rtc_base/stringencode.h"

#include <string.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace rtc {
namespace {

TEST(HexTest, Encodes) {
  const char bytes[] = {'\xab', '\x01'};
  EXPECT_EQ("ab01", hex_encode(bytes, 2));
  EXPECT_EQ("ab:01", hex_encode_with_delimiter(bytes, 2, ':'));
  // A single byte has no neighbour, so no delimiter appears.
  EXPECT_EQ("ab", hex_encode_with_delimiter(bytes, 1, ':'));
  EXPECT_EQ("", hex_encode_with_delimiter(bytes, 0, ':'));
  // The explicit length is needed because the first byte is zero; built from the bare literal, the
  // string would be empty.
  EXPECT_EQ("00ff7f", hex_encode(std::string("\x00\xff\x7f", 3)));
}

TEST(HexTest, Decodes) {
  struct Case {
    const char* text;
    char delimiter;
    size_t buflen;
    std::string expected;  // Empty when decoding must return 0.
  } cases[] = {
      {"ab01", 0, 8, "\xab\x01"},
      {"AB01", 0, 8, "\xab\x01"},
      {"aB:0f:FF", ':', 8, "\xab\x0f\xff"},
      {"ab:01:", ':', 8, ""},  // Trailing delimiter.
      {"ab0", 0, 8, ""},       // Odd digit count.
      {"ab-01", ':', 8, ""},   // Wrong delimiter.
      {"ag", 0, 8, ""},        // Not a hex digit.
      {"zz", 0, 8, ""},
      {"g0", 0, 8, ""},
      {"ab01", 0, 1, ""},      // Buffer too small.
      {"ab01", 0, 0, ""},
  };
  for (const Case& c : cases) {
    char buffer[8] = {};
    const size_t written = hex_decode_with_delimiter(
        buffer, c.buflen, c.text, strlen(c.text), c.delimiter);
    // Built from the returned count, so a refused input compares as the empty string whatever the
    // buffer holds.
    EXPECT_EQ(c.expected, std::string(buffer, written)) << c.text;
  }
}

TEST(UrlTest, EncodesUnsafeCharacters) {
  EXPECT_EQ("%20", s_transform(" ", url_encode));
  // The length of 22 carries the embedded zero byte into the encoder, which must write it as
  // "%00". The marks from '~' onwards stay as they are.
  EXPECT_EQ("a%2fb%3fc%3dd%26e%25%2b%00%7f~-._!*'()",
            s_transform(std::string("a/b?c=d&e%+\x00\x7f~-._!*'()", 22),
                        url_encode));
  // Bytes above 0x7F are not escaped.
  EXPECT_EQ("\xc3\xa9", s_transform("\xc3\xa9", url_encode));
  EXPECT_EQ(4u, url_encode(nullptr, 0, "a", 1));

  // A buffer too small for an escape stops before it, terminated.
  char buffer[4];
  // 'a' fills one place and the escape for the space would need three more, leaving none for the
  // terminator.
  EXPECT_EQ(1u, url_encode(buffer, sizeof(buffer), "a b", 3));
  EXPECT_STREQ("a", buffer);
  // With zero length not even a terminator may be written.
  EXPECT_EQ(0u, url_encode(buffer, 0, "a", 1));
}

TEST(UrlTest, Decodes) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"a+b%20c", "a b c"},
      {"%2F%2f", "//"},
      {"100%", "100%"},
      {"%4", "%4"},   // A single digit at the end is copied.
      {"%zz", "%zz"}, // Not hex digits.
      {"%e2%82%ac", "\xe2\x82\xac"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, s_transform(c.text, url_decode)) << c.text;
  // The size is an upper bound taken from the input length, 5 + 1, although the decoded text has
  // only 3 characters.
  EXPECT_EQ(6u, url_decode(nullptr, 0, "%20ab", 5));
}

TEST(SplitTest, SplitsIntoFields) {
  struct Case {
    const char* text;
    std::vector<std::string> fields;
  } cases[] = {
      {"a,b,,c", {"a", "b", "", "c"}},
      {",", {"", ""}},
      {"", {""}},
      {"abc", {"abc"}},
  };
  for (const Case& c : cases) {
    // The old entry must vanish, since split replaces the content instead of appending.
    std::vector<std::string> fields = {"stale"};
    EXPECT_EQ(c.fields.size(), split(c.text, ',', &fields));
    EXPECT_EQ(c.fields, fields) << c.text;
  }
}

TEST(SplitTest, TokenizeFirstSkipsDelimiterRun) {
  // Preset values reveal whether a failed call touches its outputs.
  std::string token = "t", rest = "r";
  EXPECT_FALSE(tokenize_first("nodelimiter", ' ', &token, &rest));
  EXPECT_EQ("t", token);
  EXPECT_EQ("r", rest);
  EXPECT_TRUE(tokenize_first("a  b c", ' ', &token, &rest));
  EXPECT_EQ("a", token);
  EXPECT_EQ("b c", rest);
  // A delimiter at the very end still counts as a split, with an empty rest.
  EXPECT_TRUE(tokenize_first("a ", ' ', &token, &rest));
  EXPECT_EQ("a", token);
  EXPECT_EQ("", rest);
}

TEST(SprintfnTest, BoundsAndTerminates) {
  char buffer[6];
  EXPECT_EQ(3u, sprintfn(buffer, sizeof(buffer), "%d", 123));
  EXPECT_STREQ("123", buffer);
  // Six bytes hold five characters and the terminator.
  EXPECT_EQ(5u, sprintfn(buffer, sizeof(buffer), "%s", "truncated"));
  EXPECT_STREQ("trunc", buffer);
  EXPECT_EQ(0u, sprintfn(buffer, 0, "%s", "x"));
}

}  // namespace
}  // namespace rtc
