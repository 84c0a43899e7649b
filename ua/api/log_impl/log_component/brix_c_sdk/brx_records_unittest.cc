/*
 * Exercises the table, buffer list, status, file, body callback, string and array helpers against
 * small literal cases. Many tests loop over a local case table and stream the case's input into
 * the failure message. The file tests work in a scoped temporary directory, and the file helper
 * test also routes the client log into a global vector to check what was written. Objects are
 * created and freed by hand, so each test also walks through the ownership rules of the calls it
 * uses.
 */
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/scoped_temp_dir.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_array.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_buf.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_http_io.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_define.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_file.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_log.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_status.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_table.h"

namespace {

std::string Key(int i) { return "key-" + std::to_string(i); }

// Collects keys by position, so comparing the result checks the stored order as well as the key
// set.
std::vector<std::string> Keys(const brx_table* t) {
  std::vector<std::string> keys;
  for (int i = 0; i < brx_table_count(t); ++i) {
    keys.push_back(brx_table_at(t, i)->key);
  }
  return keys;
}

TEST(BrxTable, GrowsToTheCapAndKeepsEveryKey) {
  brx_table* t = brx_table_create(0);
  ASSERT_NE(t, nullptr);
  std::vector<int> capacities;
  for (int i = 0; i < kBrxTableMaxEntries; ++i) {
    ASSERT_EQ(brx_table_add(t, Key(i).c_str(), std::to_string(i).c_str()),
              BRX_OK);
    // A capacity is recorded only when it differs from the last one, which turns the vector into a
    // list of growth steps.
    if (capacities.empty() || capacities.back() != t->store->capacity) {
      capacities.push_back(t->store->capacity);
    }
    // Every earlier key is looked up again after each add, so an entry lost while growing is
    // reported at the add that lost it.
    for (int j = 0; j <= i; ++j) {
      const char* value = brx_table_get(t, Key(j).c_str());
      ASSERT_NE(value, nullptr) << j << " after " << i;
      ASSERT_STREQ(value, std::to_string(j).c_str());
    }
  }
  // A table created with capacity 0 must go to 1 first and then double, since doubling 0 would
  // never grow.
  EXPECT_EQ(capacities,
            (std::vector<int>{1, 2, 4, 8, 16, 32, 64, 128, 256}));
  // The refused add must also leave no trace, which the lookup after it confirms.
  EXPECT_EQ(brx_table_add(t, "one-too-many", "x"), BRX_ERR_TOO_LARGE);
  EXPECT_EQ(brx_table_get(t, "one-too-many"), nullptr);
  // A full table still replaces the values it holds.
  EXPECT_EQ(brx_table_add(t, Key(7).c_str(), "new"), BRX_OK);
  EXPECT_STREQ(brx_table_get(t, Key(7).c_str()), "new");
  EXPECT_EQ(brx_table_create(kBrxTableMaxEntries + 1), nullptr);
  brx_table_free(t);
}

TEST(BrxTable, ReplacingKeepsTheFirstPositionAndCopyLeavesTheSource) {
  brx_table* from = brx_table_create(2);
  brx_table_add(from, "b", "1");
  brx_table_add(from, "a", "2");
  brx_table_add(from, "b", "3");
  // The second add of "b" changes its value but not its place, so "b" still comes before "a".
  EXPECT_EQ(Keys(from), (std::vector<std::string>{"b", "a"}));
  EXPECT_STREQ(brx_table_get(from, "b"), "3");
  // Unlike brx_table_add, this call refuses an unknown key instead of inserting it.
  EXPECT_EQ(brx_table_set_existing(from, "missing", "x"),
            BRX_ERR_BAD_ARGUMENT);
  EXPECT_EQ(brx_table_get(from, "missing"), nullptr);
  EXPECT_EQ(brx_table_get(from, "B"), nullptr);  // case-sensitive

  brx_table* to = brx_table_create(3);
  brx_table_add(to, "z", "9");
  brx_table_add(to, "a", "8");
  // The copy replaces the whole content of the target rather than merging: "z" disappears, "a"
  // goes from "8" to "2", and the order becomes that of the source.
  brx_table_copy(to, from);
  EXPECT_EQ(Keys(to), (std::vector<std::string>{"b", "a"}));
  EXPECT_STREQ(brx_table_get(to, "a"), "2");
  EXPECT_EQ(brx_table_get(to, "z"), nullptr);
  EXPECT_EQ(brx_table_add(nullptr, "k", "v"), BRX_ERR_BAD_ARGUMENT);
  EXPECT_EQ(brx_table_add(to, "k", nullptr), BRX_ERR_BAD_ARGUMENT);
  brx_table_free(to);
  brx_table_free(from);
}

TEST(BrxTable, HeaderLines) {
  struct Case {
    const char* line;
    const char* name;
    const char* value;  // null: nothing added
  };
  // A line is added only when it has a colon, a name before it and a value that is not just
  // blanks. The split is at the first colon, so "abc:def" survives whole, and blanks, tabs and the
  // line end are trimmed around the value.
  const Case kCases[] = {
      {"HTTP/1.1 200 OK\r\n", nullptr, nullptr},
      {": no-name\r\n", nullptr, nullptr},
      {"X-Empty:   \r\n", nullptr, nullptr},
      {"Content-Length:   1234 \t\r\n", "Content-Length", "1234"},
      {"x-brix-request-id: abc:def\r\n", "x-brix-request-id", "abc:def"},
  };
  for (const Case& c : kCases) {
    brx_table* t = brx_table_create(3);
    // The length passed includes the trailing CR LF, so removing it is the callee's work.
    brx_table_add_header_line(t, c.line, strlen(c.line));
    if (!c.value) {
      EXPECT_TRUE(brx_table_is_empty(t)) << c.line;
    } else {
      ASSERT_EQ(brx_table_count(t), 1) << c.line;
      EXPECT_STREQ(brx_table_at(t, 0)->key, c.name);
      EXPECT_STREQ(brx_table_get(t, c.name), c.value);
    }
    brx_table_free(t);
  }
}

TEST(BrxBuf, ListJoinsInOrderAndAppendGrows) {
  brx_list list;
  brx_list_init(&list);
  brx_list_add_tail(&list, brx_buf_create_copy("abc", 3));
  // An empty buffer in the middle must add nothing and must not end the join early.
  brx_list_add_tail(&list, brx_buf_create(0));
  // The 4-byte start forces repeated growth: the numbers 0 to 299 take 10 + 180 + 600 = 790
  // digits, which makes 793 bytes with "abc".
  brx_buf* grown = brx_buf_create(4);
  std::string expected = "abc";
  for (int i = 0; i < 300; ++i) {
    std::string piece = std::to_string(i);
    ASSERT_EQ(brx_buf_append(grown, piece.data(), piece.size()), BRX_OK);
    expected += piece;
  }
  brx_list_add_tail(&list, grown);
  EXPECT_EQ(brx_buf_list_len(&list), static_cast<int64_t>(expected.size()));
  char* joined = brx_buf_list_join(&list);
  EXPECT_EQ(joined, expected);
  // The joined text is a separate heap block that the caller releases with free; freeing the list
  // does not cover it.
  free(joined);
  brx_buf_list_free(&list);
  EXPECT_TRUE(brx_list_is_empty(&list));
}

// Passes a null status so that the parser creates one, which the caller must free. The body list
// is gone before the status is examined, so the status strings cannot depend on the body's memory.
brx_status* ParseBody(const char* body, int code) {
  brx_list list;
  brx_list_init(&list);
  if (body) brx_list_add_tail(&list, brx_buf_create_copy(body, strlen(body)));
  brx_status* s = brx_status_parse_from_body(&list, code, nullptr);
  brx_buf_list_free(&list);
  return s;
}

TEST(BrxStatus, ErrorBodies) {
  struct Case {
    const char* body;
    int code;
    const char* error_code;  // null: left null
    const char* message;
  };
  // Unparsable text, XML without an Error element and an empty body all fall back to
  // "UnknownError" with no message. For code 200 the body is ignored even though it holds a
  // well-formed Error.
  const Case kCases[] = {
      {"<?xml version=\"1.0\"?><Error><Code>NoSuchKey</Code>"
       "<Message>The key does not exist.</Message></Error>",
       404, "NoSuchKey", "The key does not exist."},
      {"plain text, not xml", 500, "UnknownError", nullptr},
      {"<Other><Code>X</Code></Other>", 403, "UnknownError", nullptr},
      {"", 503, "UnknownError", nullptr},
      {"<Error><Code>Ignored</Code></Error>", 200, nullptr, nullptr},
  };
  for (const Case& c : kCases) {
    brx_status* s = ParseBody(c.body, c.code);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->code, c.code);
    if (c.error_code) {
      EXPECT_STREQ(brx_str_data(s->error_code), c.error_code) << c.body;
    } else {
      // A field that was never set is told apart from one set to empty text.
      EXPECT_TRUE(brx_str_is_null(s->error_code)) << c.body;
    }
    if (c.message) {
      EXPECT_STREQ(brx_str_data(s->error_msg), c.message);
    } else {
      EXPECT_TRUE(brx_str_is_null(s->error_msg));
    }
    brx_status_free(s);
  }
}

