#ifndef WEBRTC_SYSTEM_WRAPPERS_INCLUDE_EVENT_TRACER_H_
#define WEBRTC_SYSTEM_WRAPPERS_INCLUDE_EVENT_TRACER_H_

namespace webrtc {

// Event tracing is off in this system: every category reads as disabled, so
// every trace-event site skips its event.
class EventTracer {
 public:
  // A pointer to the category's enabled byte, which is always 0.
  static const unsigned char* GetCategoryEnabled(const char* name);

  EventTracer() = delete;
};

}  // namespace webrtc

#endif  // WEBRTC_SYSTEM_WRAPPERS_INCLUDE_EVENT_TRACER_H_
