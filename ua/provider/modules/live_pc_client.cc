/*
 * Routes the events of a live pull connection to two listeners, tagging them with the call id.
 * Transport errors become statuses for the event listener, session description results go to the
 * SDP listener, and an added video track is announced to both. Either listener may be null, so
 * each is checked before use.
 */
#include "ua/provider/modules/live_pc_client.h"

#include "ua/provider/modules/create_sdp_listener.h"
#include "ua/provider/modules/pc_event_listener.h"
#include "webrtc/p2p/base/connection.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"

void LivePCClient::OnStatus(int32_t code, const std::string& message) {
  if (!event_listener())
    return;
  const int64_t now = rtc::TimeMillis();
  // Only the last reported code is remembered, and a dropped repeat does not move its time. Code 7
  // reported at 10000 ms is dropped at 14999 and reported again at 15000; a different code in
  // between is reported at once and also lets 7 through again.
  if (code == last_status_code_ && now - last_status_ms_ < kStatusRepeatMs)
    return;
  last_status_code_ = code;
  last_status_ms_ = now;
  event_listener()->OnLiveStreamingError(call_id(), code, message);
}

void LivePCClient::OnZephrinRtcError(const cricket::ZephrinRtcError& error) {
  // A client that is going away reports nothing more; the session callbacks below apply the same
  // test.
  if (Dying())
    return;
  OnStatus(error.error_code, error.error_message);
}

void LivePCClient::OnSetSessionSuccess(const std::string& invoke_id,
                                       const std::string& type,
                                       const std::string& sdp) {
  RTC_LOG(LS_INFO) << "OnSetSessionSuccess, invoke_id:" << invoke_id
                   << ", type:" << type;
  if (Dying() || !sdp_listener())
    return;
  sdp_listener()->OnCreateLiveSdpSuccess(invoke_id, type, call_id(), sdp);
}

void LivePCClient::OnSetSessionFailed(const std::string& invoke_id,
                                      const std::string& type,
                                      const std::string& error,
                                      const std::string& /*sdp*/) {
  RTC_LOG(LS_WARNING) << "OnSetSessionFailed, type " << type;
  if (Dying() || !sdp_listener())
    return;
  // The failure carries the error text in place of the SDP, which is left unused.
  sdp_listener()->OnCreateLiveSdpFailure(invoke_id, type, call_id(), error);
}

void LivePCClient::OnVideoTrackAdded(webrtc::VideoTrackInterface* track,
                                     webrtc::MediaStreamInterface* stream) {
  RTC_LOG(LS_INFO) << "OnVideoTrack Added track label is " << track->id()
                   << ", stream label is " << stream->label()
                   << ", local callId is " << call_id();
  if (event_listener())
    event_listener()->OnLiveStreamingTrackAdded(call_id(), stream->label(),
                                                track->id());
  if (sdp_listener())
    sdp_listener()->OnLiveStreamingTrackAdded(call_id(), stream->label(),
                                              track->id());
}

void LivePCClient::OnVideoTrackRemoved(webrtc::VideoTrackInterface* track,
                                       webrtc::MediaStreamInterface* stream) {
  // A removal is logged and passed to neither listener.
  RTC_LOG(LS_INFO) << "OnVideoTrackRemoved track label is " << track->id()
                   << ", stream label is " << stream->label()
                   << ", local callId is " << call_id();
}
