#ifndef WEBRTC_RTC_BASE_EVENT_TRACER_H_
#define WEBRTC_RTC_BASE_EVENT_TRACER_H_

#include <stdint.h>
#include <stdio.h>

namespace webrtc {

// A category's answer: a text, empty when the category is disabled.
typedef const unsigned char* (*GetCategoryEnabledPtr)(const char* name);
typedef void (*AddTraceEventPtr)(char phase, const unsigned char* category_enabled,
                                 const char* name, unsigned long long id, int num_args,
                                 const char** arg_names, const unsigned char* arg_types,
                                 const unsigned long long* arg_values, unsigned char flags);

// Installs the process's trace hooks; (null, null) removes them.
void SetTraceHooks(GetCategoryEnabledPtr get_category_enabled, AddTraceEventPtr add_trace_event);

// What trace points call: with no hooks installed every category is
// disabled and every event is dropped.
class EventTracer {
 public:
  static const unsigned char* GetCategoryEnabled(const char* name);
  static void AddTraceEvent(char phase, const unsigned char* category_enabled, const char* name,
                            unsigned long long id, int num_args, const char** arg_names,
                            const unsigned char* arg_types,
                            const unsigned long long* arg_values, unsigned char flags);

  EventTracer() = delete;
};

}  // namespace webrtc

namespace rtc {
namespace tracing {

// Argument types of a trace event.
constexpr unsigned char kTraceValueBool = 1;
constexpr unsigned char kTraceValueUint = 2;
constexpr unsigned char kTraceValueInt = 3;
constexpr unsigned char kTraceValueDouble = 4;
constexpr unsigned char kTraceValuePointer = 5;
constexpr unsigned char kTraceValueString = 6;
constexpr unsigned char kTraceValueCopyString = 7;

// The internal tracer: events of enabled categories (every one but the
// "disabled-by-default-" ones) are collected and written by the thread
// "EventTracingThread" every 100 ms into a trace-event JSON file
// ({"traceEvents": [...]}). Installing twice or starting twice is a fatal
// error; stopping without a capture does nothing.
void InstallInternalTracer();
// Opens `file_name` ("w") and starts a capture into it; false without a
// tracer, or (logged) when the file cannot be opened.
bool StartTraceCaptureToPath(const char* file_name);
// Starts a capture into an open file, which stays the caller's (nothing
// without a tracer).
void StartTraceCaptureToFile(FILE* file);
// Ends the capture: the file is finished (and closed when the tracer opened it).
void StopTraceCapture();
// Stops, forgets pending events and removes the hooks.
void RemoveInternalTracer();

}  // namespace tracing
}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_EVENT_TRACER_H_
