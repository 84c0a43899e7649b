// The SignalingThread tasks of the publish and subscribe answers. A publish
// ends with its answer; a subscribe with the result of the SDP answer that
// its client sends to the server's offer.

#include "ua/provider/modules/audio_device_ctl.h"
#include "ua/provider/modules/audio_device_ctl_access.h"
#include "ua/provider/modules/invoke_context_manager.h"
#include "ua/provider/modules/pc_client_manager.h"
#include "ua/provider/modules/provider_event_listener.h"
#include "ua/provider/modules/provider_result_codes.h"
#include "ua/provider/modules/signal_client.h"
#include "ua/provider/modules/stream_changed_notifier.h"
#include "ua/provider/modules/stream_config_checks.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace {

// Captured audio reaches the channels only while the publish carries audio.
void EnableRecordedData(const PublishConfig& config) {
  if (AudioDeviceCtl* device = GetAudioDeviceCtl())
    device->SetRecordedDataEnabled(IsPublishAudioEnabled(config));
}

template <class Context>
Context* As(const rtc::scoped_refptr<InvokeContext>& context,
            InvokeContext::Kind kind) {
  return context && context->kind == kind
             ? static_cast<Context*>(context.get())
             : nullptr;
}

StreamChangeInfo ChangeInfoOf(const InvokeContext& context, bool resubscribe) {
  StreamChangeInfo info;
  info.resubscribe = resubscribe;
  info.created = context.created;
  info.invoke_id = context.invoke_id;
  return info;
}

}  // namespace

void SignalClient::ApplyPublishedConfig(PCClient* client,
                                        const PublishConfig& config) {
  for (int s = 0; s < config.stream_count && s < PublishConfig::kMaxStreams;
       ++s) {
    const PublishStreamEntry& entry = config.streams[s];
    for (int v = 0; v < entry.video_track_count &&
                    v < PublishStreamEntry::kMaxTracks; ++v) {
      const PublishVideoTrack& track = entry.video_tracks[v];
      client->SetMaxBitrateBpsandMaxFramerate(entry.stream_label,
                                              track.track_label,
                                              track.max_bitrate_bps, track.fps);
    }
  }
  // The audio device's recorded-data switch is the caller's
  // (EnableRecordedData); the sender's switch is set here.
  const bool audio = IsPublishAudioEnabled(config);
  const int32_t result =
      client->SetLocalTrackEnabled(config.streams[0].audio_tracks[0].track_label,
                                   audio);
  if (result != 0)
    RTC_LOG(LS_ERROR) << "SetLocalMediaEnabled failed, audio enable:" << audio
                      << ", ret: " << result;
}

void SignalClient::PublishTask(int32_t code,
                               const std::string& sdp,
                               const std::string& sys_invoke_id,
                               const std::string& transaction_id) {
  if (DroppedWhileLeaving())
    return;
  rtc::scoped_refptr<InvokeContext> context = TakeContext(sys_invoke_id);
  PublishInvokeContext* publish =
      As<PublishInvokeContext>(context, InvokeContext::kPublish);
  if (!publish) {
    ClearState(kSignalPublishing);
    listener_->OnPublishResult(std::string(), kStaleAnswer, std::string(),
                               std::string());
    return;
  }
  const std::string& call_id = publish->call_id;
  PCClient* client = pc_client_manager_->FindPCClient(call_id);
  if (code == 0 && !client) {
    RTC_LOG(LS_WARNING) << "it's not found pc client, call_id:" << call_id
                        << "code:" << 0;
    code = kNoPCClient;
  } else if (code == 0) {
    std::string error;
    client->ApplyRemoteAnswer(sys_invoke_id, "answer", sdp, &error);
    if (!error.empty()) {
      RTC_LOG(LS_WARNING) << "process answer error, call_id:" << call_id
                          << ", error:" << error;
      code = kAnswerNotApplied;
    } else {
      role_ = role_ == kRoleSubscriber ? kRolePublisherSubscriber
                                       : kRolePublisher;
      local_pub_call_id_ = call_id;
      const StreamChangeInfo info = ChangeInfoOf(*publish, false);
      stream_changed_notifier_->UpdatePublishTracks(call_id, publish->config,
                                                    &info);
      EnableRecordedData(publish->config);
      ApplyPublishedConfig(client, publish->config);
    }
  }
  if (publish->report)
    listener_->OnPublishResult(publish->invoke_id, code, call_id,
                               transaction_id);
  if (client && code != 0) {
    client->RemoveAllStreams();
    pc_client_manager_->RemovePCClientByClient(client);
  }
  ClearState(kSignalPublishing);
}

