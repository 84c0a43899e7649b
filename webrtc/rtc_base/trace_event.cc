/*
 * Turns trace calls into webrtc::EventTracer::AddTraceEvent calls. The scoped, instant and counter
 * forms go through one helper, which tests the category's byte before doing any other work. A
 * scoped event sends its begin on construction and its end on destruction, with the same name and
 * category.
 */
#include "webrtc/rtc_base/trace_event.h"

#include <stdint.h>

namespace rtc {
namespace tracing {

namespace {

constexpr char kPhaseBegin = 'B';
constexpr char kPhaseEnd = 'E';
constexpr char kPhaseInstant = 'I';
constexpr char kPhaseCounter = 'C';

// Splits the values into the parallel arrays the tracer takes. num_args is at most 2, the size of
// those arrays, and values may be null only when it is 0. The arrays live just for the call, and
// the names and texts in them are passed on as pointers, not copied here.
void AddEvent(const TraceCategory& category, char phase, const char* name, int num_args,
              const TraceValue* values) {
  if (!category.enabled()) return;
  const char* names[2] = {nullptr, nullptr};
  unsigned char types[2] = {0, 0};
  unsigned long long numbers[2] = {0, 0};
  for (int i = 0; i < num_args; ++i) {
    names[i] = values[i].name;
    types[i] = values[i].type;
    numbers[i] = values[i].value;
  }
  webrtc::EventTracer::AddTraceEvent(phase, category.enabled_byte(), name, 0, num_args,
                                     num_args > 0 ? names : nullptr,
                                     num_args > 0 ? types : nullptr,
                                     num_args > 0 ? numbers : nullptr, 0);
}

}  // namespace

const TraceCategory& WebRtcTraceCategory() {
  // Allocated once and never freed, so events sent while the process exits still find it.
  static const TraceCategory* const category = new TraceCategory("webrtc");
  return *category;
}

// Keeps a reference and a pointer for the closing event, so category and name must outlive the
// object.
ScopedTraceEvent::ScopedTraceEvent(const TraceCategory& category, const char* name)
    : category_(category), name_(name) {
  AddEvent(category_, kPhaseBegin, name_, 0, nullptr);
}

ScopedTraceEvent::ScopedTraceEvent(const TraceCategory& category, const char* name,
                                   const TraceValue& first)
    : category_(category), name_(name) {
  AddEvent(category_, kPhaseBegin, name_, 1, &first);
}

ScopedTraceEvent::ScopedTraceEvent(const TraceCategory& category, const char* name,
                                   const TraceValue& first, const TraceValue& second)
    : category_(category), name_(name) {
  // AddEvent indexes its values, so the separate arguments are copied into one array.
  const TraceValue values[2] = {first, second};
  AddEvent(category_, kPhaseBegin, name_, 2, values);
}

ScopedTraceEvent::~ScopedTraceEvent() { AddEvent(category_, kPhaseEnd, name_, 0, nullptr); }

TraceValue TraceValue::Int(const char* name, int32_t value) {
  // Sign-extends: -1 fills all 64 bits, and the type tag tells a reader to take them as signed.
  return {name, kTraceValueInt, static_cast<unsigned long long>(static_cast<long long>(value))};
}

TraceValue TraceValue::Uint(const char* name, uint32_t value) {
  return {name, kTraceValueUint, value};
}

TraceValue TraceValue::String(const char* name, const char* value) {
  return {name, kTraceValueString,
          static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(value))};
}

void AddInstantEvent(const TraceCategory& category, const char* name) {
  AddEvent(category, kPhaseInstant, name, 0, nullptr);
}

void AddInstantEvent(const TraceCategory& category, const char* name, const TraceValue& first) {
  AddEvent(category, kPhaseInstant, name, 1, &first);
}

void AddInstantEvent(const TraceCategory& category, const char* name, const TraceValue& first,
                     const TraceValue& second) {
  const TraceValue values[2] = {first, second};
  AddEvent(category, kPhaseInstant, name, 2, values);
}

void AddCounterEvent(const TraceCategory& category, const char* name, int32_t value) {
  // Going through Int keeps a negative count signed.
  const TraceValue counted = TraceValue::Int("value", value);
  AddEvent(category, kPhaseCounter, name, 1, &counted);
}

}  // namespace tracing
}  // namespace rtc
