#ifndef WEBRTC_VIDEO_STATS_TRACE_EVENTS_H_
#define WEBRTC_VIDEO_STATS_TRACE_EVENTS_H_

#include <stdint.h>

#include "webrtc/rtc_base/trace_event.h"

namespace webrtc {

// The statistics proxies offer their updates to the event tracer as
// instant events in the category "webrtc_stats" (looked up once): a named
// value, then "ssrc".
void TraceStatsUpdate(const char* event, const rtc::tracing::TraceValue& value, uint32_t ssrc);
// An update with the SSRC alone.
void TraceStatsUpdate(const char* event, uint32_t ssrc);
// An update without arguments.
void TraceStatsUpdate(const char* event);

}  // namespace webrtc

#endif  // WEBRTC_VIDEO_STATS_TRACE_EVENTS_H_
