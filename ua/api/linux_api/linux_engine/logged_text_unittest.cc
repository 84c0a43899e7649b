/*
 * Checks that LoggedText returns texts up to its limit unchanged and cuts longer ones, appending
 * the count of bytes left out.
 */
#include "ua/api/linux_api/linux_engine/logged_text.h"

#include "gtest/gtest.h"

namespace {

TEST(LoggedTextTest, KeepsShortTextsAndBoundsLongOnes) {
  struct Case {
    size_t length;
    std::string expected_tail;  // empty: the text is kept whole
  };
  // The second and third cases sit on either side of the limit; the last omits 16777216 - 4096 =
  // 16773120 bytes.
  const Case cases[] = {
      {0, ""},
      {kMaxLoggedTextBytes, ""},
      {kMaxLoggedTextBytes + 1, "... (1 more bytes)"},
      {16 * 1024 * 1024, "... (" + std::to_string(16 * 1024 * 1024 - kMaxLoggedTextBytes) +
                             " more bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string text(c.length, 'c');
    const std::string logged = LoggedText(text);
    if (c.expected_tail.empty()) {
      EXPECT_EQ(text, logged);
    } else {
      EXPECT_EQ(std::string(kMaxLoggedTextBytes, 'c') + c.expected_tail, logged);
    }
  }
}

}  // namespace
