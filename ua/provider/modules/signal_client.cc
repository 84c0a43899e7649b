/*
 * Turns a call's signalling operations into requests on a session object, after logging them and
 * checking that the client is neither leaving nor stopping. Publish and subscribe requests first
 * flatten their nested configs into plain track lists. A publisher's candidates wait in a queue
 * until the publish request is out, while a subscriber's need the remote publish call id recorded
 * for the subscription. Leaving and closing set a state bit before they tear anything down, and
 * that bit makes later operations return early.
 */
#include "ua/provider/modules/signal_client.h"

#include "ua/provider/modules/invoke_context_manager.h"
#include "ua/provider/modules/pc_client_manager.h"
#include "ua/provider/modules/provider_message_listener.h"
#include "ua/provider/modules/shared_data.h"
#include "ua/provider/modules/stream_changed_notifier.h"
#include "ua/signal/quorix/quorix_signal_config.h"
#include "ua/signal/quorix/quorix_signal_facade.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/refcountedobject.h"
#include "webrtc/rtc_base/thread.h"

namespace {

constexpr char kRefusal[] = ", we are stopping or leaving, return directly";

// Only 1, 16 and 17 have a text of their own; any other mode, 0 or a negative one included, is
// announced as low quality instead of failing.
std::string AudioProfileText(int engine_mode) {
  switch (engine_mode) {
    case 1:
      return "ENGINE_BASIC_QUALITY_MODE";
    case 16:
      return "ENGINE_HIGH_QUALITY_MODE";
    case 17:
      return "ENGINE_STEREO_HIGH_QUALITY_MODE";
    default:
      return "ENGINE_LOW_QUALITY_MODE";
  }
}

// The publish request's stream list: per used stream entry its video tracks,
// then its audio tracks. A republish announces every video track with three
// temporal layers and one sub-stream.
std::vector<PublishStreamInfo> PublishStreams(const PublishConfig& config,
                                              bool republish) {
  std::vector<PublishStreamInfo> streams;
  // Read once for the whole list, so all audio tracks of one request carry the same profile. It
  // comes from the global engine mode, not from the track entries.
  const std::string audio_profile =
      AudioProfileText(webrtc::KivGlobalConfig::GetEngineMode());
  // The count is bounded by the array size as well: a count above kMaxStreams drops the surplus
  // entries, and zero or less gives an empty list. The track loops do the same within an entry.
  for (int s = 0; s < config.stream_count && s < PublishConfig::kMaxStreams;
       ++s) {
    const PublishStreamEntry& entry = config.streams[s];
    for (int v = 0; v < entry.video_track_count &&
                    v < PublishStreamEntry::kMaxTracks; ++v) {
      const PublishVideoTrack& track = entry.video_tracks[v];
      PublishStreamInfo info;
      info.mslabel = entry.stream_label;
      info.label = track.track_label;
      info.type = "video";
      // Only the exact value 1 counts as active. A disabled track stays in the list with its state
      // rather than being left out.
      info.state = track.enabled == 1 ? "active" : "inactive";
      // With temporal_layers 2 and sub_streams 3 in the config, a publish sends 2 and 3, while a
      // republish sends 3 and 1 whatever the track asks for.
      info.temporalLayers = republish ? 3 : track.temporal_layers;
      info.substreams = republish ? 1 : track.sub_streams;
      info.videoprofile = track.video_profile;
      streams.push_back(info);
    }
    for (int a = 0; a < entry.audio_track_count &&
                    a < PublishStreamEntry::kMaxTracks; ++a) {
      const PublishAudioTrack& track = entry.audio_tracks[a];
      PublishStreamInfo info;
      info.mslabel = entry.stream_label;
      info.label = track.track_label;
      info.type = "audio";
      info.state = track.enabled == 1 ? "active" : "inactive";
      info.audioprofile = audio_profile;
      streams.push_back(info);
    }
  }
  return streams;
}

// Flattens the config in the same order as PublishStreams and with the same bounds. Here the layer
// and sub-stream choices pass through unchanged, there is no active state, and the audio profile
// comes from the track itself.
std::vector<SubscribeStreamInfo> SubscribeStreams(
    const SubscribeConfig& config) {
  std::vector<SubscribeStreamInfo> streams;
  for (int s = 0; s < config.stream_count && s < SubscribeConfig::kMaxStreams;
       ++s) {
    const SubscribeStreamEntry& entry = config.streams[s];
    for (int v = 0; v < entry.video_track_count &&
                    v < SubscribeStreamEntry::kMaxTracks; ++v) {
      const SubscribeVideoTrack& track = entry.video_tracks[v];
      SubscribeStreamInfo info;
      info.mslabel = entry.stream_label;
      info.label = track.track_label;
      info.type = "video";
      info.temporalLayer = track.temporal_layer;
      info.substream = track.sub_stream;
      info.videoprofile = track.video_profile;
      streams.push_back(info);
    }
    for (int a = 0; a < entry.audio_track_count &&
                    a < SubscribeStreamEntry::kMaxTracks; ++a) {
      const SubscribeAudioTrack& track = entry.audio_tracks[a];
      SubscribeStreamInfo info;
      info.mslabel = entry.stream_label;
      info.label = track.track_label;
      info.type = "audio";
      info.audioprofile = track.audio_profile;
      streams.push_back(info);
    }
  }
  return streams;
}

}  // namespace