TEST(BrxStatus, Retryable) {
  struct Case {
    int code;
    int retryable;
  };
  // Covers both ends of the 5xx range, 500 and 599, and the client codes on either side of the
  // decision. An aborted transfer or a file that cannot be opened is not worth repeating.
  const Case kCases[] = {{503, 1}, {500, 1}, {599, 1}, {BRX_ERR_CONNECT, 1},
                         {BRX_ERR_TIMEOUT, 1}, {BRX_ERR_CONNECTION, 1},
                         {BRX_ERR_SERVICE, 1}, {404, 0}, {200, 0},
                         {BRX_ERR_FILE_OPEN, 0}, {BRX_ERR_ABORTED, 0}};
  brx_status* s = brx_status_create();
  for (const Case& c : kCases) {
    s->code = c.code;
    EXPECT_EQ(brx_status_is_retryable(s), c.retryable) << c.code;
  }
  brx_status_free(s);
}

// The log callback is a plain function pointer without a context argument, so the captured lines
// need a global.
std::vector<std::string> g_file_lines;
// Storing a std::string copies the line, which is needed because brx_log passes a pointer into its
// own stack buffer.
void CollectFileLine(const char*, const char* line) {
  g_file_lines.push_back(line);
}

// Returns a marker text when the file cannot be opened, so that a missing file does not compare
// equal to an empty one.
std::string Contents(const std::string& path) {
  std::string text;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return "<missing>";
  char chunk[64];
  for (size_t n; (n = fread(chunk, 1, sizeof chunk, f)) > 0;) text.append(chunk, n);
  fclose(f);
  return text;
}

