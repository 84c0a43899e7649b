/*
 * Registers process-wide WebRTC trace hooks and collects opening events between Start and Stop.
 * The single instance installs the hooks when first requested; from then on Add receives events
 * whether or not a test is recording. One mutex guards the flag and the list, so events may come
 * from any thread.
 */
#include "test/support/opened_trace_events.h"

#include <cstring>

#include "webrtc/rtc_base/event_tracer.h"

namespace kiv_test {

OpenedTraceEvents& OpenedTraceEvents::Get() {
  // Never deleted, so the hooks still find a live object while the process shuts down.
  static OpenedTraceEvents* const events = new OpenedTraceEvents();
  return *events;
}

OpenedTraceEvents::OpenedTraceEvents() { webrtc::SetTraceHooks(&CategoryEnabled, &Add); }

void OpenedTraceEvents::Start() {
  std::lock_guard<std::mutex> lock(mutex_);
  events_.clear();
  recording_ = true;
}

std::vector<OpenedTraceEvents::Event> OpenedTraceEvents::Stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  recording_ = false;
  // Returns a copy; the list itself stays until the next Start clears it.
  return events_;
}

std::vector<std::string> OpenedTraceEvents::Names(const std::vector<Event>& events) {
  std::vector<std::string> names;
  for (const Event& event : events) names.push_back(event.name);
  return names;
}

const unsigned char* OpenedTraceEvents::CategoryEnabled(const char* name) {
  // Static because trace points keep the returned pointer and read the byte later.
  static const unsigned char kEnabled = 1;
  static const unsigned char kDisabled = 0;
  return std::strcmp(name, "webrtc") == 0 ? &kEnabled : &kDisabled;
}

void OpenedTraceEvents::Add(char phase, const unsigned char*, const char* name,
                            unsigned long long, int num_args, const char** arg_names,
                            const unsigned char*, const unsigned long long* arg_values,
                            unsigned char) {
  OpenedTraceEvents& events = Get();
  std::lock_guard<std::mutex> lock(events.mutex_);
  if (!events.recording_ || phase != 'B') return;
  Event event;
  event.name = name;
  if (num_args > 0) {
    event.first_value_name = arg_names[0];
    // Only the first argument is kept. Values arrive as unsigned 64-bit numbers, and the cast
    // turns all one bits back into -1.
    event.first_value = static_cast<long long>(arg_values[0]);
  }
  events.events_.push_back(event);
}

}  // namespace kiv_test
