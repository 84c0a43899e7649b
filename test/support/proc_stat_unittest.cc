#include "test/support/proc_stat.h"

#include <unistd.h>

#include "gtest/gtest.h"
#include "test/support/scoped_temp_dir.h"

namespace kiv_test {
namespace {

TEST(ProcStatFieldTest, CountsFieldsFromTheEndOfTheCommandName) {
  struct Case {
    const char* line;
    int number;
    std::optional<long long> expected;
  };
  const Case cases[] = {
      {"42 (plain) S 7 42 42 0 -1 4194560", 4, 7},
      {"42 (plain) S 7 42 42 0 -1 4194560", 9, 4194560},
      {"42 (plain) S 7 42 42 0 -1 4194560", 8, -1},
      // A name with blanks and parentheses does not shift the fields.
      {"42 (a) b (c) d) S 7 42 42 0 -1 4194564", 4, 7},
      {"42 (a) b (c) d) S 7 42 42 0 -1 4194564", 9, 4194564},
      {"42 (plain) S 7", 9, std::nullopt},      // a field that is missing
      {"42 (plain) S 7", 3, std::nullopt},      // the state is a letter
      {"42 (plain) S 7", 2, std::nullopt},      // the name is no number
      {"42 plain S 7", 4, std::nullopt},        // no name at all
      {"42 (plain) S 7x 1", 4, std::nullopt},   // not a whole number
  };
  ScopedTempDir dir;
  for (const Case& c : cases) {
    const std::string path = dir.Write("stat", std::string(c.line) + "\n");
    EXPECT_EQ(c.expected, ProcStatField(path, c.number)) << c.line << " field " << c.number;
  }
  EXPECT_EQ(std::nullopt, ProcStatField(dir.File("missing"), 4));
}

TEST(ProcStatFieldTest, ReadsTheParentOfThisProcess) {
  EXPECT_EQ(getppid(), ProcStatField("/proc/self/stat", 4));
}

}  // namespace
}  // namespace kiv_test
