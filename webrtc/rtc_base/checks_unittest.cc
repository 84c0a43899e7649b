/*
 * Exercises the check macros by letting them really kill a process and then examining what is
 * left. RunInChild forks, runs a lambda in the child and hands back its wait status and both
 * output streams; AbortedBySigabrt and ReportHead then reduce these to the parts the tests
 * compare. Passing checks and the comparison helpers run in the test process itself, since nothing
 * should abort there. The last test depends on RTC_DCHECK_IS_ON, so a given build compiles just
 * one of the two debug-check tests.
 */
#include "webrtc/rtc_base/checks.h"

#include <errno.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>

#include "gtest/gtest.h"

namespace rtc {
namespace {

// `status` is the raw value from waitpid, to be decoded with the W* macros and not read as an exit
// code.
struct ChildResult {
  int status = 0;
  std::string out;
  std::string err;
};

// Reads until end of file, which a pipe reports only once every write end is closed. A read error
// also ends the loop and returns what was collected so far.
std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof(buffer))) > 0)
    text.append(buffer, static_cast<size_t>(n));
  return text;
}

// Runs `body` in a forked child with stdout and stderr captured, so that the
// whole fatal report can be compared, not just matched by a pattern.
ChildResult RunInChild(const std::function<void()>& body) {
  int out_pipe[2];
  int err_pipe[2];
  EXPECT_EQ(0, pipe(out_pipe));
  EXPECT_EQ(0, pipe(err_pipe));
  // Text still buffered at fork() would be duplicated into the child, which could then write it
  // into the captured output.
  fflush(stdout);
  fflush(stderr);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    // The child needs only the write ends, which now also live on as its stdout and stderr.
    close(out_pipe[0]);
    close(err_pipe[0]);
    body();
    // Reached only if `body` returns. _exit() does not flush stdio, so printed text has to be
    // flushed by hand; it also keeps the child from running the exit handlers inherited from the
    // test process.
    fflush(stdout);
    _exit(0);
  }
  // The parent must drop its own copies of the write ends, or ReadAll would never see end of file
  // and would block forever.
  close(out_pipe[1]);
  close(err_pipe[1]);
  ChildResult result;
  // The report is small enough for the pipe buffer: read stderr, then stdout.
  result.err = ReadAll(err_pipe[0]);
  result.out = ReadAll(out_pipe[0]);
  close(out_pipe[0]);
  close(err_pipe[0]);
  // Reaps the child and collects the status that AbortedBySigabrt decodes.
  waitpid(pid, &result.status, 0);
  return result;
}

bool AbortedBySigabrt(const ChildResult& result) {
  return WIFSIGNALED(result.status) && WTERMSIG(result.status) == SIGABRT;
}

// The report up to the stack trace block.
std::string ReportHead(const std::string& err) {
  return err.substr(0, err.find("\n==== C stack trace"));
}

// __FILE__ expands to this file here, so the result matches only checks that are written in this
// file.
std::string ExpectedHead(int line, int last_error, const std::string& body) {
  return "\n\n#\n# Fatal error in " + std::string(__FILE__) + ", line " +
         std::to_string(line) + "\n# last system error: " +
         std::to_string(last_error) + "\n# " + body + "\n#\n";
}

// The child works on a forked copy of memory, so its assignment to `line` is lost and the parent
// computes the number again. That sum counts source lines back to the RTC_CHECK: adding or
// removing a line between the two breaks the test. The stdout expectation holds only if buffered
// output is flushed before the abort, and errno 2 must appear in the report as the last system
// error.
TEST(ChecksTest, FailedConditionPrintsTheExactReportAndAborts) {
  int line = 0;
  ChildResult result = RunInChild([&] {
    printf("buffered before the failure");  // No newline: still buffered.
    errno = 2;
    const int one = 1;
    line = __LINE__ + 1;
    RTC_CHECK(one == 2) << "because " << 42;
  });
  line = __LINE__ - 2;

  EXPECT_TRUE(AbortedBySigabrt(result));
  EXPECT_EQ("buffered before the failure", result.out);
  EXPECT_EQ(ExpectedHead(line, 2, "Check failed: one == 2\n# because 42"),
            ReportHead(result.err));
  EXPECT_NE(std::string::npos,
            result.err.find(
                "\n==== C stack trace ===============================\n\n"));
}

