// The provider bodies that publish the local streams and subscribe to remote
// ones. SignalingThread.

#include "ua/provider/modules/create_sdp_listener.h"
#include "ua/provider/modules/invoke_context_manager.h"
#include "ua/provider/modules/live_signaling.h"
#include "ua/provider/modules/pc_client_manager.h"
#include "ua/provider/modules/pc_event_listener.h"
#include "ua/provider/modules/provider_impl.h"
#include "ua/provider/modules/provider_result_codes.h"
#include "ua/provider/modules/rtc_stats_routine.h"
#include "ua/provider/modules/shared_data.h"
#include "ua/provider/modules/signal_client.h"
#include "ua/provider/modules/stream_config_checks.h"
#include "webrtc/rtc_base/helpers.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/refcountedobject.h"
#include "webrtc/rtc_base/rtccertificate.h"

namespace {

// Both publishing roles count, so a participant that also subscribes is refused a second publish
// but may republish and unpublish.
bool IsPublisher(int32_t role) {
  return role == kRolePublisher || role == kRolePublisherSubscriber;
}

}  // namespace

// Gets or creates the client for `call_id` and initialises it. The returned pointer is borrowed:
// the client stays registered with pc_client_manager_, and callers here never delete it. Null
// means initialisation failed and the client is already removed, so a caller has only its own
// state to undo. The role is left unset; each caller sets it before going on.
PCClient* MediaProviderImpl::MakeInitializedClient(
    const std::string& call_id,
    std::shared_ptr<TurnServerInfo> turn_servers,
    bool live) {
  PCClient* client =
      live ? pc_client_manager_->GetOrCreateLivePCClient(
                 shared_data_->GetPeerConnectionFactory(), call_id,
                 pc_event_listener_, create_sdp_listener_)
           : pc_client_manager_->GetOrCreatePCClient(
                 shared_data_->GetPeerConnectionFactory(), call_id,
                 pc_event_listener_, create_sdp_listener_);
  // Every path hands an empty record where the channel has no TURN servers,
  // so the client decides alike whether it can do without.
  if (!turn_servers)
    turn_servers = std::make_shared<TurnServerInfo>();
  if (client->Initialize(std::move(turn_servers), Certificate()) != 0) {
    // PublishBody and StartLiveStreamingBody take a client found by id as initialised. Leaving
    // this one registered would let their next attempt with the same id skip Initialize.
    pc_client_manager_->RemovePCClientByClient(client);
    return nullptr;
  }
  return client;
}

// Returning 0 means only that the publish was started: the offer is requested here and the rest is
// tied to the invoke context by its key. The refusals before SetState change nothing. After it,
// every failing exit must clear kSignalPublishing again, while success leaves it set on return.
int MediaProviderImpl::PublishBody(
    const std::string& invoke_id,
    const PublishConfig& config,
    const std::map<std::string, uint16_t>& track_types) {
  RTC_LOG(LS_INFO) << "publishing";
  if (CheckPublishConfig(config) != 0) {
    RTC_LOG(LS_ERROR) << "check publish config error";
    return kBadPublishConfig;
  }
  const int32_t role = signal_client_->role();
  if (IsPublisher(role)) {
    RTC_LOG(LS_WARNING) << "you are already a publisher, role:" << role;
    return kAlreadyPublisher;
  }
  if (role == kRoleNone) {
    RTC_LOG(LS_INFO) << "you are not in the channel";
    return kNotInChannel;
  }
  // This function sets the publishing state but not the role, so the role checks above cannot tell
  // that a publish is already under way.
  if (signal_client_->HasState(kSignalPublishing)) {
    RTC_LOG(LS_WARNING) << "it's publishing now";
    return kPublishInProgress;
  }
  signal_client_->SetState(kSignalPublishing);
  // An id that is already recorded is used again, and with it any client still registered under
  // it. A fresh id is not stored in the signalling client here; it travels on in the invoke
  // context.
  std::string call_id = signal_client_->local_pub_call_id();
  if (call_id.empty()) {
    call_id = rtc::CreateRandomUuid();
    RTC_LOG(LS_INFO) << "publish, create publish call id:" << call_id;
  }
  PCClient* client = pc_client_manager_->FindPCClient(call_id);
  // Only a client made here is initialised and given `track_types`; one found under the id is used
  // as it stands.
  if (!client) {
    client = MakeInitializedClient(call_id, signal_client_->join_info(), false);
    if (!client) {
      signal_client_->ClearState(kSignalPublishing);
      return kInitFailed;
    }
    client->SetTrackPriorityMap(track_types);
  }
  client->set_role(PCClient::kPublish);
  // Without the clear, later attempts would be answered with kPublishInProgress. The client is
  // dropped even when it was found rather than made, so the next publish starts with a new one.
  if (client->AddLocalStreams(config) != 0) {
    RTC_LOG(LS_WARNING) << "create local streams failed";
    signal_client_->ClearState(kSignalPublishing);
    pc_client_manager_->RemovePCClientByClient(client);
    return kLocalStreamsFailed;
  }
  // The context keeps what is needed to finish the operation later, and its key goes with the
  // offer request, so it has to be added first. The `false` marks a first publish; RepublishBody
  // passes true.
  std::string key = invoke_context_manager_->Add(
      new rtc::RefCountedObject<PublishInvokeContext>(invoke_id, false, call_id,
                                                      config));
  client->CreateLocalOffer(key);
  // Added after the last failing exit, so a publish refused here leaves no id in the statistics
  // list.
  stats_call_id_list_->Add(call_id);
  return 0;
}

