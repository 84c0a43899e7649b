#ifndef TEST_SUPPORT_CAPTURING_LOG_SINK_H_
#define TEST_SUPPORT_CAPTURING_LOG_SINK_H_

#include <string>
#include <vector>

#include "test/support/recorded_lines.h"
#include "webrtc/rtc_base/logging.h"

namespace kiv_test {

// Registers itself as a log sink for its lifetime and keeps every line it
// receives, so that tests can assert exact log texts:
//
//   kiv_test::CapturingLogSink log;             // VERBOSE and above
//   DoSomething();
//   EXPECT_TRUE(log.Contains("Resetting timestamp translation"));
//   EXPECT_TRUE(log.WaitFor("joined", 1000));   // line logged by another thread
//
// Lines are kept as delivered: prefix, text and the final "\n".
class CapturingLogSink : public rtc::LogSink {
 public:
  explicit CapturingLogSink(rtc::LoggingSeverity min_severity = rtc::LS_VERBOSE);
  ~CapturingLogSink() override;
  CapturingLogSink(const CapturingLogSink&) = delete;
  CapturingLogSink& operator=(const CapturingLogSink&) = delete;

  std::vector<std::string> lines() const;
  // The lines whose text (after the "[...] (file:line): " prefix) is
  // exactly `text`, the final newline excluded.
  int CountExact(const std::string& text) const;
  // Whether some line contains `text`; how many do.
  bool Contains(const std::string& text) const { return Count(text) > 0; }
  int Count(const std::string& text) const;
  // Waits in real time until some line contains `text`; `count` lines.
  bool WaitFor(const std::string& text, int timeout_ms) { return WaitForCount(text, 1, timeout_ms); }
  bool WaitForCount(const std::string& text, int count, int timeout_ms);
  void Clear();

  // The text of a line without its prefix pieces and final newline.
  static std::string TextOf(const std::string& line);

  void OnLogMessage(const std::string& message) override;

 private:
  static RecordedLines::Match Containing(const std::string& text);

  RecordedLines lines_;
};

}  // namespace kiv_test

#endif  // TEST_SUPPORT_CAPTURING_LOG_SINK_H_
