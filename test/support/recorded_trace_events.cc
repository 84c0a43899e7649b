#include "test/support/recorded_trace_events.h"

#include <algorithm>
#include <utility>

#include "test/support/recorded_lines.h"
#include "webrtc/rtc_base/event_tracer.h"

namespace kiv_test {
namespace {

struct Recording {
  std::vector<std::string> categories;
  RecordedLines events;
};

Recording* g_recording = nullptr;

const unsigned char* RecordedCategory(const char* name) {
  const std::vector<std::string>& categories = g_recording->categories;
  const bool recorded = std::find(categories.begin(), categories.end(), name) != categories.end();
  return reinterpret_cast<const unsigned char*>(recorded ? "1" : "");
}

void RecordEvent(char phase, const unsigned char* /*category_enabled*/, const char* name,
                 unsigned long long /*id*/, int num_args, const char** arg_names,
                 const unsigned char* /*arg_types*/, const unsigned long long* arg_values,
                 unsigned char /*flags*/) {
  std::string event = std::string(1, phase) + " " + name;
  for (int i = 0; i < num_args; ++i)
    event += " " + std::string(arg_names[i]) + "=" + std::to_string(arg_values[i]);
  g_recording->events.Add(std::move(event));
}

}  // namespace

RecordedTraceEvents::RecordedTraceEvents(std::vector<std::string> categories) {
  g_recording = new Recording{std::move(categories), {}};
  webrtc::SetTraceHooks(&RecordedCategory, &RecordEvent);
}

RecordedTraceEvents::~RecordedTraceEvents() {
  webrtc::SetTraceHooks(nullptr, nullptr);
  delete g_recording;
  g_recording = nullptr;
}

std::vector<std::string> RecordedTraceEvents::events() const { return g_recording->events.All(); }

}  // namespace kiv_test
