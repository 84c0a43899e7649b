#ifndef WEBRTC_MODULES_VIDEO_CODING_VIDEO_CODING_TRACE_H_
#define WEBRTC_MODULES_VIDEO_CODING_VIDEO_CODING_TRACE_H_

#include "webrtc/rtc_base/trace_event.h"

namespace webrtc {

// The category "webrtc" of the video coding module's trace points, looked up
// once for every site.
inline const rtc::tracing::TraceCategory &VideoCodingTraceCategory() {
  static const rtc::tracing::TraceCategory *const category =
      new rtc::tracing::TraceCategory("webrtc");
  return *category;
}

} // namespace webrtc

#endif // WEBRTC_MODULES_VIDEO_CODING_VIDEO_CODING_TRACE_H_
