#ifndef TEST_SUPPORT_RECORDED_TRACE_H_
#define TEST_SUPPORT_RECORDED_TRACE_H_

#include <string>
#include <vector>

#include "webrtc/system_wrappers/include/trace.h"

namespace kiv_test {

// Holds a reference to the engine trace and keeps every line it delivers
// (all levels) for its lifetime, so that tests can assert trace texts:
//
//   kiv_test::RecordedTrace trace;
//   mixer->SetMixable(&participant, true);
//   EXPECT_TRUE(trace.Contains("Mixable is aready ON"));
class RecordedTrace : public webrtc::TraceCallback {
 public:
  RecordedTrace();
  ~RecordedTrace();
  RecordedTrace(const RecordedTrace&) = delete;
  RecordedTrace& operator=(const RecordedTrace&) = delete;

  // Whether some line's text contains `text`; how many do.
  bool Contains(const std::string& text) const { return Count(text) > 0; }
  int Count(const std::string& text) const;
  // How many lines of `level` contain `text`.
  int CountAtLevel(webrtc::TraceLevel level, const std::string& text) const;
  void Clear() { lines_.clear(); }

  void Print(webrtc::TraceLevel level, const char* message, int length) override;

 private:
  struct Line {
    webrtc::TraceLevel level;
    std::string text;
  };
  std::vector<Line> lines_;
  int previous_filter_;
};

}  // namespace kiv_test

#endif  // TEST_SUPPORT_RECORDED_TRACE_H_
