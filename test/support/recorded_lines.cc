/*
 * Answers each question about recorded texts by building a predicate and passing it to the base
 * template, whose counting and waiting take the lock. Exact and prefix lookups differ only in that
 * predicate.
 */
#include "test/support/recorded_lines.h"

namespace kiv_test {

size_t RecordedLines::Count(const std::string& line) const {
  return CountIf([&](const std::string& each) { return each == line; });
}

size_t RecordedLines::CountPrefix(const std::string& prefix) const {
  return CountIf([&](const std::string& each) { return StartsWith(each, prefix); });
}

std::string RecordedLines::Find(const std::string& prefix) const {
  // Lines() returns a copy, so the scan runs without the lock and misses lines added meanwhile.
  for (const std::string& line : Lines()) {
    if (StartsWith(line, prefix)) return line;
  }
  return "";
}

bool RecordedLines::WaitFor(const std::string& line, size_t count,
                            std::chrono::milliseconds timeout) const {
  return WaitForCountIf([&](const std::string& each) { return each == line; }, count, timeout);
}

bool RecordedLines::WaitForPrefix(const std::string& prefix, size_t count,
                                  std::chrono::milliseconds timeout) const {
  return WaitForCountIf([&](const std::string& each) { return StartsWith(each, prefix); }, count,
                        timeout);
}

bool RecordedLines::WaitForSequence(const std::vector<std::string>& lines,
                                    std::chrono::milliseconds timeout) const {
  return WaitUntil(
      [&](const std::vector<std::string>& recorded) {
        // Starts from zero at each check. For {"a", "b"} against a, x, b, next goes 1, 1, 2. An
        // empty list holds at once.
        size_t next = 0;
        for (const std::string& line : recorded) {
          if (next < lines.size() && line == lines[next]) ++next;
        }
        return next == lines.size();
      },
      timeout);
}

}  // namespace kiv_test
