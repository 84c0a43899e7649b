#ifndef WEBRTC_PC_TRACESCOPE_H_
#define WEBRTC_PC_TRACESCOPE_H_

#include "webrtc/rtc_base/trace_event.h"

namespace webrtc {

// The category of the peer connection layer's trace scopes, looked up once.
inline const rtc::tracing::TraceCategory& PeerConnectionTraceCategory() {
  static const rtc::tracing::TraceCategory* const category =
      new rtc::tracing::TraceCategory("webrtc");
  return *category;
}

}  // namespace webrtc

// Marks the rest of the enclosing block as the operation `name` in the
// trace ("PeerConnection::CreateOffer").
#define PC_TRACE_SCOPE(name) \
  rtc::tracing::ScopedTraceEvent pc_trace_scope(webrtc::PeerConnectionTraceCategory(), name)

#endif  // WEBRTC_PC_TRACESCOPE_H_
