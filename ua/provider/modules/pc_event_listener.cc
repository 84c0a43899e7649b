/*
 * Turns the events of peer connection clients into log lines, calls on the provider event listener
 * and trickle requests to the signal client. Events that carry a client are reported under that
 * client's call id, while statistics and live streaming events arrive with the id already given.
 * Both candidate events meet in one helper, which registers an invoke context and sends its key
 * with the request. The object keeps no state between events: its three fields are const, and only
 * the listener may be null, in which case nothing is forwarded.
 */
#include "ua/provider/modules/pc_event_listener.h"

#include "ua/provider/modules/invoke_context_manager.h"
#include "ua/provider/modules/pc_client.h"
#include "ua/provider/modules/provider_event_listener.h"
#include "ua/provider/modules/provider_result_codes.h"
#include "ua/provider/modules/relay_allocation_info.h"
#include "ua/provider/modules/signal_client.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace {

// The table is indexed by the numeric state, so its order has to follow the peer connection's
// numbering: 0 gives "new" and 6 gives "closed". Numbers outside the table, such as 7 or -1, give
// "unknown" instead of reading past it.
const char* IceStateName(int state) {
  static const char* const kNames[] = {"new",    "checking",     "connected",
                                       "completed", "failed", "disconnected",
                                       "closed"};
  return state >= 0 && state < 7 ? kNames[state] : "unknown";
}

}  // namespace

// The listener is held as a plain pointer and not owned, so it has to outlive this object. The
// other two are reference counted and are kept alive from here.
PCEventListener::PCEventListener(
    ProviderEventListener* listener,
    rtc::scoped_refptr<InvokeContextManager> invoke_contexts,
    rtc::scoped_refptr<SignalClient> signal_client)
    : listener_(listener),
      invoke_contexts_(std::move(invoke_contexts)),
      signal_client_(std::move(signal_client)) {
  RTC_LOG(LS_INFO) << "PCEventListener::ctor";
}

PCEventListener::~PCEventListener() {
  RTC_LOG(LS_INFO) << "PCEventListener::~dtor";
}

void PCEventListener::OnAddStream(PCClient* client,
                                  const std::string& stream_label) {
  RTC_LOG(LS_INFO) << "on add stream, call_id:" << client->call_id()
                   << ", stream_label:" << stream_label;
}

void PCEventListener::OnRemoveStream(PCClient* client,
                                     const std::string& stream_label) {
  RTC_LOG(LS_INFO) << "on remove stream, call_id:" << client->call_id()
                   << ", stream_label:" << stream_label;
}

void PCEventListener::OnAudioTrackAdded(PCClient* client,
                                        const std::string& track_label,
                                        const std::string& stream_label) {
  LogTrack("on audio track added, call_id:", client, track_label, stream_label);
}

void PCEventListener::OnAudioTrackRemoved(PCClient* client,
                                          const std::string& track_label,
                                          const std::string& stream_label) {
  LogTrack("on audio track removed, call_id:", client, track_label,
           stream_label);
}

void PCEventListener::OnVideoTrackAdded(PCClient* client,
                                        const std::string& track_label,
                                        const std::string& stream_label) {
  LogTrack("on video track added, call_id:", client, track_label, stream_label);
}

void PCEventListener::OnVideoTrackRemoved(PCClient* client,
                                          const std::string& track_label,
                                          const std::string& stream_label) {
  LogTrack("on video track removed, call_id:", client, track_label,
           stream_label);
}

// The call id is written directly after the text, so the text has to end with "call_id:". The
// track label comes first among the parameters but last in the line; both are strings, so a
// swapped call would still compile.
void PCEventListener::LogTrack(const char* what,
                               PCClient* client,
                               const std::string& track_label,
                               const std::string& stream_label) {
  RTC_LOG(LS_INFO) << what << client->call_id()
                   << ", stream_label:" << stream_label
                   << ", track_label:" << track_label;
}

void PCEventListener::OnIceConnectionChange(PCClient* client, int state) {
  RTC_LOG(LS_INFO) << "on ice connection change, call_id:" << client->call_id()
                   << ", new_state:" << IceStateName(state);
  // The number goes on unchanged even when it has no name: state 7 is logged as "unknown" and
  // reaches the listener as 7.
  if (listener_)
    listener_->OnConnectionChange(client->call_id(), state);
}

void PCEventListener::OnIceGatheringComplete(PCClient* client,
                                             const std::string& json) {
  // The JSON given here ends up in the invoke context only; the request itself is marked completed
  // and carries an empty text.
  SendTrickle(client, true, json);
}

void PCEventListener::OnIceCandidate(PCClient* client,
                                     const std::string& candidate_json) {
  SendTrickle(client, false, candidate_json);
}

// Neither the context manager nor the signal client is checked for null, so both are required as
// soon as candidates are gathered.
void PCEventListener::SendTrickle(PCClient* client,
                                  bool completed,
                                  const std::string& text) {
  // The context comes first because the request needs the key that Add returns.
  std::string key = invoke_contexts_->Add(
      new rtc::RefCountedObject<TrickleInvokeContext>(text));
  // A candidate for call-1 goes out as (false, its JSON, "call-1", key), the end of gathering as
  // (true, "", "call-1", key).
  signal_client_->Trickle(completed, completed ? std::string() : text,
                          client->call_id(), key);
}

void PCEventListener::OnAllocation(PCClient* client,
                                   const RelayAllocationInfo& allocation) {
  RTC_LOG(LS_INFO) << "on allocation, call_id:" << client->call_id()
                   << ", result:" << allocation.result
                   << ", message:" << allocation.message
                   << ", protocol:" << allocation.protocol;
  // The listener gets the address of the caller's own record; no copy is made or kept here. It
  // sees all fields, while the log line leaves out the address, the allocation time and the
  // transport type.
  if (listener_)
    listener_->OnAllocation(client->call_id(), &allocation);
}

void PCEventListener::OnRemoteAnswerRefused(PCClient* client,
                                            const std::string& error) {
  if (!listener_)
    return;
  // The error record lives on the stack for the length of the OnError call.
  ProviderErrorInfo info;
  info.code = kAnswerNotApplied;
  info.message = error;
  listener_->OnError(client->call_id(), info);
}

void PCEventListener::OnCollectStats(
    const std::string& call_id,
    const std::vector<CollectedStatsReport>* reports) {
  // The pointer is forwarded without being read, so a null report list would reach the listener as
  // null.
  if (listener_)
    listener_->OnCollectStats(call_id, reports);
}

// The stream label comes before the track label here, the other way round from the audio and video
// track events above.
void PCEventListener::OnLiveStreamingTrackAdded(const std::string& call_id,
                                                const std::string& stream_label,
                                                const std::string& track_label) {
  if (listener_)
    listener_->OnLiveStreamingTrackAdded(call_id, stream_label, track_label);
}

void PCEventListener::OnLiveStreamingError(const std::string& call_id,
                                           int32_t status,
                                           const std::string& message) {
  if (!listener_)
    return;
  ProviderErrorInfo error;
  // The status number itself is not passed on. Statuses 302, 500 and 0 all end in the last branch
  // and share one code, so only the message can tell them apart.
  error.code = status == 403   ? kLiveForbidden
               : status == 611 ? kLiveStreamLimit
               : status == 404 ? kLiveNoStream
                               : kLiveRedirected;
  error.message = message;
  listener_->OnError(call_id, error);
}
