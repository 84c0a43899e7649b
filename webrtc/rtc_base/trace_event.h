#ifndef WEBRTC_RTC_BASE_TRACE_EVENT_H_
#define WEBRTC_RTC_BASE_TRACE_EVENT_H_

#include <stdint.h>

#include "webrtc/rtc_base/event_tracer.h"

namespace rtc {
namespace tracing {

// A trace site's category: looked up once (the category "webrtc" is
// WebRtcTraceCategory(); another is one static instance per site), after
// which a disabled category costs one byte test.
class TraceCategory {
 public:
  explicit TraceCategory(const char* name)
      : enabled_(webrtc::EventTracer::GetCategoryEnabled(name)) {}
  TraceCategory(const TraceCategory&) = delete;
  TraceCategory& operator=(const TraceCategory&) = delete;

  bool enabled() const { return *enabled_ != 0; }
  const unsigned char* enabled_byte() const { return enabled_; }

 private:
  const unsigned char* const enabled_;
};

// The category of the system's own trace events, "webrtc": looked up at the
// first call and kept for the process's life, so every site shares it.
const TraceCategory& WebRtcTraceCategory();

// A named value of an event: signed or unsigned 32-bit, signed 64-bit, or a
// lasting text.
struct TraceValue {
  static TraceValue Int(const char* name, int32_t value);
  static TraceValue Uint(const char* name, uint32_t value);
  static TraceValue Int64(const char* name, int64_t value);
  // A text that outlives the trace (a literal): it is read when written.
  static TraceValue String(const char* name, const char* value);

  const char* name;
  unsigned char type;
  unsigned long long value;
};

// Opens an event (phase 'B'), with no value, one or two, for its lifetime and
// closes it ('E') when it goes, both only while the category is enabled.
class ScopedTraceEvent {
 public:
  ScopedTraceEvent(const TraceCategory& category, const char* name);
  ScopedTraceEvent(const TraceCategory& category, const char* name, const TraceValue& value);
  ScopedTraceEvent(const TraceCategory& category, const char* name, const TraceValue& first,
                   const TraceValue& second);
  ~ScopedTraceEvent();
  ScopedTraceEvent(const ScopedTraceEvent&) = delete;
  ScopedTraceEvent& operator=(const ScopedTraceEvent&) = delete;

 private:
  const TraceCategory& category_;
  const char* const name_;
};

// Adds an instant event (phase 'I', id 0, no flags) with up to two values
// when the category is enabled.
void AddInstantEvent(const TraceCategory& category, const char* name);
void AddInstantEvent(const TraceCategory& category, const char* name, const TraceValue& first);
void AddInstantEvent(const TraceCategory& category, const char* name, const TraceValue& first,
                     const TraceValue& second);

// Adds a counter event (phase 'C', id 0, no flags) with its one value
// "value" when the category is enabled.
void AddCounterEvent(const TraceCategory& category, const char* name, int32_t value);

}  // namespace tracing
}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_TRACE_EVENT_H_
