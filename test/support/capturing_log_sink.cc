#include "test/support/capturing_log_sink.h"

#include <chrono>

namespace kiv_test {

CapturingLogSink::CapturingLogSink(rtc::LoggingSeverity min_severity) {
  rtc::LogMessage::AddLogSink(this, min_severity);
}

CapturingLogSink::~CapturingLogSink() {
  rtc::LogMessage::RemoveLogSink(this);
}

std::vector<std::string> CapturingLogSink::lines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_;
}

int CapturingLogSink::Count(const std::string& text) const {
  std::lock_guard<std::mutex> lock(mutex_);
  int count = 0;
  for (const std::string& line : lines_)
    count += line.find(text) != std::string::npos;
  return count;
}

int CapturingLogSink::CountExact(const std::string& text) const {
  std::lock_guard<std::mutex> lock(mutex_);
  int count = 0;
  for (const std::string& line : lines_)
    count += TextOf(line) == text;
  return count;
}

bool CapturingLogSink::WaitFor(const std::string& text, int timeout_ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] {
    for (const std::string& line : lines_) {
      if (line.find(text) != std::string::npos)
        return true;
    }
    return false;
  });
}

void CapturingLogSink::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  lines_.clear();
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
  return end + 2 - start;
}

}  // namespace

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
  {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(message);
  }
  changed_.notify_all();
}

}  // namespace kiv_test