SignalClient::SignalClient(
    ProviderEventListener* listener,
    rtc::scoped_refptr<PCClientManager> pc_client_manager,
    rtc::scoped_refptr<InvokeContextManager> invoke_context_manager,
    StreamChangedNotifier* stream_changed_notifier,
    const ClientDeviceInfo& device_info,
    int32_t signal_mode)
    : listener_(listener),
      pc_client_manager_(std::move(pc_client_manager)),
      invoke_context_manager_(std::move(invoke_context_manager)),
      stream_changed_notifier_(stream_changed_notifier) {
  RTC_LOG(LS_INFO) << "SignalClient::ctor";
  // Made before the session, which may call back at once.
  thread_proxy_ =
      std::make_shared<ThreadProxy>(SharedData::Instance()->GetSignalingThread());
  session_ = QuorixSignalFacade::Create(
      signal_mode, this, QuorixSignalConfig(true),
      {device_info.sdk_version, device_info.os_name, device_info.os_version,
       device_info.udid});
  ResetCallState();
}

// Ends the session first and clears the queue second; the other way round, a late callback could
// still queue a task after the clearing. If the owner has already called CloseSession, the
// repeated call deletes a null pointer, which does nothing.
SignalClient::~SignalClient() {
  RTC_LOG(LS_INFO) << "SignalClient::~dtor";
  CloseSession();
  // Tasks still queued would find this object gone.
  thread_proxy_->ClearPending();
}

void SignalClient::CloseSession() {
  // Set before the delete: operations test this bit through Refused and so return before they
  // reach |session_|, which is null once this method is done.
  SetState(kSignalStopping);
  // Deleted while |session_| still points at it: a callback that is running
  // on the session's thread may still acknowledge through it.
  delete session_.get();
  // Only forgets the pointer, since the object is already gone; reset() here would delete it a
  // second time.
  session_.release();
}

// Operations call this before anything but their log line, so a refused one changes no state,
// registers no context and does not reach the session.
bool SignalClient::Refused(const char* operation) const {
  if (!HasState(kSignalStopping | kSignalLeaving))
    return false;
  RTC_LOG(LS_INFO) << operation << kRefusal;
  return true;
}

// Puts the per-call state back to that of a fresh client. The store to |state_| replaces all bits,
// leaving and stopping too, so an operation must test Refused before it calls this. The join info,
// the message listener and the session are kept.
void SignalClient::ResetCallState() {
  role_ = kRoleNone;
  state_ = kSignalReady;
  local_pub_call_id_.clear();
  publish_sent_ = false;
  pending_candidates_.clear();
  sub_pub_call_ids_.clear();
  pending_subscribes_.clear();
}

void SignalClient::SetMessageListener(
    std::shared_ptr<ProviderMessageListener> listener) {
  message_listener_ = std::move(listener);
}