// Changes a publication that already exists: it needs a publishing role and the registered client,
// and creates neither a client nor an offer here. The new configuration goes out through the
// signalling client, with the context key to match the answer.
int MediaProviderImpl::RepublishBody(const std::string& invoke_id,
                                     const PublishConfig& config) {
  RTC_LOG(LS_INFO) << "republishing";
  if (CheckPublishConfig(config) != 0) {
    RTC_LOG(LS_ERROR) << "check publish config error";
    return kBadPublishConfig;
  }
  const int32_t role = signal_client_->role();
  if (!IsPublisher(role)) {
    RTC_LOG(LS_WARNING) << "you are not a publisher, role:" << role;
    return kNotPublisher;
  }
  const std::string call_id = signal_client_->local_pub_call_id();
  PCClient* client = pc_client_manager_->FindPCClient(call_id);
  // Unlike PublishBody, a missing client is an error here, since there is no local media to
  // change.
  if (!client) {
    RTC_LOG(LS_WARNING) << "it's not found pc client, call_id:" << call_id;
    return kNoPCClient;
  }
  client->RecreateLocalVideoSource(config);
  std::string key = invoke_context_manager_->Add(
      new rtc::RefCountedObject<PublishInvokeContext>(invoke_id, true, call_id,
                                                      config));
  signal_client_->Republish(config, key);
  return 0;
}

// Starts the unpublish and returns. The client is not removed here; the context carries the call
// id for whatever follows the request.
int MediaProviderImpl::UnpublishBody(const std::string& invoke_id) {
  RTC_LOG(LS_INFO) << "unpublish";
  const int32_t role = signal_client_->role();
  if (!IsPublisher(role)) {
    RTC_LOG(LS_WARNING) << "unpublish failed, role:" << role;
    return kNotPublisher;
  }
  const std::string call_id = signal_client_->local_pub_call_id();
  std::string key = invoke_context_manager_->Add(
      new rtc::RefCountedObject<UnpublishInvokeContext>(invoke_id, call_id));
  // Statistics stop covering the call before the request goes out, whatever its outcome.
  stats_call_id_list_->Remove(call_id);
  signal_client_->Unpublish(key);
  return 0;
}

// Each call draws a new local id and so a new client, which means that subscribing twice to one
// remote id gives two separate subscriptions. Configuration and role are checked first, so a
// refused request creates no client.
int MediaProviderImpl::SubscribeBody(const std::string& invoke_id,
                                     const std::string& remote_pub_call_id,
                                     const SubscribeConfig& config) {
  RTC_DCHECK_RUN_ON(&signaling_checker_);
  RTC_LOG(LS_INFO) << "subscribing, call_id:" << remote_pub_call_id;
  if (CheckSubscribeConfig(config) != 0) {
    RTC_LOG(LS_ERROR) << "check subscribe config error";
    return kBadSubscribeConfig;
  }
  if (signal_client_->role() == kRoleNone) {
    RTC_LOG(LS_INFO) << "you are not in the channel";
    return kNotInChannel;
  }
  const std::string local_sub_call_id = rtc::CreateRandomUuid();
  // A subscription whose client has no peer connection could never receive
  // anything: it is refused here instead of being sent.
  PCClient* client = MakeInitializedClient(local_sub_call_id,
                                           signal_client_->join_info(), false);
  // At this point no context has been added, no request sent and no member of this object changed,
  // so returning is enough.
  if (!client)
    return kInitFailed;
  // Overwritten by each subscription that got its client, whatever tracks `config` asks for and
  // before the request is answered.
  last_remote_audio_call_id_ = remote_pub_call_id;
  std::string key = invoke_context_manager_->Add(
      new rtc::RefCountedObject<SubscribeInvokeContext>(
          invoke_id, false, remote_pub_call_id, std::string(), config));
  client->set_role(PCClient::kSubscribe);
  signal_client_->Subscribe(config, local_sub_call_id, remote_pub_call_id, key);
  stats_call_id_list_->Add(local_sub_call_id);
  return 0;
}

