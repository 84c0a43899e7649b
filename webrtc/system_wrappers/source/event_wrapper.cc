#include "webrtc/system_wrappers/include/event_wrapper.h"

#include <algorithm>
#include <limits>

#include "webrtc/rtc_base/event.h"

namespace webrtc {
namespace {

class EventWrapperImpl : public EventWrapper {
 public:
  EventWrapperImpl() : event_(false, false) {}

  bool Set() override {
    event_.Set();
    return true;
  }

  EventTypeWrapper Wait(unsigned long max_time_ms) override {  // NOLINT
    // Longer waits than an int holds are cut to the longest one, rather
    // than turning negative.
    const int timeout_ms =
        max_time_ms == WEBRTC_EVENT_INFINITE
            ? rtc::Event::kForever
            : static_cast<int>(std::min<unsigned long>(  // NOLINT
                  max_time_ms, std::numeric_limits<int>::max()));
    return event_.Wait(timeout_ms) ? kEventSignaled : kEventTimeout;
  }

 private:
  rtc::Event event_;
};

}  // namespace

EventWrapper* EventWrapper::Create() {
  return new EventWrapperImpl();
}

}  // namespace webrtc