std::string SignalClient::RemotePubCallId(
    const std::string& local_sub_call_id) const {
  auto it = sub_pub_call_ids_.find(local_sub_call_id);
  return it == sub_pub_call_ids_.end() ? std::string() : it->second;
}

void SignalClient::Gslb(const AuthInfo& auth, const std::string& invoke_id) {
  RTC_LOG(LS_INFO) << "Gslb, invoke_id:" << invoke_id;
  if (Refused("Gslb"))
    return;
  session_->gslbAuth(auth, invoke_id);
}

void SignalClient::StsUpdate(const AuthInfo& auth,
                             const std::string& invoke_id,
                             const StsUpdateFlags& flags) {
  RTC_LOG(LS_INFO) << "StsUpdate, invoke_id:" << invoke_id;
  if (Refused("StsUpdate"))
    return;
  session_->stsUpdate(auth, invoke_id, flags);
}

void SignalClient::Join(const JoinConfig& config,
                        const std::string& invoke_id) {
  RTC_LOG(LS_INFO) << "Join, invoke_id:" << invoke_id;
  if (Refused("Join"))
    return;
  // Must follow the refusal test, because the reset overwrites the very bits that the test reads.
  // It precedes the request so that candidates and subscriptions of an earlier call do not carry
  // over into the new one.
  ResetCallState();
  // Some names differ between the two sides: conf_flag becomes subSuperStreamEnable and simulcast
  // becomes downlinkSimulcastCamera. A new join option has to be copied here to reach the session.
  QuorixJoinConfig join;
  join.downlinkSimulcastCamera = config.simulcast;
  join.subSuperStreamEnable = config.conf_flag;
  join.displayName = config.display_name;
  join.enable1v1Singlestream = config.singlestream;
  join.enableBweStatusReport = config.bwe_status_report;
  join.channelProfile = config.channel_profile;
  join.clientRole = config.client_role;
  join.enableVideoAdaptNackRS = config.adapt_nack_rs;
  session_->join(join, invoke_id);
}

void SignalClient::JoinDirect(const JoinDirectInfo& info,
                              const std::string& invoke_id) {
  RTC_LOG(LS_INFO) << "JoinDirectInfo, invoke_id:" << invoke_id;
  if (Refused("joinDirect"))
    return;
  ResetCallState();
  session_->joinDirect(info, invoke_id);
}

void SignalClient::Publish(const std::string& sdp,
                           const PublishConfig& config,
                           const std::string& local_pub_call_id,
                           const std::string& invoke_id) {
  RTC_LOG(LS_INFO) << "Publish" << ", local_pub_call_id:" << local_pub_call_id
                   << ", invoke_id:" << invoke_id;
  if (Refused("Publish"))
    return;
  publish_sent_ = true;
  session_->publish(sdp, PublishStreams(config, false), local_pub_call_id,
                    invoke_id);
  // Must come after publish(), as the candidates belong to the call which that request announces.
  // With two candidates queued, the session sees the publish, the first candidate, then the
  // second; with none queued this does nothing.
  SendPendingCandidates(local_pub_call_id);
}

void SignalClient::Republish(const PublishConfig& config,
                             const std::string& invoke_id) {
  RTC_LOG(LS_INFO) << "Republish, invoke_id:" << invoke_id;
  if (Refused("Republish"))
    return;
  session_->republish(PublishStreams(config, true), invoke_id);
}

void SignalClient::Unpublish(const std::string& invoke_id) {
  RTC_LOG(LS_INFO) << "Unpublish, invoke_id:" << invoke_id;
  if (Refused("Unpublish"))
    return;
  session_->unpublish(invoke_id);
}

void SignalClient::Subscribe(const SubscribeConfig& config,
                             const std::string& local_sub_call_id,
                             const std::string& remote_pub_call_id,
                             const std::string& invoke_id) {
  RTC_LOG(LS_INFO) << "Subscribe, invoke_id:" << invoke_id
                   << ", local_sub_call_id:" << local_sub_call_id
                   << ", remote_pub_call_id:" << remote_pub_call_id;
  if (Refused("Subscribe"))
    return;
  std::vector<SubscribeStreamInfo> streams = SubscribeStreams(config);
  // Recorded before the request goes out, so the entry is there when the answer is handled.
  // emplace does not overwrite: if this subscription is still listed, the earlier invoke id stays.
  pending_subscribes_.emplace(local_sub_call_id, invoke_id);
  session_->subscribe(streams, local_sub_call_id, remote_pub_call_id,
                      invoke_id);
}