// Each case fails on purpose. Variable names appear in the expected text because the macros
// stringize their arguments, so renaming a variable means changing its text too.
TEST(ChecksTest, FailedComparisonReportsBothValues) {
  struct Case {
    std::function<void()> check;
    const char* text;
    // Empty for cases that stream nothing; the report then still has a "# " line with no text
    // after it.
    const char* streamed = "";
  };
  const int32_t zero = 0;
  const int32_t eleven = 11;
  const uint64_t largest = std::numeric_limits<uint64_t>::max();
  const uint64_t one = 1;
  const uint32_t two = 2;
  const int32_t minus_five = -5;
  const Case cases[] = {
      {[&] { RTC_CHECK_EQ(zero, eleven); }, "zero == eleven (0 vs. 11)"},
      {[&] { RTC_CHECK_EQ(largest, one); },
       "largest == one (18446744073709551615 vs. 1)"},
      {[&] { RTC_CHECK_GT(one, two); }, "one > two (1 vs. 2)"},
      {[&] { RTC_CHECK_GE(minus_five, zero); },
       "minus_five >= zero (-5 vs. 0)"},
      {[&] { RTC_CHECK_NE(eleven, 11); }, "eleven != 11 (11 vs. 11)"},
      {[&] { RTC_CHECK_LT(eleven, zero) << "50% done"; },
       "eleven < zero (11 vs. 0)", "50% done"},
      {[&] { RTC_CHECK_LE(two, one); }, "two <= one (2 vs. 1)"},
  };
  for (const Case& c : cases) {
    ChildResult result = RunInChild([&] {
      // Gives the report a known error number, whatever the calls before it left in errno.
      errno = 0;
      c.check();
    });
    EXPECT_TRUE(AbortedBySigabrt(result)) << c.text;
    const std::string head = ReportHead(result.err);
    EXPECT_NE(std::string::npos,
              head.find("\n# last system error: 0\n# Check failed: " +
                        std::string(c.text) + "\n# " + c.streamed + "\n#\n"))
        << head;
  }
}

// A streamed count() would raise `evaluated`, so a final 0 shows that the stream operands were
// skipped. The last check also relies on -1 being less than 0u.
TEST(ChecksTest, PassingChecksDoNotEvaluateTheStream) {
  int evaluated = 0;
  auto count = [&] { return ++evaluated; };
  RTC_CHECK(true) << count();
  RTC_CHECK_EQ(1, 1) << count();
  RTC_CHECK_LT(-1, 0u) << count();
  EXPECT_EQ(0, evaluated);
}

TEST(ChecksTest, MixedSignednessComparesTheValues) {
  // Plain C++ would turn -1 into a huge unsigned value here.
  struct Case {
    bool result;
    bool expected;
  };
  // For example, EQ(-1, 0xffffffffu) is false because Less(-1, 0xffffffffu) already holds, and
  // LE(200, -1) is false because Less(-1, 200) holds.
  const Case cases[] = {
      {check_internal::LT(-1, 0u), true},
      {check_internal::EQ(-1, 0xffffffffu), false},
      {check_internal::GT(0xffffffffu, -1), true},
      {check_internal::EQ(uint64_t{5}, 5), true},
      {check_internal::GE(int64_t{-1}, uint64_t{0}), false},
      {check_internal::LE(uint8_t{200}, int8_t{-1}), false},
  };
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    EXPECT_EQ(cases[i].expected, cases[i].result) << "case " << i;
}

// The percent signs would be altered or misread if the text were ever used as a printf format.
TEST(ChecksTest, FatalAndPlainTextEntryPrintTextUnchanged) {
  ChildResult fatal = RunInChild([] { RTC_FATAL() << "unreachable code %s %d"; });
  EXPECT_TRUE(AbortedBySigabrt(fatal));
  EXPECT_NE(std::string::npos,
            ReportHead(fatal.err).find("\n# unreachable code %s %d\n#\n"));

  ChildResult plain =
      RunInChild([] { rtc_FatalMessage("some/file.cc", 7, "100% broken"); });
  EXPECT_TRUE(AbortedBySigabrt(plain));
  EXPECT_NE(std::string::npos,
            ReportHead(plain.err).find(
                "# Fatal error in some/file.cc, line 7\n"));
  EXPECT_NE(std::string::npos, ReportHead(plain.err).find("\n# 100% broken\n#\n"));
}

// The threadsafe style runs the test binary again for each death statement instead of only
// forking. The expected texts are regular expressions, hence the escaped parentheses and dot.
TEST(ChecksDeathTest, UsableInGtestDeathTests) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const int value = 3;
  EXPECT_DEATH(RTC_CHECK(value == 4), "Check failed: value == 4");
  EXPECT_DEATH(RTC_CHECK_EQ(value, 4) << "detail", "value == 4 \\(3 vs\\. 4\\)");
  EXPECT_EXIT(RTC_FATAL() << "stop", testing::KilledBySignal(SIGABRT), "# stop");
}

#if RTC_DCHECK_IS_ON
TEST(ChecksDeathTest, DcheckFailsInDebugBuilds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(RTC_DCHECK_EQ(1, 2), "1 == 2 \\(1 vs\\. 2\\)");
  EXPECT_DEATH(RTC_NOTREACHED(), "Check failed");
}
#else
// count() sits both in the conditions and in the streamed text, so the final 0 covers both.
// RTC_NOTREACHED() must let execution continue here.
TEST(ChecksTest, DcheckEvaluatesNothingInReleaseBuilds) {
  int evaluated = 0;
  auto count = [&] { return ++evaluated; };
  RTC_DCHECK(count() == 100) << count();
  RTC_DCHECK_EQ(count(), 100);
  RTC_NOTREACHED();
  EXPECT_EQ(0, evaluated);
}
#endif

}  // namespace
}  // namespace rtc