// Each file helper on a good and a bad argument; "want" is the answer.
TEST(BrxFile, HelpersAnswerAsListed) {
  kiv_test::ScopedTempDir dir;
  const std::string path = dir.File("log.txt");
  // The parent directory is never created, so opening this path fails even in modes that create
  // files.
  const std::string missing = dir.File("missing/none.txt");
  FILE* f = nullptr;
  ASSERT_EQ(brx_file_open(path.c_str(), "wb", &f), BRX_OK);
  ASSERT_EQ(brx_file_write(f, "0123456789", 10), BRX_OK);
  EXPECT_EQ(brx_file_close(f), 0);

  brx_file_buf* fb = brx_file_buf_create();
  ASSERT_EQ(brx_open_file_for_append(path.c_str(), fb), BRX_OK);
  EXPECT_EQ(fb->owner & kBrxFileOwner, kBrxFileOwner);
  // Opening for append leaves the window at 0 to 0 although the file already holds 10 bytes; the
  // window is not derived from the size here.
  EXPECT_EQ(fb->file_pos, 0);
  EXPECT_EQ(fb->file_last, 0);
  EXPECT_EQ(brx_file_write(fb->file, "ab", 2), BRX_OK);
  // Freeing the buffer closes the owned handle, which flushes the two bytes before Contents
  // reopens the path.
  EXPECT_EQ(brx_file_buf_free(fb), 0);
  EXPECT_EQ(Contents(path), "0123456789ab");  // "ab+" keeps what was there

  ASSERT_EQ(brx_file_open(path.c_str(), "rb", &f), BRX_OK);
  char bytes[32] = {};
  int64_t read = -1;
  struct ReadCase {
    int64_t seek, count;
    int whence;
    int want_seek;
    int64_t want_read;
    const char* want_bytes;
  };
  // The file now holds 12 bytes, "0123456789ab". Seeking to 2 before the end and asking for 5
  // yields 2 bytes, and a read at the end succeeds with a count of 0, so a short read is not an
  // error.
  const ReadCase kReads[] = {
      {4, 3, SEEK_SET, BRX_OK, 3, "456"},
      {-2, 5, SEEK_END, BRX_OK, 2, "ab"},  // short at the end
      {0, 4, SEEK_END, BRX_OK, 0, ""},
      {-100, 1, SEEK_SET, BRX_ERR_FILE_INFO, 1, "0"},  // failed seek
  };
  for (const ReadCase& c : kReads) {
    // Puts the position at a known place before the seek that must fail. Reading "0" afterwards
    // shows that the failed seek did not move it.
    if (c.want_seek == BRX_ERR_FILE_INFO) rewind(f);
    EXPECT_EQ(brx_file_seek(f, c.seek, c.whence), c.want_seek) << c.seek;
    // The buffer is cleared so that the bytes read are followed by a NUL for the string
    // comparison; the largest count, 5, is well below 32.
    memset(bytes, 0, sizeof bytes);
    EXPECT_EQ(brx_file_read(f, bytes, c.count, &read), BRX_OK);
    EXPECT_EQ(read, c.want_read) << c.seek;
    EXPECT_STREQ(bytes, c.want_bytes) << c.seek;
  }
  EXPECT_EQ(brx_file_close(f), 0);

  int64_t size = -1, mtime_us = -1;
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(brx_file_stat(path.c_str(), &size, &mtime_us), BRX_OK);
  EXPECT_EQ(size, 12);
  // The reported time is in microseconds but is compared against whole seconds times 1000000.
  EXPECT_EQ(mtime_us, static_cast<int64_t>(st.st_mtime) * 1000000);
  EXPECT_EQ(brx_file_truncate(path.c_str(), 5), BRX_OK);
  EXPECT_EQ(Contents(path), "01234");

  struct BadCase {
    const char* what;
    int got, want;
  };
  FILE* none = nullptr;
  // The calls run while this table is initialised, in the order listed, and the loop below only
  // compares results. The append entry also assigns fb, which is freed after the loop. The read
  // entry must overwrite read, which still holds 1 from the last case above.
  const BadCase kBad[] = {
      {"open missing dir", brx_file_open(missing.c_str(), "rb", &none),
       BRX_ERR_FILE_OPEN},
      {"open no path", brx_file_open(nullptr, "rb", &none), BRX_ERR_FILE_OPEN},
      {"append missing dir",
       brx_open_file_for_append(missing.c_str(), fb = brx_file_buf_create()),
       BRX_ERR_FILE_OPEN},
      {"close no handle", brx_file_close(nullptr), BRX_ERR_FILE_INFO},
      {"seek no handle", brx_file_seek(nullptr, 0, SEEK_SET), BRX_ERR_FILE_INFO},
      {"read no handle", brx_file_read(nullptr, bytes, 4, &read), BRX_OK},
      {"stat missing", brx_file_stat(missing.c_str(), &size, &mtime_us),
       BRX_ERR_FILE_INFO},
      {"truncate missing", brx_file_truncate(missing.c_str(), 0),
       BRX_ERR_FILE_WRITE},
      {"truncate no path", brx_file_truncate(nullptr, 0), BRX_ERR_BAD_ARGUMENT},
  };
  for (const BadCase& c : kBad) EXPECT_EQ(c.got, c.want) << c.what;
  EXPECT_EQ(read, 0);  // a read without a handle reports nothing read
  brx_file_buf_free(fb);

  // Opening a window logs its size and the window it narrowed to.
  g_file_lines.clear();
  brx_log_set_output(CollectFileLine);
  fb = brx_file_buf_create();
  ASSERT_EQ(brx_open_file_range_for_read(path.c_str(), 1, 3, fb), BRX_OK);
  brx_file_buf_free(fb);
  // Detaches the callback before the checks, so later log lines no longer reach the vector.
  brx_log_set_output(nullptr);
  std::string all;
  for (const std::string& line : g_file_lines) all += line;
  // Lines are searched for their message alone because each carries a level and source position
  // prefix. The newline in the searched text makes sure that 5 is the whole number and not the
  // start of a longer one.
  EXPECT_NE(all.find("brx_file_size, size is 5\n"), std::string::npos) << all;
  EXPECT_NE(all.find("brx_open_file_for_read, file size: 5\n"),
            std::string::npos);
  EXPECT_NE(all.find("brx_file_size, file pos: 1, file last: 3\n"),
            std::string::npos)
      << all;
}

}  // namespace