void SignalClient::Resubscribe(const SubscribeConfig& config,
                               const std::string& local_sub_call_id,
                               const std::string& invoke_id) {
  RTC_LOG(LS_INFO) << "Resubscribe, invoke_id:" << invoke_id
                   << ", local_sub_call_id:" << local_sub_call_id;
  if (Refused("Resubscribe"))
    return;
  // Sends only the new stream list for a subscription already known by its local id, so no remote
  // publish call id is needed and nothing is added to |pending_subscribes_|.
  session_->resubscribe(SubscribeStreams(config), local_sub_call_id,
                        invoke_id);
}

void SignalClient::Unsubscribe(const std::string& local_sub_call_id,
                               const std::string& invoke_id) {
  RTC_LOG(LS_INFO) << "Unsubscribe, invoke_id:" << invoke_id
                   << ", local_sub_call_id:" << local_sub_call_id;
  if (Refused("Unsubscribe"))
    return;
  session_->unsubscribe(local_sub_call_id, invoke_id);
}

void SignalClient::Answer(const std::string& sdp,
                          const std::string& local_sub_call_id,
                          const std::string& remote_pub_call_id,
                          const std::string& invoke_id) {
  RTC_LOG(LS_INFO) << "Answer" << ", local_sub_call_id:" << local_sub_call_id
                   << ", remote_pub_call_id:" << remote_pub_call_id
                   << ", invoke_id:" << invoke_id;
  if (Refused("Answer"))
    return;
  session_->answer(sdp, local_sub_call_id, remote_pub_call_id, invoke_id);
}

void SignalClient::Leave(std::function<void(int32_t)> completion) {
  RTC_LOG(LS_INFO) << "Leave";
  if (Refused("Leave"))
    return;
  // A refused leave has returned above, and |completion| is then neither stored nor called.
  // Otherwise the context holds it, and the key returned by Add serves as the invoke id of the
  // request.
  std::string key = invoke_context_manager_->Add(
      new rtc::RefCountedObject<LeaveInvokeContext>(std::string(),
                                                    std::move(completion)));
  // The bit goes up before the clients are cleared, so an operation triggered by the clearing is
  // refused. The leave request itself goes straight to the session, since this class's own
  // operations now return early.
  SetState(kSignalLeaving);
  pc_client_manager_->ClearPCClients();
  session_->leave(key);
}

void SignalClient::Leave(const std::string& invoke_id) {
  RTC_LOG(LS_INFO) << "Leave";
  if (Refused("Leave"))
    return;
  SetState(kSignalLeaving);
  pc_client_manager_->ClearPCClients();
  session_->leave(invoke_id);
}

void SignalClient::UpdateStatus(const PeerStatusInfo& status,
                                const std::string& invoke_id) {
  RTC_LOG(LS_INFO) << "UpdateStatus, invoke_id:" << invoke_id
                   << ", userid:" << status.userid
                   << ",status:" << status.status;
  if (Refused("UpdateStatus"))
    return;
  session_->updatestatus(status, invoke_id);
}

void SignalClient::UpdateRole(int32_t client_role,
                              const std::string& invoke_id) {
  RTC_LOG(LS_INFO) << "UpdateRole, invoke_id:" << invoke_id
                   << ", client_role:" << client_role;
  if (Refused("UpdateRole"))
    return;
  session_->updaterole(client_role, invoke_id);
}

