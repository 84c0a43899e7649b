/*
 * Stores the lines that WebRTC's logging delivers and answers questions about them. The object is
 * registered for its whole life, and both the callback and the queries work on the same recorded
 * lines. Substring searches also see the prefix of a line, while the exact count compares only
 * what is left once the prefix and the final newline are stripped.
 */
#include "test/support/capturing_log_sink.h"

#include <chrono>

namespace kiv_test {

CapturingLogSink::CapturingLogSink(rtc::LoggingSeverity min_severity) {
  // Lines can arrive from here on, even from other threads; the members are already constructed
  // when this body runs.
  rtc::LogMessage::AddLogSink(this, min_severity);
}

CapturingLogSink::~CapturingLogSink() {
  // This runs before lines_ is destroyed, so the sink is off the list while its storage still
  // exists.
  rtc::LogMessage::RemoveLogSink(this);
}

std::vector<std::string> CapturingLogSink::lines() const {
  return lines_.Lines();
}

int CapturingLogSink::Count(const std::string& text) const {
  return static_cast<int>(lines_.CountIf(Containing(text)));
}

int CapturingLogSink::CountExact(const std::string& text) const {
  return static_cast<int>(
      lines_.CountIf([&](const std::string& line) { return TextOf(line) == text; }));
}

bool CapturingLogSink::WaitForCount(const std::string& text, int count, int timeout_ms) {
  return lines_.WaitForCountIf(Containing(text), count, std::chrono::milliseconds(timeout_ms));
}

void CapturingLogSink::Clear() {
  lines_.Clear();
}

RecordedLines::Match CapturingLogSink::Containing(const std::string& text) {
  // Captures a copy of the text, so the matcher does not depend on the caller's string.
  return [text](const std::string& line) { return line.find(text) != std::string::npos; };
}

namespace {

// Length of a leading "[<piece>] " whose piece satisfies `accept`, else 0.
template <typename Accept>
size_t BracketPrefix(const std::string& line, size_t start, Accept accept) {
  if (start >= line.size() || line[start] != '[')
    return 0;
  size_t end = line.find("] ", start);
  if (end == std::string::npos || !accept(line.substr(start + 1, end - start - 1)))
    return 0;
  // Counts both brackets and the blank, so "[123] " gives 6 and the caller can add it to its
  // position.
  return end + 2 - start;
}

}  // namespace

// Each prefix piece is optional, but the order is fixed: "[12] [INFO] (a.cc:7): ready\n" gives
// "ready". A text such as "[audio] on" stays whole, as its bracket holds neither a number nor a
// severity.
std::string CapturingLogSink::TextOf(const std::string& line) {
  size_t start = BracketPrefix(line, 0, [](const std::string& piece) {
    return !piece.empty() && piece.find_first_not_of("0123456789") == std::string::npos;
  });
  start += BracketPrefix(line, start, [](const std::string& piece) {
    for (const char* name : {"SENSITIVE", "VERBOSE", "INFO", "WARNING", "ERROR", "NONE"}) {
      if (piece == name)
        return true;
    }
    return false;
  });
  if (start < line.size() && line[start] == '(') {
    size_t end = line.find("): ", start);
    if (end != std::string::npos)
      start = end + 3;
  }
  size_t stop = line.size();
  if (stop > start && line[stop - 1] == '\n')
    --stop;
  return line.substr(start, stop - start);
}

void CapturingLogSink::OnLogMessage(const std::string& message) {
  lines_.Add(message);
}

}  // namespace kiv_test