void SignalClient::RepublishTask(int32_t code,
                                 const std::string& sys_invoke_id,
                                 const std::string& transaction_id) {
  if (DroppedWhileLeaving())
    return;
  rtc::scoped_refptr<InvokeContext> context = TakeContext(sys_invoke_id);
  PublishInvokeContext* publish =
      As<PublishInvokeContext>(context, InvokeContext::kPublish);
  if (!publish) {
    listener_->OnRepublishResult(std::string(), kStaleAnswer, std::string(),
                                 std::string());
    return;
  }
  if (code == 0) {
    const StreamChangeInfo info = ChangeInfoOf(*publish, false);
    stream_changed_notifier_->UpdatePublishTracks(publish->call_id,
                                                  publish->config, &info);
    EnableRecordedData(publish->config);
    PCClient* client = pc_client_manager_->FindPCClient(publish->call_id);
    if (client)
      ApplyPublishedConfig(client, publish->config);
    else
      RTC_LOG(LS_WARNING)
          << "it's not found pc client! May cause SetLocalMediaEnabled failed!\n";
  }
  if (publish->report)
    listener_->OnRepublishResult(publish->invoke_id, code, publish->call_id,
                                 transaction_id);
}

void SignalClient::UnpublishTask(int32_t code,
                                 const std::string& sys_invoke_id,
                                 const std::string& transaction_id) {
  if (DroppedWhileLeaving())
    return;
  rtc::scoped_refptr<InvokeContext> context = TakeContext(sys_invoke_id);
  UnpublishInvokeContext* unpublish =
      As<UnpublishInvokeContext>(context, InvokeContext::kUnpublish);
  if (!unpublish) {
    listener_->OnUnpublishResult(std::string(), kStaleAnswer, std::string(),
                                 std::string());
    return;
  }
  if (code == 0) {
    PCClient* client = pc_client_manager_->FindPCClient(unpublish->call_id);
    if (client) {
      const StreamChangeInfo info = ChangeInfoOf(*unpublish, false);
      stream_changed_notifier_->UpdatePublishTracks(unpublish->call_id,
                                                    PublishConfig(), &info);
      client->RemoveAllStreams();
      client->ReleasePeerConnection();
      pc_client_manager_->RemovePCClientByClient(client);
    }
    role_ = pc_client_manager_->GetPCClientCount() == 0 ? kRoleJoined
                                                        : kRoleSubscriber;
  }
  if (unpublish->report)
    listener_->OnUnpublishResult(unpublish->invoke_id, code, unpublish->call_id,
                                 transaction_id);
}

void SignalClient::SubscribeTask(int32_t code,
                                 const std::string& local_sub_call_id,
                                 const std::string& sys_invoke_id,
                                 const std::string& transaction_id) {
  if (DroppedWhileLeaving())
    return;
  rtc::scoped_refptr<InvokeContext> found =
      invoke_context_manager_->Find(sys_invoke_id);
  SubscribeInvokeContext* subscribe =
      As<SubscribeInvokeContext>(found, InvokeContext::kSubscribe);
  if (!subscribe) {
    RTC_LOG(LS_WARNING) << "it's not found invoke context, invoke_id:"
                        << sys_invoke_id;
    if (sub_pub_call_ids_.count(local_sub_call_id)) {
      RTC_LOG(LS_INFO) << "offer and answer is already finished, "
                          "loca_sub_call_id:"
                       << local_sub_call_id;
    } else {
      listener_->OnSubscribeResult(std::string(), kStaleAnswer, std::string(),
                                   std::string());
    }
    pending_subscribes_.erase(local_sub_call_id);
    return;
  }
  if (code == 0 && pc_client_manager_->FindPCClient(local_sub_call_id)) {
    // Waits for the server's offer: the context stays registered.
    sub_pub_call_ids_.emplace(local_sub_call_id, subscribe->remote_pub_call_id);
    return;
  }
  if (code == 0) {
    RTC_LOG(LS_WARNING) << "it's not found pc client, local_sub_call_id:"
                        << local_sub_call_id << "code:" << 0;
    std::string key = invoke_context_manager_->Add(
        new rtc::RefCountedObject<InvokeContext>(InvokeContext::kPlain,
                                                 std::string(), false));
    Unsubscribe(local_sub_call_id, key);
    code = kNoPCClient;
  }
  listener_->OnSubscribeResult(subscribe->invoke_id, code, local_sub_call_id,
                               transaction_id);
  pending_subscribes_.erase(local_sub_call_id);
  invoke_context_manager_->Take(sys_invoke_id);
}

