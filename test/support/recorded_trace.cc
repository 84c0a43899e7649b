/*
 * Collects engine trace lines by registering itself as the trace callback for as long as it lives;
 * the counts then search the stored lines for a substring.
 */
#include "test/support/recorded_trace.h"

namespace kiv_test {

// The old filter is read before the body widens it, so the destructor can put it back.
RecordedTrace::RecordedTrace() : previous_filter_(webrtc::Trace::level_filter()) {
  webrtc::Trace::CreateTrace();
  webrtc::Trace::set_level_filter(webrtc::kTraceAll);
  webrtc::Trace::SetTraceCallback(this);
}

RecordedTrace::~RecordedTrace() {
  // Detached first, while lines_ still exists for Print to append to.
  webrtc::Trace::SetTraceCallback(nullptr);
  webrtc::Trace::set_level_filter(previous_filter_);
  webrtc::Trace::ReturnTrace();
}

int RecordedTrace::Count(const std::string& text) const {
  int count = 0;
  for (const Line& line : lines_) count += line.text.find(text) != std::string::npos;
  return count;
}

int RecordedTrace::CountAtLevel(webrtc::TraceLevel level, const std::string& text) const {
  int count = 0;
  for (const Line& line : lines_) {
    count += line.level == level && line.text.find(text) != std::string::npos;
  }
  return count;
}

void RecordedTrace::Print(webrtc::TraceLevel level, const char* message, int /*length*/) {
  lines_.push_back({level, message});
}

}  // namespace kiv_test
