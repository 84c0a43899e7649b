#ifndef WEBRTC_PC_TRACESCOPE_H_
#define WEBRTC_PC_TRACESCOPE_H_

#include "webrtc/rtc_base/trace_event.h"

// Marks the rest of the enclosing block as the operation `name` in the
// trace ("PeerConnection::CreateOffer").
#define PC_TRACE_SCOPE(name) \
  rtc::tracing::ScopedTraceEvent pc_trace_scope(rtc::tracing::WebRtcTraceCategory(), name)

#endif  // WEBRTC_PC_TRACESCOPE_H_
