#include "ua/api/avconf/conf_text_utils.h"

#include "gtest/gtest.h"

namespace {

TEST(ConfTextUtilsTest, SplitKeepsEmptyPieces) {
  struct Case {
    const char* text;
    char delimiter;
    std::vector<std::string> pieces;
  } cases[] = {
      {"1..2", '.', {"1", "", "2"}},
      {"", ',', {""}},
      {"a,", ',', {"a", ""}},
      {"a,b", ',', {"a", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> pieces = {"stale"};
    SplitString(c.text, c.delimiter, &pieces);
    EXPECT_EQ(c.pieces, pieces);
  }
}

TEST(ConfTextUtilsTest, NumericTexts) {
  for (const char* yes : {"12", " -3.5 ", "1e3", "+7", "0"}) EXPECT_TRUE(IsNumericString(yes)) << yes;
  for (const char* no : {"", "abc", "1x", "0x10", "1 2", " ", "-"})
    EXPECT_FALSE(IsNumericString(no)) << no;
}

TEST(ConfTextUtilsTest, LeadingIntegers) {
  struct Case {
    const char* text;
    bool read;
    int64_t value;
  } cases[] = {{" -3.5 ", true, -3}, {"1e3", true, 1}, {"9223372036854775807", true, INT64_MAX},
               {"9223372036854775808", false, 0}, {"1x", false, 0}};
  for (const Case& c : cases) {
    int64_t value = 0;
    EXPECT_EQ(c.read, ReadLeadingInteger(c.text, &value)) << c.text;
    EXPECT_EQ(c.value, value) << c.text;
  }
}

TEST(ConfTextUtilsTest, VersionComparison) {
  struct Case {
    std::string a, b;
    int result;
  } cases[] = {
      {"1.2.10", "1.2.9", 1},
      {"1.2", "1.2", 0},
      {"1.2", "1.2.0", -1},
      {"1.2.0", "1.2", 1},
      {"", "1", -100},
      {"1", "", -100},
      {"1.a", "1.0", -100},
      {"1..2", "1.0.2", -100},
      {"1.2.x", "1.3", -1},
      {"1.12345678901234567890", "1.2", -100},
      {"2", "10", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " vs " + c.b);
    EXPECT_EQ(c.result, CompareVersionStrings(c.a, c.b));
  }
}

TEST(ConfTextUtilsTest, TrimAndRemoveBlanks) {
  struct Case {
    const char* in;
    const char* trimmed;
  } cases[] = {{"  a b  ", "a b"}, {"   ", ""}, {"\ta \t", "\ta \t"}, {"", ""}};
  for (const Case& c : cases) {
    std::string text = c.in;
    TrimSpaces(&text);
    EXPECT_EQ(c.trimmed, text) << c.in;
  }
  std::string text = " 'a' , \"b\"\t";
  RemoveBlanksAndQuotes(&text);
  EXPECT_EQ("a,b\t", text);
}

}  // namespace
