#ifndef TEST_SUPPORT_RECORDED_TRACE_EVENTS_H_
#define TEST_SUPPORT_RECORDED_TRACE_EVENTS_H_

#include <string>
#include <vector>

namespace kiv_test {

// Installs trace hooks for its lifetime that record the events of the named
// categories, each as "<phase> <name>" followed by " <arg>=<value>" per
// unsigned argument, in the order they came:
//
//   kiv_test::RecordedTraceEvents trace({"webrtc"});
//   DoSomething();
//   EXPECT_EQ((std::vector<std::string>{"B Work", "E Work"}), trace.events());
//
// One instance at a time; events from other threads are recorded too.
class RecordedTraceEvents {
 public:
  explicit RecordedTraceEvents(std::vector<std::string> categories);
  ~RecordedTraceEvents();
  RecordedTraceEvents(const RecordedTraceEvents&) = delete;
  RecordedTraceEvents& operator=(const RecordedTraceEvents&) = delete;

  std::vector<std::string> events() const;
};

}  // namespace kiv_test

#endif  // TEST_SUPPORT_RECORDED_TRACE_EVENTS_H_