namespace {

TEST(BrxBodies, MemoryBodyReadsInOrderAcrossSmallReads) {
  brx_http_request* req = brx_http_request_create();
  for (const char* piece : {"first-", "second-", "third"}) {
    brx_list_add_tail(&req->body, brx_buf_create_copy(piece, strlen(piece)));
  }
  std::string read;
  // Four bytes is less than each piece (6, 7 and 5 bytes), so a read has to stop inside a buffer
  // and the next one resume there.
  char chunk[4];
  for (int64_t n; (n = brx_read_body_from_memory(req, chunk, 4)) > 0;) {
    read.append(chunk, n);
  }
  EXPECT_EQ(read, "first-second-third");
  EXPECT_TRUE(brx_list_is_empty(&req->body));  // each drained buffer freed
  brx_http_request_free(req);
}

TEST(BrxBodies, FileRangeWindows) {
  kiv_test::ScopedTempDir dir;
  const std::string path = dir.File("data.bin");
  FILE* f = fopen(path.c_str(), "wb");
  fputs("0123456789", f);
  fclose(f);
  struct Case {
    int64_t start, end;
    const char* expected;
  };
  // The end is exclusive, so 3 to 7 yields four bytes. An end past the file is cut to its size, a
  // start past the file gives an empty body, and a negative start counts as 0.
  const Case kCases[] = {{0, 100, "0123456789"}, {3, 7, "3456"},
                         {20, 100, ""}, {-5, 2, "01"}};
  for (const Case& c : kCases) {
    brx_http_request* req = brx_http_request_create();
    req->file_buf = brx_file_buf_create();
    ASSERT_EQ(brx_open_file_range_for_read(path.c_str(), c.start, c.end,
                                           req->file_buf),
              BRX_OK);
    std::string read;
    char chunk[3];
    // With 3-byte reads the window 3 to 7 needs two, of 3 bytes and 1 byte; the second must stop
    // at the window's end even though the file goes on.
    for (int64_t n; (n = brx_read_body_from_file(req, chunk, 3)) > 0;) {
      read.append(chunk, n);
    }
    EXPECT_EQ(read, c.expected) << c.start;
    brx_http_request_free(req);  // closes the still attached window
  }
  brx_file_buf* fb = brx_file_buf_create();
  EXPECT_EQ(brx_open_file_for_read(dir.File("missing").c_str(), fb),
            BRX_ERR_FILE_OPEN);
  // A failed open does not release the buffer, so the caller still frees it.
  brx_file_buf_free(fb);
  brx_http_response* resp = brx_http_response_create();
  // The response has neither a file path nor an open file, so there is nowhere to store the byte.
  EXPECT_EQ(brx_write_http_body_file(resp, "x", 1), BRX_ERR_BAD_ARGUMENT);
  brx_http_response_free(resp);
}

}  // namespace

