#ifndef WEBRTC_SYSTEM_WRAPPERS_INCLUDE_EVENT_WRAPPER_H_
#define WEBRTC_SYSTEM_WRAPPERS_INCLUDE_EVENT_WRAPPER_H_

#include <cstdint>

namespace webrtc {

enum EventTypeWrapper {
  kEventSignaled = 1,
  kEventError = 2,  // Never returned; kept for callers that test for it.
  kEventTimeout = 3,
};

// All ones: Wait without limit.
#define WEBRTC_EVENT_INFINITE 0xffffffff

// An automatic-reset event behind an interface (one Set releases one Wait).
class EventWrapper {
 public:
  // A new event, not signalled, owned by the caller.
  static EventWrapper* Create();

  virtual ~EventWrapper() = default;

  // Signals the event; returns true.
  virtual bool Set() = 0;
  // Waits up to `max_time_ms` (WEBRTC_EVENT_INFINITE: without limit) on the
  // monotonic clock; kEventSignaled or kEventTimeout.
  virtual EventTypeWrapper Wait(unsigned long max_time_ms) = 0;  // NOLINT
};

}  // namespace webrtc

#endif  // WEBRTC_SYSTEM_WRAPPERS_INCLUDE_EVENT_WRAPPER_H_
