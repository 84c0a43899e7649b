/*
 * Checks the text helpers and the logger against literal results, with most cases placed at a
 * limit or on a failure path. The helper tests are independent of each other. The logger test
 * instead changes process-wide settings and collects output through a callback into g_lines, so it
 * starts by expecting the default level and ends by restoring the level and removing the callback.
 */
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_util.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_define.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_log.h"

namespace {

TEST(BrixUtil, HttpDate) {
  char date[kBrxDateBytes];
  ASSERT_EQ(brx_http_date_at(date, 0, 0), BRX_OK);
  EXPECT_STREQ(date, "Thu, 01 Jan 1970 00:00:00 GMT");
  // 1970 has 365 days, so 366 days lead to 2 January 1971, two weekdays past Thursday; the other
  // 3661 seconds are 01:01:01.
  ASSERT_EQ(brx_http_date_at(date, 0, 86400 * 366 + 3661), BRX_OK);
  EXPECT_STREQ(date, "Sat, 02 Jan 1971 01:01:01 GMT");
}

TEST(BrixUtil, UrlEncode) {
  // Sized for 2049 input bytes at three each plus a terminator, enough for the over-limit case
  // too.
  char out[3 * 2049 + 1];
  ASSERT_EQ(brx_url_encode(out, "a b/c~d-e.f_g\xc3\xa9", 2048), BRX_OK);
  EXPECT_STREQ(out, "a%20b%2Fc~d-e.f_g%C3%A9");
  std::string limit(2048, 'x');
  EXPECT_EQ(brx_url_encode(out, limit.c_str(), 2048), BRX_OK);
  std::string over(2049, 'x');
  EXPECT_EQ(brx_url_encode(out, over.c_str(), 2048), BRX_ERR_BAD_ARGUMENT);
  EXPECT_EQ(brx_url_encode(nullptr, "a", 10), BRX_ERR_INTERNAL);
}

TEST(BrixUtil, UrlDecode) {
  struct Case {
    const char* in;
    int result;
    const char* out;
  };
  // Failing cases also check the output: what was decoded before the bad "%" stays, terminated.
  const Case kCases[] = {{"a%2Fb+c", 0, "a/b c"}, {"%2f%41", 0, "/A"},
                         {"ab%4", -1, "ab"}, {"%zz", -1, ""}, {"", 0, ""}};
  for (const Case& c : kCases) {
    char out[32];
    EXPECT_EQ(brx_url_decode(c.in, out), c.result) << c.in;
    EXPECT_STREQ(out, c.out) << c.in;
  }
}

TEST(BrixUtil, QueryString) {
  brx_table* t = brx_table_create(4);
  brx_str* out = brx_str_create();
  // A marker text proves that an empty table does not even clear the string.
  brx_str_set(out, "untouched");
  EXPECT_EQ(brx_table_to_query_string(t, out), BRX_OK);
  EXPECT_STREQ(brx_str_data(out), "untouched");
  brx_table_add(t, "uploads", "");
  EXPECT_EQ(brx_table_to_query_string(t, out), BRX_OK);
  EXPECT_STREQ(brx_str_data(out), "?uploads");
  brx_table_clear(t);
  brx_table_add(t, "partNumber", "1");
  brx_table_add(t, "uploadId", "0004B9/89 4+");
  EXPECT_EQ(brx_table_to_query_string(t, out), BRX_OK);
  EXPECT_STREQ(brx_str_data(out), "?partNumber=1&uploadId=0004B9%2F89%204%2B");
  // The piece measures 1 + 4 + 1 + 1020 = 1026 bytes, over the 1024 bound, so the whole query
  // fails although the first two entries are fine.
  brx_table_add(t, "long", std::string(1020, 'v').c_str());
  EXPECT_EQ(brx_table_to_query_string(t, out), BRX_ERR_BAD_ARGUMENT);
  brx_str_free(out);
  brx_table_free(t);
}

TEST(BrixUtil, NaturalOrderAndSort) {
  EXPECT_LT(brx_natural_compare("part2", "part10"), 0);
  EXPECT_GT(brx_natural_compare("part10", "part2"), 0);
  EXPECT_EQ(brx_natural_compare("a b", "ab"), 0);
  // A leading zero switches to comparison from the left, where '0' is below '1'.
  EXPECT_LT(brx_natural_compare("x-01", "x-1"), 0);
  EXPECT_NE(brx_natural_compare("Abc", "abc"), 0);
  EXPECT_EQ(brx_natural_casecompare("Abc", "abc"), 0);
  char a[] = "x-brix-b", b[] = "x-brix-A", c[] = "x-brix-10", d[] = "x-brix-9";
  char* names[] = {a, b, c, d};
  brx_sort_header_names(names, 4);
  // 9 precedes 10 by magnitude, digits precede letters in ASCII, and "A" precedes "b" once case is
  // folded.
  EXPECT_STREQ(names[0], "x-brix-9");
  EXPECT_STREQ(names[1], "x-brix-10");
  EXPECT_STREQ(names[2], "x-brix-A");
  EXPECT_STREQ(names[3], "x-brix-b");
}

TEST(BrixUtil, NumbersNamesAndFormat) {
  // This is 2^64, one more than fits, so the parser saturates.
  EXPECT_EQ(brx_parse_uint64("18446744073709551616"), UINT64_MAX);
  EXPECT_EQ(brx_parse_uint64("  +42abc"), 42u);
  EXPECT_EQ(brx_parse_int64("-17"), -17);
  EXPECT_EQ(brx_parse_int64("9223372036854775807"), INT64_MAX);
  EXPECT_STREQ(brx_method_name(0), "GET");
  EXPECT_STREQ(brx_method_name(4), "DELETE");
  EXPECT_STREQ(brx_method_name(5), "UNKNOWN");
  std::string wide(5000, 'w');
  // The result has 5002 characters, so the buffer grows from 1024 through 2048 and 4096 to 8192
  // before it fits.
  char* text = brx_format("%s-%d", wide.c_str(), 7);
  EXPECT_EQ(text, wide + "-7");
  free(text);
  EXPECT_EQ(brx_format(nullptr), nullptr);
  EXPECT_EQ(brx_strncasecmp("X-Brix-Date", "x-brix-", 7), 0);
  EXPECT_LT(brx_strcasecmp("abc", "ABCD"), 0);
}

// The callback receives just a tag and a line, with no context argument, so the lines are gathered
// in a global.
std::vector<std::string> g_lines;
void CollectLine(const char* tag, const char* line) {
  g_lines.push_back(std::string(tag) + "|" + line);
}

TEST(BrxLog, PrefixCutDropLevels) {
  EXPECT_EQ(brx_log_get_level(), BRX_LOG_ALL);  // the process starts at 8
  g_lines.clear();
  // No callback is set yet, so this message must leave no line behind.
  brx_log(BRX_LOG_ERROR, "x.cc", 7, "f", "hello %d\n\n\n", 5);
  brx_log_set_output(CollectLine);
  brx_log(BRX_LOG_ERROR, "x.cc", 7, "f", "hello %d\n\n\n", 5);
  brx_log(BRX_LOG_TRACE, "y.cc", 9, "f", "trace");
  brx_log(BRX_LOG_ALL, "y.cc", 9, "f", "all");
  ASSERT_EQ(g_lines.size(), 3u);  // none before the callback
  // Three trailing newlines come out as one.
  EXPECT_EQ(g_lines[0], "BRIX|[ERROR] [x.cc:7] hello 5\n");
  EXPECT_EQ(g_lines[1], "BRIX|[TRACE] [y.cc:9] trace\n");
  EXPECT_EQ(g_lines[2], "BRIX|[NONE] [y.cc:9] all\n");

  g_lines.clear();
  // The 1500-character message is cut to a line of 1020 characters that still ends in a newline;
  // the 2100-character one yields no line at all.
  brx_log(BRX_LOG_INFO, "z.cc", 1, "f", "%s", std::string(1500, 'c').c_str());
  brx_log(BRX_LOG_INFO, "z.cc", 1, "f", "%s", std::string(2100, 'd').c_str());
  ASSERT_EQ(g_lines.size(), 1u);
  EXPECT_EQ(g_lines[0].size(), strlen("BRIX|") + 1020);
  EXPECT_EQ(g_lines[0].back(), '\n');

  g_lines.clear();
  brx_log_set_level(BRX_LOG_OFF);
  // BRX_LOG_OFF holds back even the fatal level.
  brx_log(BRX_LOG_FATAL, "z.cc", 1, "f", "silenced");
  brx_log_set_level(BRX_LOG_WARN);
  brx_log(BRX_LOG_INFO, "z.cc", 1, "f", "below");
  brx_log(BRX_LOG_WARN, "z.cc", 1, "f", "kept");
  EXPECT_EQ(g_lines, std::vector<std::string>{"BRIX|[WARN] [z.cc:1] kept\n"});
  // Level and callback outlive the test, so both are put back for whatever runs next in the
  // process.
  brx_log_set_level(BRX_LOG_ALL);
  brx_log_set_output(nullptr);
}

}  // namespace