// Works on the id of an existing subscription, which is passed on without a client lookup. The
// context is marked true for a repeat and holds the local id, where SubscribeBody's holds the
// remote one.
int MediaProviderImpl::ResubscribeBody(const std::string& invoke_id,
                                       const std::string& local_sub_call_id,
                                       const SubscribeConfig& config) {
  RTC_LOG(LS_INFO) << "resubscribing, call_id:" << local_sub_call_id;
  if (CheckSubscribeConfig(config) != 0) {
    RTC_LOG(LS_ERROR) << "check subscribe config error";
    return kBadSubscribeConfig;
  }
  if (signal_client_->role() == kRoleNone) {
    RTC_LOG(LS_INFO) << "you are not in the channel";
    return kNotInChannel;
  }
  std::string key = invoke_context_manager_->Add(
      new rtc::RefCountedObject<SubscribeInvokeContext>(
          invoke_id, true, std::string(), local_sub_call_id, config));
  signal_client_->Resubscribe(config, local_sub_call_id, key);
  return 0;
}

// A plain context is enough, as only the invoke id has to be kept for the answer. The
// subscription's client is not removed here.
int MediaProviderImpl::UnsubscribeBody(const std::string& invoke_id,
                                       const std::string& local_sub_call_id) {
  if (signal_client_->role() == kRoleNone) {
    RTC_LOG(LS_INFO) << "you are not in the channel";
    return kNotInChannel;
  }
  RTC_LOG(LS_INFO) << "unsubscribe, local_sub_call_id:" << local_sub_call_id;
  std::string key = invoke_context_manager_->Add(
      new rtc::RefCountedObject<InvokeContext>(InvokeContext::kPlain,
                                               invoke_id));
  stats_call_id_list_->Remove(local_sub_call_id);
  signal_client_->Unsubscribe(local_sub_call_id, key);
  return 0;
}

// Acts on the local publication directly and gives its result at once, so it takes no invoke id
// and adds no context. `max_framerate` is ignored unless `with_framerate` is set.
int MediaProviderImpl::SetMaxBitrateBody(const std::string& stream_label,
                                         const std::string& track_label,
                                         int max_bitrate_bps,
                                         int max_framerate,
                                         bool with_framerate) {
  PCClient* client =
      pc_client_manager_->FindPCClient(signal_client_->local_pub_call_id());
  if (!client)
    return kNoPCClient;
  const bool taken =
      with_framerate
          ? client->SetMaxBitrateBpsandMaxFramerate(stream_label, track_label,
                                                    max_bitrate_bps,
                                                    max_framerate)
          : client->SetSenderMaxBitrate(stream_label, track_label,
                                     max_bitrate_bps);
  // The client's setters answer with a bool, true for accepted; callers of the bodies expect 0 for
  // success.
  return taken ? 0 : kBitrateRefused;
}

// Needs no channel role: the call id comes from live_signaling_, not from the signalling client. A
// repeated start with a client still registered skips initialisation and goes straight to a new
// context and offer.
int MediaProviderImpl::StartLiveStreamingBody(const std::string& invoke_id,
                                              const std::string& pull_stream,
                                              const std::string& mode) {
  RTC_LOG(LS_INFO) << "Live Streaming";
  std::string call_id = live_signaling_->GetCallId();
  if (call_id.empty()) {
    call_id = rtc::CreateRandomUuid();
    RTC_LOG(LS_INFO) << "create live streaming call id:" << call_id;
  }
  PCClient* client = pc_client_manager_->FindPCClient(call_id);
  if (!client) {
    // The live pull uses no TURN servers.
    client = MakeInitializedClient(call_id, nullptr, true);
    if (!client) {
      // The id is recorded on failure too, so that the next start can take it up instead of
      // drawing another.
      live_signaling_->SetCallId(call_id);
      return kInitFailed;
    }
  }
  client->set_role(PCClient::kSubscribe);
  // StopLiveStreamingBody finds the statistics entry and the client through this id, so it is
  // recorded before the offer is requested.
  live_signaling_->SetCallId(call_id);
  std::string key = invoke_context_manager_->Add(
      new rtc::RefCountedObject<LiveInvokeContext>(invoke_id, pull_stream, mode,
                                                   call_id));
  client->CreateLocalOffer(key);
  stats_call_id_list_->Add(call_id);
  return 0;
}

// Finishes at once, with no invoke context. Unlike UnpublishBody and UnsubscribeBody, it removes
// the client itself.
int MediaProviderImpl::StopLiveStreamingBody() {
  live_signaling_->Stop();
  const std::string call_id = live_signaling_->GetCallId();
  stats_call_id_list_->Remove(call_id);
  pc_client_manager_->RemovePCClient(call_id);
  return 0;
}
