/*
 * Captures the process-wide trace output for a test, so that it can search the lines for a text.
 * Only one callback is installed at a time, so recorders should not overlap.
 */
#ifndef WEBRTC_VOICE_ENGINE_TRACE_RECORDER_FOR_TEST_H_
#define WEBRTC_VOICE_ENGINE_TRACE_RECORDER_FOR_TEST_H_

#include <string>

#include "test/support/recorded_lines.h"
#include "webrtc/system_wrappers/include/trace.h"

namespace webrtc {
namespace test {

// Keeps every trace line (all levels) while it lives.
class TraceRecorder : public TraceCallback {
 public:
  TraceRecorder() {
    Trace::CreateTrace();
    // The filter is read before it is widened, so that the destructor can put it back.
    previous_filter_ = Trace::level_filter();
    Trace::set_level_filter(kTraceAll);
    Trace::SetTraceCallback(this);
  }
  ~TraceRecorder() {
    // The callback goes first: no line may reach lines_ once this object is being destroyed.
    Trace::SetTraceCallback(nullptr);
    Trace::set_level_filter(previous_filter_);
    Trace::ReturnTrace();
  }
  TraceRecorder(const TraceRecorder&) = delete;
  TraceRecorder& operator=(const TraceRecorder&) = delete;

  void Print(TraceLevel, const char* message, int) override { lines_.Add(message); }
  // Whether some line contains `text`.
  bool Contains(const std::string& text) const {
    for (const std::string& line : lines_.All()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

 private:
  kiv_test::RecordedLines lines_;
  int previous_filter_ = 0;
};

}  // namespace test
}  // namespace webrtc

#endif  // WEBRTC_VOICE_ENGINE_TRACE_RECORDER_FOR_TEST_H_
