/*
 * Adds statistics updates to the event trace as instant events; the three overloads differ just in
 * the arguments they attach and share one category object.
 */
#include "webrtc/video/stats_trace_events.h"

namespace webrtc {
namespace {

const rtc::tracing::TraceCategory& StatsCategory() {
  // Created on the first call and never deleted, so the reference stays valid even during static
  // destruction at exit.
  static const rtc::tracing::TraceCategory* const category =
      new rtc::tracing::TraceCategory("webrtc_stats");
  return *category;
}

}  // namespace

void TraceStatsUpdate(const char* event, const rtc::tracing::TraceValue& value, uint32_t ssrc) {
  rtc::tracing::AddInstantEvent(StatsCategory(), event, value,
                                rtc::tracing::TraceValue::Uint("ssrc", ssrc));
}

void TraceStatsUpdate(const char* event, uint32_t ssrc) {
  rtc::tracing::AddInstantEvent(StatsCategory(), event,
                                rtc::tracing::TraceValue::Uint("ssrc", ssrc));
}

void TraceStatsUpdate(const char* event) {
  rtc::tracing::AddInstantEvent(StatsCategory(), event);
}

}  // namespace webrtc
