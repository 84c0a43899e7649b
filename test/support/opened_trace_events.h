#ifndef TEST_SUPPORT_OPENED_TRACE_EVENTS_H_
#define TEST_SUPPORT_OPENED_TRACE_EVENTS_H_

#include <mutex>
#include <string>
#include <vector>

namespace kiv_test {

// The trace events that open ('B') while a test records, with their first
// value's name. A trace point looks its category up once, so a test binary
// installs the hooks before any point of it runs, at namespace scope:
//
//   kiv_test::OpenedTraceEvents& g_trace_events = kiv_test::OpenedTraceEvents::Get();
//   ...
//   g_trace_events.Start();
//   DoSomething();
//   EXPECT_EQ(..., g_trace_events.Stop());
//
// Every point of the category "webrtc" is then enabled in that binary.
class OpenedTraceEvents {
 public:
  struct Event {
    std::string name;
    std::string first_value_name;  // empty without values
    long long first_value = 0;
    bool operator==(const Event& other) const {
      return name == other.name && first_value_name == other.first_value_name &&
             first_value == other.first_value;
    }
  };

  static OpenedTraceEvents& Get();
  void Start();
  std::vector<Event> Stop();
  // The names of Stop's events.
  static std::vector<std::string> Names(const std::vector<Event>& events);

 private:
  OpenedTraceEvents();
  static const unsigned char* CategoryEnabled(const char* name);
  static void Add(char phase, const unsigned char* category_enabled, const char* name,
                  unsigned long long id, int num_args, const char** arg_names,
                  const unsigned char* arg_types, const unsigned long long* arg_values,
                  unsigned char flags);

  std::mutex mutex_;
  bool recording_ = false;
  std::vector<Event> events_;
};

}  // namespace kiv_test

#endif  // TEST_SUPPORT_OPENED_TRACE_EVENTS_H_