namespace {

TEST(BrxStr, TrimsSplitsAndCompares) {
  struct Case {
    const char* text;
    void (*op)(brx_str*);
    const char* expected;
  };
  // The blank trim keeps inner spaces and turns an all-blank string into empty text. The wider
  // trim also removes control bytes and the bytes 0x80 and 0xff, but it stops at 0x7f, so the
  // space before that byte stays.
  const Case kCases[] = {
      {" \t a b \t", brx_str_trim_blanks, "a b"},
      {"\r\n\x01 x \x7f\x80\xff", brx_str_trim, "x \x7f"},
      {"\"\"quoted\"", brx_str_strip_quotes, "quoted"},
      {"MiXeD-09", brx_str_tolower, "mixed-09"},
      {"   ", brx_str_trim_blanks, ""},
  };
  for (const Case& c : kCases) {
    brx_str* s = brx_str_create();
    brx_str_set(s, c.text);
    c.op(s);
    EXPECT_STREQ(brx_str_data(s), c.expected) << c.text;
    // The stored length has to follow each in-place edit, not just the text.
    EXPECT_EQ(brx_str_len(s), static_cast<int32_t>(strlen(c.expected)));
    brx_str_free(s);
  }
  brx_str* s = brx_str_create();
  EXPECT_TRUE(brx_str_is_null(s));
  EXPECT_EQ(brx_str_find_char(s, 'a'), -1);
  EXPECT_EQ(brx_str_dup(s), nullptr);
  brx_str_set(s, "name:value:x");
  brx_str* before = brx_str_create();
  brx_str* after = brx_str_create();
  // The colon sits at index 4 and belongs to neither half; the later colon stays in the second
  // half.
  brx_str_split(s, brx_str_find_char(s, ':'), before, after);
  EXPECT_STREQ(brx_str_data(before), "name");
  EXPECT_STREQ(brx_str_data(after), "value:x");
  brx_str_set(before, ":x");
  EXPECT_EQ(brx_str_ends_with(s, before), 1);
  // A suffix longer than the text is simply no match.
  EXPECT_EQ(brx_str_ends_with(before, s), 0);
  // Copying from a null source leaves the target reading as empty text instead of keeping
  // "value:x".
  brx_str_copy(after, nullptr);
  EXPECT_STREQ(brx_str_data(after), "");
  brx_str_free(before);
  brx_str_free(after);
  brx_str_free(s);
}

TEST(BrxArray, PushGrowsZeroedAndPopsLastFirst) {
  brx_array* a = brx_array_create(0, sizeof(int64_t));
  for (int i = 0; i < 10; ++i) {
    int64_t* elt = static_cast<int64_t*>(brx_array_push(a));
    ASSERT_NE(elt, nullptr);
    // Checked before the slot is written, so this sees what push itself left there, including in
    // slots gained by growth.
    EXPECT_EQ(*elt, 0);
    *elt = i;
  }
  for (int i = 9; i >= 0; --i) {
    EXPECT_EQ(*static_cast<int64_t*>(brx_array_pop(a)), i);
  }
  // Popping an empty array answers null, so callers can use that as the end condition.
  EXPECT_EQ(brx_array_pop(a), nullptr);
  brx_array_free(a);
}

}  // namespace