void SignalClient::Trickle(bool completed,
                           const std::string& candidate,
                           const std::string& local_call_id,
                           const std::string& invoke_id) {
  RTC_LOG(LS_INFO) << "Trickle, completed:" << (completed ? 1 : 0)
                   << ", candidate:" << candidate
                   << ", local_call_id:" << local_call_id
                   << ", invoke_id:" << invoke_id;
  if (Refused("Trickle"))
    return;
  // The client's role decides how the candidate is sent, so one for a call without a client is
  // dropped with a warning.
  PCClient* client = pc_client_manager_->FindPCClient(local_call_id);
  if (!client) {
    RTC_LOG(LS_WARNING) << "Trickle error, it's not found pc client, call_id:"
                        << local_call_id;
    return;
  }
  switch (client->role()) {
    case PCClient::kPublish:
      if (publish_sent_) {
        // Older candidates go first to keep their order; right after a Publish the queue is
        // already empty and this does nothing.
        SendPendingCandidates(local_call_id);
        session_->trickle(completed, candidate, local_call_id, std::string(),
                          invoke_id);
      } else {
        // The end mark is queued like a candidate, so it keeps its place behind those gathered
        // before it.
        pending_candidates_.push_back({completed, candidate, invoke_id});
      }
      // An end mark closes the gate until the next Publish. For example, after a Publish a
      // candidate and the end mark go straight out, and a candidate that follows them is queued.
      if (completed)
        publish_sent_ = false;
      return;
    case PCClient::kSubscribe: {
      // Unlike the publisher's, a subscriber's candidate is not queued when its remote publish
      // call id is unknown, but dropped.
      auto it = sub_pub_call_ids_.find(local_call_id);
      if (it == sub_pub_call_ids_.end()) {
        RTC_LOG(LS_WARNING) << "Trickle error, it's not found pub_call_id by "
                               "sub_call_id, sub_call_id:"
                            << local_call_id;
        return;
      }
      session_->trickle(completed, candidate, local_call_id, it->second,
                        invoke_id);
      return;
    }
    default:
      RTC_LOG(LS_WARNING) << "Trickle error, direction:" << client->role();
      return;
  }
}

void SignalClient::SendPendingCandidates(const std::string& local_pub_call_id) {
  while (!pending_candidates_.empty()) {
    // Copied and removed before sending, so the data outlives pop_front and the entry cannot go
    // out twice if trickle() leads back here.
    PendingCandidate pending = pending_candidates_.front();
    pending_candidates_.pop_front();
    session_->trickle(pending.completed, pending.candidate, local_pub_call_id,
                      std::string(), pending.invoke_id);
  }
}

void SignalClient::UplinkChannelMessage(const std::string& invoke_id,
                                        const std::string& content_type,
                                        const std::string& content) {
  RTC_LOG(LS_INFO) << "UplinkChannelMessage, invoke_id:" << invoke_id;
  if (Refused("UplinkChannelMessage"))
    return;
  // The session takes the invoke id last, whereas this method takes it first; all three are
  // strings, so the compiler would not notice a swap.
  session_->uplinkChannelMessage(content_type, content, invoke_id);
}

void SignalClient::MessageAck(const std::string& tid,
                              const std::string& content_type,
                              const std::string& content) {
  RTC_LOG(LS_INFO) << "MessageAck, tid:" << tid
                   << ", content_type:" << content_type
                   << ", content:" << content;
  if (Refused("MessageAck"))
    return;
  session_->messageRespond(tid, content_type, content);
}

QuorixConnectInfo SignalClient::GetConnectInfo() {
  // Has no refusal test and so also answers while leaving. After CloseSession |session_| is null,
  // and a default-constructed value is returned.
  return session_ ? session_->GetConnectInfo() : QuorixConnectInfo();
}

void SignalClient::OnTrackAdded(const StreamTrackTuple& tuple,
                                uint32_t /*media_type*/,
                                const StreamChangeInfo* info) {
  PCClient* client = pc_client_manager_->FindPCClient(tuple.call_id);
  if (!client) {
    RTC_LOG(LS_WARNING) << "it's not found pc client, tuple="
                        << StreamTrackTupleToString(tuple);
    return;
  }
  // A first subscribe, a publisher's track or a null |info| changes nothing; only a resubscribed
  // track has packets cleared, for the SSRC that its two labels lead to.
  if (client->role() == PCClient::kSubscribe && info && info->resubscribe)
    client->ClearPacketsBySsrc(client->GetSsrcByTrackLabel(tuple.stream_label, tuple.track_label), 5000);
}

void SignalClient::OnTrackRemoved(const StreamTrackTuple&,
                                  uint32_t,
                                  const StreamChangeInfo*) {}