void SignalClient::AnswerTask(int32_t code,
                              const std::string& local_sub_call_id,
                              const std::string& sys_invoke_id,
                              const std::string& transaction_id) {
  if (DroppedWhileLeaving())
    return;
  pending_subscribes_.erase(local_sub_call_id);
  rtc::scoped_refptr<InvokeContext> context = TakeContext(sys_invoke_id);
  SubscribeInvokeContext* subscribe =
      As<SubscribeInvokeContext>(context, InvokeContext::kSubscribe);
  if (!subscribe) {
    listener_->OnSubscribeResult(std::string(), kStaleAnswer, std::string(),
                                 std::string());
    return;
  }
  if (code == 0) {
    const StreamChangeInfo info = ChangeInfoOf(*subscribe, false);
    stream_changed_notifier_->UpdateSubscribeTracks(local_sub_call_id,
                                                    subscribe->config, &info);
    role_ = (role_ == kRolePublisher || role_ == kRolePublisherSubscriber)
                ? kRolePublisherSubscriber
                : kRoleSubscriber;
  }
  if (subscribe->report) {
    listener_->OnSubscribeResult(subscribe->invoke_id, code, local_sub_call_id,
                                 transaction_id);
    if (code != 0)
      pc_client_manager_->RemovePCClient(local_sub_call_id);
  }
}

void SignalClient::ResubscribeTask(int32_t code,
                                   const std::string& local_sub_call_id,
                                   const std::string& sys_invoke_id,
                                   const std::string& transaction_id) {
  if (DroppedWhileLeaving())
    return;
  rtc::scoped_refptr<InvokeContext> context = TakeContext(sys_invoke_id);
  SubscribeInvokeContext* subscribe =
      As<SubscribeInvokeContext>(context, InvokeContext::kSubscribe);
  if (!subscribe) {
    listener_->OnResubscribeResult(std::string(), kStaleAnswer, std::string(),
                                   std::string());
    return;
  }
  if (code == 0) {
    const StreamChangeInfo info = ChangeInfoOf(*subscribe, true);
    stream_changed_notifier_->UpdateSubscribeTracks(local_sub_call_id,
                                                    subscribe->config, &info);
  }
  if (subscribe->report)
    listener_->OnResubscribeResult(subscribe->invoke_id, code,
                                   local_sub_call_id, transaction_id);
}

void SignalClient::AdjustRoleAfterUnsubscribe() {
  const size_t clients = pc_client_manager_->GetPCClientCount();
  if (role_ == kRolePublisherSubscriber && clients == 1)
    role_ = kRolePublisher;
  else if (role_ == kRoleSubscriber && clients == 0)
    role_ = kRoleJoined;
}

void SignalClient::UnsubscribeTask(int32_t code,
                                   const std::string& local_sub_call_id,
                                   const std::string& sys_invoke_id,
                                   const std::string& transaction_id) {
  if (DroppedWhileLeaving())
    return;
  rtc::scoped_refptr<InvokeContext> context = TakeContext(sys_invoke_id);
  if (!context) {
    listener_->OnUnsubscribeResult(std::string(), kStaleAnswer, std::string(),
                                   std::string());
    return;
  }
  if (code == 0) {
    StreamChangeInfo info = ChangeInfoOf(*context, false);
    stream_changed_notifier_->UpdateSubscribeTracks(local_sub_call_id,
                                                    SubscribeConfig(), &info);
    pc_client_manager_->RemovePCClient(local_sub_call_id);
    AdjustRoleAfterUnsubscribe();
    sub_pub_call_ids_.erase(local_sub_call_id);
  }
  if (context->report)
    listener_->OnUnsubscribeResult(context->invoke_id, code, local_sub_call_id,
                                   transaction_id);
}
