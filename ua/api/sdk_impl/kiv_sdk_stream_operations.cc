/*
 * Carries out publish and subscribe requests and their changes and withdrawals, one queue for each
 * side. A public method gives the queue a call id, the request and a function to run; that
 * function makes an invoke id, opens a statistics record, checks whether the request is possible,
 * registers the awaited result and then calls the provider. An immediate failure is reported to
 * the listener and lets the next waiting operation run, while a result that never comes is ended
 * by the time-out handler left with the queue. Publish-side operations share one fixed call id,
 * and subscribe-side ones use the remote call id. The stored configs are accessed under mutex_.
 */
#include "ua/api/sdk_impl/sdk_stream_operations.h"

#include <memory>
#include <utility>

#include "ua/api/sdk_impl/modules/Invoke_callid_context.h"
#include "ua/api/sdk_impl/modules/network_quality.h"
#include "ua/api/sdk_impl/modules/publish_device_rules.h"
#include "ua/api/sdk_impl/modules/sdk_result_codes.h"
#include "ua/api/sdk_impl/sdk_connection_monitor.h"
#include "ua/api/sdk_impl/listener/sdk_event_listener.h"
#include "ua/api/sdk_impl/modules/sdk_log.h"
#include "ua/api/sdk_impl/sdk_looper.h"
#include "ua/api/sdk_impl/sdk_media_provider.h"
#include "ua/api/sdk_impl/sdk_publish_devices.h"
#include "ua/api/sdk_impl/sdk_statistics_services.h"
#include "ua/api/sdk_impl/sdkmediastream/sdk_stream_manager.h"
#include "webrtc/rtc_base/helpers.h"

#define PUBLISH_LOG(sev) SDK_LOG_CLASS(sev, "Publish")

namespace {

constexpr const char* kPublishCallId = SdkStreamOperations::kDefaultPublishCallId;
constexpr size_t kInvokeIdLength = 16;

// One position per track, in fixed order, for the log: audio plus the small camera stream gives
// "[A-M--]".
std::string PublishRequestText(const SdkPublishConfig& config) {
  std::string text = "[";
  text += config.audio ? "A" : "-";
  text += config.camera_large ? "L" : "-";
  text += config.camera_small ? "M" : "-";
  text += config.screen_share ? "S" : "-";
  text += config.camera_super ? "Super" : "-";
  return text + "]";
}

// Same layout as the publish text, but a track counts as requested when its label is not empty.
std::string SubscribeRequestText(const SdkSubscribeConfig& config) {
  std::string text = "[";
  text += config.audio_label.empty() ? "-" : "A";
  text += config.camera_large_label.empty() ? "-" : "L";
  text += config.camera_small_label.empty() ? "-" : "M";
  text += config.screen_share_label.empty() ? "-" : "S";
  text += config.camera_super_label.empty() ? "-" : "Super";
  return text + "]";
}

// Built on first use and kept until the process ends, so the reference stays valid. The numbers
// are not in the order of the track switches below: screen share is 2 and the small camera stream
// 3.
const std::map<std::string, uint16_t>& TrackTypeMap() {
  static const std::map<std::string, uint16_t> map = {
      {"quorix_audio", 0},
      {"quorix_video_camera_large", 1},
      {"quorix_video_screen_share", 2},
      {"quorix_video_camera_small", 3},
      {"quorix_video_camera_super", 4},
  };
  return map;
}

std::string MakeInvokeId() { return rtc::CreateRandomString(kInvokeIdLength); }

StatsTrackSwitches PublishTracks(const SdkPublishConfig& config) {
  // Filled by position with plain bools, so a swapped pair would still compile and credit the
  // statistics to the wrong track.
  return {config.audio, config.camera_large, config.camera_small, config.screen_share,
          config.camera_super};
}

// A track is asked for when its label is given.
StatsTrackSwitches SubscribeTracks(const SdkSubscribeConfig& config) {
  return {!config.audio_label.empty(), !config.camera_large_label.empty(),
          !config.camera_small_label.empty(), !config.screen_share_label.empty(),
          !config.camera_super_label.empty()};
}

// The publish refusals that the statistics report as the publish's result;
// the wrong state and a refused super stream are not reported. On the
// subscribe side only the wrong state leaves its request open.
bool ReportedPublishRefusal(int result) {
  // Zero is not in the list, so callers can pass the result of a successful check without testing
  // it first.
  return result == SDK_RESULT_PUBLISH_RESULT_AWAITED || result == SDK_RESULT_NO_PUBLISH_STREAM ||
         result == SDK_RESULT_PUBLISHED_ALREADY || result == SDK_RESULT_NO_PUBLISH_CALL_ID;
}

}  // namespace

// The two queues are built from looper_, and members are initialised in the order of their
// declaration, so looper_ has to be declared ahead of them.
SdkStreamOperations::SdkStreamOperations(Owner* owner, const Collaborators& collaborators,
                                         bool super_stream_allowed)
    : owner_(owner),
      looper_(collaborators.looper),
      events_(collaborators.events),
      provider_(collaborators.provider),
      streams_(collaborators.streams),
      devices_(collaborators.devices),
      monitor_(collaborators.monitor),
      report_(collaborators.report),
      network_quality_(collaborators.network_quality),
      super_stream_allowed_(super_stream_allowed),
      invoke_callid_context_(std::make_unique<InvokeCallIDContext>()),
      publish_ops_(std::make_unique<StreamOperationQueue<SdkPublishConfig>>(looper_)),
      subscribe_ops_(std::make_unique<StreamOperationQueue<SdkSubscribeConfig>>(looper_)) {}

// Defined here, where the types held by the unique_ptr members are complete, which deleting them
// requires.
SdkStreamOperations::~SdkStreamOperations() = default;

// The body runs later on the looper, so it must own copies of the values it needs, and a captured
// this has to be alive by then.
void SdkStreamOperations::Post(const char* name, std::function<void()> body) {
  PostNamedTask(looper_, name, std::move(body));
}

// Yields null when there is no provider.
MediaProviderImpl* SdkStreamOperations::StreamProvider() const {
  return provider_ ? provider_->StreamProvider() : nullptr;
}

void SdkStreamOperations::ClearStreamOperations() {
  if (publish_ops_) publish_ops_->Clear();
  if (subscribe_ops_) subscribe_ops_->Clear();
}

void SdkStreamOperations::ResetPublishStream() {
  if (streams_) streams_->GetPublishStream()->PublishResetExceptSink();
}

void SdkStreamOperations::ResetStreamsOnLeave(bool keep_publish) {
  // Waiting operations are dropped before the streams go, so none of them starts on a stream that
  // is being reset.
  ClearStreamOperations();
  // Cleared even when keep_publish leaves the publish stream itself untouched.
  published_ = false;
  if (!streams_) return;
  if (!keep_publish) ResetPublishStream();
  streams_->RemoveSubscribeStream();
}

void SdkStreamOperations::RunWaitingPublishOperation(const std::string& call_id,
                                                     const std::string& invoke_id) {
  // The failure paths in this class pass the call id alone, since they have no provider result
  // whose invoke id could be matched.
  if (publish_ops_) publish_ops_->RunWaiting(call_id, invoke_id);
}

void SdkStreamOperations::RunWaitingSubscribeOperation(const std::string& call_id,
                                                       const std::string& invoke_id) {
  if (subscribe_ops_) subscribe_ops_->RunWaiting(call_id, invoke_id);
}

// ---- Publish side --------------------------------------------------------

SdkPublishConfig SdkStreamOperations::last_publish_request() {
  // Returns a copy of the request as the application made it, before the single-stream rule may
  // have dropped the small stream.
  rtc::MutexLock lock(&mutex_);
  return publish_config_;
}

SdkPublishConfig SdkStreamOperations::PreparePublishRequest(const SdkPublishConfig& config) {
  {
    // The lock covers only the store: UpdatePublishMode takes mutex_ again, and a WebRTC mutex
    // cannot be locked twice by one thread.
    rtc::MutexLock lock(&mutex_);
    publish_config_ = config;
  }
  UpdatePublishMode();
  SdkPublishConfig request;
  // The return value can be ignored, because with the rule switched off the request is still
  // filled as a plain copy.
  OptimizationForSigleStream(config, &request);
  return request;
}

void SdkStreamOperations::PrepareDevices(const SdkPublishConfig& request) {
  // The preparation may switch tracks off in its copy; the request stays as asked.
  SdkPublishConfig device_copy = request;
  devices_->CheckDeviceOpened(&device_copy);
}

int SdkStreamOperations::Publish(const SdkPublishConfig& config) {
  const SdkPublishConfig request = PreparePublishRequest(config);
  // With profile 1, role 1 may not publish. The refusal goes to the listener only and the method
  // returns 0, so a caller cannot learn of it from the return value. No device is prepared and
  // nothing is queued, but the request has already been stored.
  if (owner_->channel_profile() == 1 && owner_->client_role() == 1) {
    PUBLISH_LOG(LS_INFO) << "puslish failed. channel_profile_=" << owner_->channel_profile()
                         << ",client_role_" << owner_->client_role();
    if (SDKEventListener* listener = events_) {
      listener->OnPublishResult(SDK_RESULT_PUBLISH_REFUSED_FOR_ROLE, kPublishCallId);
    }
    return 0;
  }
  // Devices are prepared at the time of the call, even if the operation then has to wait in the
  // queue.
  PrepareDevices(request);
  // The lambda holds its own copy of the request, as it may run after this method has returned.
  return publish_ops_->Run(kPublishCallId, ".pub_w", request,
                           [this, request] { return PublishInternal(request); });
}

// Follows the same path as Publish but without the check of profile and role.
int SdkStreamOperations::Republish(const SdkPublishConfig& config) {
  const SdkPublishConfig request = PreparePublishRequest(config);
  PrepareDevices(request);
  return publish_ops_->Run(kPublishCallId, ".repub_w", request,
                           [this, request] { return RepublishInternal(request); });
}

int SdkStreamOperations::Unpublish() {
  // Both flags drop at the time of the call, not when the result arrives, so they stay down even
  // if the unpublish is refused later.
  published_ = false;
  media_extension_allowed_ = false;
  PrepareDevices(SdkPublishConfig());
  SdkPublishConfig request;
  {
    rtc::MutexLock lock(&mutex_);
    // Indexing adds a default config if none was stored under this call id. The config serves as
    // the queue's record of the request; UnpublishInternal does not use it.
    request = pub_configs_[kPublishCallId];
  }
  return publish_ops_->Run(kPublishCallId, ".unpub_w", request,
                           [this] { return UnpublishInternal(); });
}

// The order of the checks decides which code is returned when several apply: a core that is not
// joined always answers with the wrong state. A code other than 0 means that nothing has been sent
// or changed.
int SdkStreamOperations::CanPublishCheck(const SdkPublishConfig& request, bool republish) {
  if (owner_->state() != SDK_STATE_JOINED) {
    PUBLISH_LOG(LS_ERROR) << "CanPublishCheck Wrong State: " << owner_->state();
    return SDK_RESULT_WRONG_STATE_ERROR;
  }
  if (request.camera_super && !super_stream_allowed_) {
    PUBLISH_LOG(LS_ERROR) << " no permissions for publish super stream.";
    return SDK_RESULT_INVALID_PARAMETER;
  }
  // One publish-side request may be open at a time; the flag is shared by publish, republish and
  // unpublish.
  if (IsWaitingResult()) {
    PUBLISH_LOG(LS_ERROR) << "PublishProcessing ";
    return SDK_RESULT_PUBLISH_RESULT_AWAITED;
  }
  std::shared_ptr<SdkPublishStream> stream = streams_->GetPublishStream();
  if (!stream) {
    PUBLISH_LOG(LS_ERROR) << "GetPublishStream Fail";
    return SDK_RESULT_NO_PUBLISH_STREAM;
  }
  // A local call id marks the stream as published. Publish needs it to be empty, Republish needs
  // it to be set.
  const std::string local_call_id = stream->GetLocalCallID();
  if (!republish && !local_call_id.empty()) {
    PUBLISH_LOG(LS_ERROR) << "publish already";
    return SDK_RESULT_PUBLISHED_ALREADY;
  }
  if (republish && local_call_id.empty()) {
    PUBLISH_LOG(LS_ERROR) << "Republish---local callid is null";
    return SDK_RESULT_NO_PUBLISH_CALL_ID;
  }
  return 0;
}

void SdkStreamOperations::AwaitPublishResult(const std::string& invoke_id,
                                             PublishReport report) {
  // Set before the provider is called, because the result may be handled before that call returns
  // and would then be followed by a flag nobody clears.
  SetWaitingResult(true);
  // Without the time-out handler a lost result would leave the flag set, and later publish-side
  // requests would be refused as still awaited. The report argument picks the listener method, so
  // the three operations share this code.
  publish_ops_->Accepted(kPublishCallId, invoke_id, [this, report] {
    SDK_LOG(LS_ERROR) << "no publish-side result in time, call id released";
    SetWaitingResult(false);
    if (SDKEventListener* listener = events_) {
      (listener->*report)(SDK_RESULT_STREAM_RESULT_TIMED_OUT, kPublishCallId);
    }
  });
}

void SdkStreamOperations::FailPublishSide(int result, PublishReport report) {
  // The listener hears of this failure before the next operation starts, so events keep the order
  // of the requests.
  if (SDKEventListener* listener = events_) (listener->*report)(result, kPublishCallId);
  RunWaitingPublishOperation(kPublishCallId);
}

int SdkStreamOperations::PublishInternal(const SdkPublishConfig& request) {
  publish_started_.exchange(true);
  PUBLISH_LOG(LS_INFO) << "Publish(" << PublishRequestText(request) << ") Start";
  const std::string invoke_id = MakeInvokeId();
  // The record is opened before the checks, so a refused request can be recorded as well.
  report_->CollectPublishRequest(PublishTracks(request), true, invoke_id);
  int result = CanPublishCheck(request, false);
  if (ReportedPublishRefusal(result)) report_->CollectPublishResult("", result, "", invoke_id);
  auto config = std::make_unique<PublishConfig>();
  // Each stage runs only while result is 0, so the first failure is the one that is returned and
  // reported.
  if (result == 0) {
    result = streams_->GetPublishStream()->ConvertPublishConfig(request, config.get());
    if (result != 0) SDK_LOG(LS_ERROR) << "ConvertPublishConfig Fail.";
  }
  if (result == 0) {
    AwaitPublishResult(invoke_id, &SDKEventListener::OnPublishResult);
    result = provider_->Publish(invoke_id, *config, TrackTypeMap());
    // After an immediate refusal no result will follow, so the flag is cleared here; otherwise the
    // next request would be refused.
    if (result != 0) SetWaitingResult(false);
    SDK_LOG(LS_INFO) << "Publish.ret=" << result << ",invoke_id=" << invoke_id;
  }
  // Success is not reported here, since 0 only means that the provider took the request; its
  // outcome arrives as a separate result.
  if (result != 0) FailPublishSide(result, &SDKEventListener::OnPublishResult);
  return result;
}

int SdkStreamOperations::RepublishInternal(const SdkPublishConfig& request) {
  SDK_LOG(LS_INFO) << "Republish(" << PublishRequestText(request) << ") Start";
  const std::string invoke_id = MakeInvokeId();
  report_->CollectPublishRequest(PublishTracks(request), false, invoke_id);
  int result = CanPublishCheck(request, true);
  if (ReportedPublishRefusal(result)) report_->CollectPublishResult("", result, "", invoke_id);
  auto config = std::make_unique<PublishConfig>();
  if (result == 0) {
    result = streams_->GetPublishStream()->ConvertPublishConfig(request, config.get());
    if (result != 0) SDK_LOG(LS_ERROR) << "ConvertPublishConfig Fail. ret=" << result;
    // Unlike in Publish, a failed conversion and a refusal by the provider are written to the
    // statistics here too.
    if (result != 0) report_->CollectPublishResult("", result, "", invoke_id);
  }
  if (result == 0) {
    AwaitPublishResult(invoke_id, &SDKEventListener::OnRepublishResult);
    result = provider_->Republish(invoke_id, *config);
    if (result != 0) SetWaitingResult(false);
    if (result != 0) report_->CollectPublishResult("", result, "", invoke_id);
    SDK_LOG(LS_INFO) << "Republish, ret=" << result;
  }
  if (result != 0) FailPublishSide(result, &SDKEventListener::OnRepublishResult);
  return result;
}

int SdkStreamOperations::UnpublishInternal() {
  publish_started_.exchange(false);
  SDK_LOG(LS_INFO) << "Unpublish Start";
  const std::string invoke_id = MakeInvokeId();
  report_->CollectUnpublishRequest(invoke_id);
  int result = 0;
  std::shared_ptr<SdkPublishStream> stream = streams_->GetPublishStream();
  // The state of the core is not checked; an open request, a missing stream and a missing local
  // call id are tested in this order.
  if (IsWaitingResult()) {
    SDK_LOG(LS_ERROR) << "Unpublish PublishProcessing ";
    result = SDK_RESULT_PUBLISH_RESULT_AWAITED;
  } else if (!stream) {
    SDK_LOG(LS_ERROR) << "Unpublish---GetPublishStream Fail";
    result = SDK_RESULT_NO_PUBLISH_STREAM;
  } else {
    const std::string local_call_id = stream->GetLocalCallID();
    if (local_call_id.empty()) {
      SDK_LOG(LS_INFO) << "Unpublish---GetLocalCallID Fail.";
      result = SDK_RESULT_NO_PUBLISH_CALL_ID;
    } else {
      // Posted so that the monitor is changed on the looper. The task copies the call id because
      // the local string is gone by the time it runs. The entry goes even if the provider then
      // refuses the unpublish.
      Post("KivSDKInterfaceImpl::RemoveReconectionNetworkMonitor",
           [this, local_call_id] { RemoveReconectionNetworkMonitor(local_call_id); });
      AwaitPublishResult(invoke_id, &SDKEventListener::OnUnpublishResult);
      result = provider_->Unpublish(invoke_id);
      SDK_LOG(LS_INFO) << "Unpublish. ret=" << result << ",invoke_id=" << invoke_id;
      // As in Publish, a refusal brings no later result, so the waiting state ends here.
      if (result != 0) SetWaitingResult(false);
    }
  }
  // A missing call id is not reported: its record waits for the clean-up.
  if (result != 0 && result != SDK_RESULT_NO_PUBLISH_CALL_ID) {
    report_->CollectUnpublishResult("", result, "", invoke_id);
  }
  if (result != 0) FailPublishSide(result, &SDKEventListener::OnUnpublishResult);
  return result;
}

// ---- Subscribe side ------------------------------------------------------

int SdkStreamOperations::Subscribe(const std::string& remote_call_id,
                                   const SdkSubscribeConfig& config) {
  // The id and the config are copied into the lambda, which may run long after the caller's
  // references have ended. The suffix sets this operation apart from the other two kinds on the
  // same call id.
  return subscribe_ops_->Run(remote_call_id, ".sub_w", config, [this, remote_call_id, config] {
    return SubscribeInternal(remote_call_id, config);
  });
}

int SdkStreamOperations::Resubscribe(const std::string& remote_call_id,
                                     const SdkSubscribeConfig& config) {
  return subscribe_ops_->Run(remote_call_id, ".resub_w", config, [this, remote_call_id, config] {
    return ResubscribeInternal(remote_call_id, config);
  });
}

int SdkStreamOperations::Unsubscribe(const std::string& remote_call_id) {
  SdkSubscribeConfig request;
  {
    rtc::MutexLock lock(&mutex_);
    // An unknown call id gets a default entry here. The config only describes the operation to the
    // queue, as UnsubscribeInternal takes just the call id.
    request = subscribe_configs_[remote_call_id];
  }
  return subscribe_ops_->Run(remote_call_id, ".unsub_w", request, [this, remote_call_id] {
    return UnsubscribeInternal(remote_call_id);
  });
}

int SdkStreamOperations::CanSubscribeCheck(const std::string& call_id, bool resubscribe) {
  if (owner_->state() != SDK_STATE_JOINED) {
    SDK_LOG(LS_ERROR) << "Subscribe---Wrong State.mState=" << owner_->state();
    return SDK_RESULT_WRONG_STATE_ERROR;
  }
  // Presence in the stream manager is what counts as subscribed: a first subscribe needs the
  // stream to be absent, a resubscribe needs it to be there.
  const bool exists = streams_->FindSubscribeStream(call_id) != nullptr;
  if (!resubscribe && exists) {
    SDK_LOG(LS_ERROR) << "Subscribe---Stream already exit. call_id=" << call_id;
    return SDK_RESULT_SUBSCRIBED_ALREADY;
  }
  if (resubscribe && !exists) {
    SDK_LOG(LS_ERROR) << "Resubscribe---FindMediaStream Fail. call_id=" << call_id;
    return SDK_RESULT_NO_SUBSCRIBE_STREAM;
  }
  return 0;
}

void SdkStreamOperations::AwaitSubscribeResult(const std::string& call_id,
                                               const std::string& invoke_id, SubscribeSide side,
                                               const SdkSubscribeConfig& request) {
  // Everything is captured by value because the handler outlives the operation that registered it.
  subscribe_ops_->Accepted(call_id, invoke_id, [this, call_id, invoke_id, side, request] {
    SDK_LOG(LS_ERROR) << "no subscribe-side result in time, call id released: " << call_id;
    // Takes the invoke id out of the context, so that a result arriving after the time-out no
    // longer leads to this call id.
    invoke_callid_context_->Remove(invoke_id);
    // As a failed subscribe or any unsubscribe result: the stream goes.
    if (side != SubscribeSide::kResubscribe) streams_->RemoveSubscribeStream(call_id);
    ReportSubscribeSide(side, SDK_RESULT_STREAM_RESULT_TIMED_OUT, call_id, request);
  });
}

void SdkStreamOperations::ReportSubscribeSide(SubscribeSide side, int result, const std::string& call_id,
                                              const SdkSubscribeConfig& request) {
  SDKEventListener* listener = events_;
  if (!listener) return;
  SdkSubscribeConfig applied;
  // An unsubscribe has no applied config to show, and skipping the lookup also avoids adding an
  // empty entry for its call id. The lock ends before the listener is called, so a listener may
  // call back into this class without a deadlock.
  if (side != SubscribeSide::kUnsubscribe) {
    rtc::MutexLock lock(&mutex_);
    applied = subscribe_configs_[call_id];
  }
  switch (side) {
    case SubscribeSide::kSubscribe:
      // The detailed form comes first and the plain form second; a listener that implements both
      // gets both for one result.
      listener->OnSubscribeResult2(result, call_id, request, applied);
      listener->OnSubscribeResult(result, call_id.c_str());
      break;
    case SubscribeSide::kResubscribe:
      listener->OnResubscribeResult2(result, call_id, request, applied);
      listener->OnResubscribeResult(result, call_id.c_str());
      break;
    case SubscribeSide::kUnsubscribe:
      listener->OnUnsubscribeResult(result, call_id.c_str());
      break;
  }
}

// Subscribes to one remote stream. The stream object is created here and registered before the
// request is sent, so the failure paths after that point have to remove it again.
int SdkStreamOperations::SubscribeInternal(const std::string& call_id,
                                           const SdkSubscribeConfig& request) {
  subscribe_started_.exchange(true);
  SDK_LOG(LS_INFO) << "Subscribe(" << call_id << ", " << SubscribeRequestText(request)
                   << ") Start";
  const std::string invoke_id = MakeInvokeId();
  report_->CollectSubscribeRequest(call_id, SubscribeTracks(request), true, invoke_id);
  int result = CanSubscribeCheck(call_id, false);
  if (result == 0) {
    auto stream = std::make_shared<SdkSubscribeStream>(StreamProvider(), call_id);
    auto config = std::make_unique<SubscribeConfig>();
    if (stream->ConvertSubscribeConfig(request, config.get()) != 0) {
      SDK_LOG(LS_ERROR) << "Subscribe---ConvertSubscribeConfig Fail. callid=" << call_id;
      result = SDK_RESULT_SUBSCRIBE_FAILED;
    } else {
      // Maps the invoke id to the remote call id, so it has to be there before a result can
      // arrive.
      invoke_callid_context_->Add(invoke_id, call_id);
      // The stream and the awaited result are in place before the request
      // goes out: the result may be handled before the provider returns.
      if (streams_->AddOrUpdateSubscribeStream(call_id, stream) != 0) {
        SDK_LOG(LS_ERROR) << "Subscribe---AddSubscribeStream Fail. callid=" << call_id;
        result = SDK_RESULT_SUBSCRIBE_FAILED;
      } else {
        AwaitSubscribeResult(call_id, invoke_id, SubscribeSide::kSubscribe, request);
        // The provider's own code is replaced by SDK_RESULT_SUBSCRIBE_FAILED, whereas Resubscribe
        // and Unsubscribe pass it on as it is.
        if (provider_->Subscribe(invoke_id, call_id, *config) != 0) {
          SDK_LOG(LS_ERROR) << "Subscribe---Subscribe Fail. callid=" << call_id;
          // If the stream stayed registered, the next try would be refused with
          // SDK_RESULT_SUBSCRIBED_ALREADY.
          streams_->RemoveSubscribeStream(call_id);
          result = SDK_RESULT_SUBSCRIBE_FAILED;
        } else {
          SDK_LOG(LS_INFO) << "Subscribe---invoke_id=" << invoke_id << ",callid=" << call_id
                           << ",ret=" << 0;
        }
      }
    }
  }
  if (result != 0) {
    if (result != SDK_RESULT_WRONG_STATE_ERROR)
      report_->CollectSubscribeResult(call_id, "", result, "", invoke_id);
    // Report first, then release: the next waiting operation on this call id may produce its own
    // events at once.
    ReportSubscribeSide(SubscribeSide::kSubscribe, result, call_id, request);
    RunWaitingSubscribeOperation(call_id);
  }
  return result;
}

int SdkStreamOperations::ResubscribeInternal(const std::string& call_id,
                                             const SdkSubscribeConfig& request) {
  SDK_LOG(LS_INFO) << "Resubscribe(" << call_id << ", " << SubscribeRequestText(request)
                   << ") Start";
  const std::string invoke_id = MakeInvokeId();
  report_->CollectSubscribeRequest(call_id, SubscribeTracks(request), false, invoke_id);
  int result = CanSubscribeCheck(call_id, true);
  if (result == 0) {
    std::shared_ptr<SdkSubscribeStream> stream = streams_->FindSubscribeStream(call_id);
    // The provider is addressed with the local call id, while the queue, the invoke id context and
    // the reports use the remote one. Without a local id there is nothing to change yet.
    const std::string local_call_id = stream ? stream->GetLocalCallID() : std::string();
    auto config = std::make_unique<SubscribeConfig>();
    if (local_call_id.empty()) {
      SDK_LOG(LS_INFO) << "Resubscribe---GetLocalCallID Fail.";
      result = SDK_RESULT_SUBSCRIBE_FAILED;
    } else if (stream->ConvertSubscribeConfig(request, config.get()) != 0) {
      SDK_LOG(LS_ERROR) << "Resubscribe---ConvertSubscribeConfig Fail.";
      result = SDK_RESULT_SUBSCRIBE_FAILED;
    } else {
      invoke_callid_context_->Add(invoke_id, call_id);
      AwaitSubscribeResult(call_id, invoke_id, SubscribeSide::kResubscribe, request);
      result = provider_->Resubscribe(invoke_id, local_call_id, *config);
      SDK_LOG(LS_INFO) << "Resubscribe---callid=" << call_id << ",ret=" << result;
    }
  }
  // The registered stream is kept on failure, because the subscription that was to be changed
  // still exists.
  if (result != 0) {
    if (result != SDK_RESULT_WRONG_STATE_ERROR)
      report_->CollectSubscribeResult(call_id, "", result, "", invoke_id);
    ReportSubscribeSide(SubscribeSide::kResubscribe, result, call_id, request);
    RunWaitingSubscribeOperation(call_id);
  }
  return result;
}

int SdkStreamOperations::UnsubscribeInternal(const std::string& call_id) {
  subscribe_started_.exchange(false);
  const std::string invoke_id = MakeInvokeId();
  report_->CollectUnsubscribeRequest(invoke_id);
  SDK_LOG(LS_INFO) << "Unsubscribe(" << call_id << ") Start";
  int result = 0;
  std::shared_ptr<SdkSubscribeStream> stream = streams_->FindSubscribeStream(call_id);
  // Covers both a missing stream and one without a local call id; they differ only in the log and
  // end with the same code.
  const std::string local_call_id = stream ? stream->GetLocalCallID() : std::string();
  if (!stream || local_call_id.empty()) {
    if (!stream) {
      SDK_LOG(LS_ERROR) << "Unsubscribe Fail. callid=" << call_id;
    } else {
      SDK_LOG(LS_INFO) << "Unsubscribe---GetLocalCallID Fail.";
    }
    result = SDK_RESULT_NO_SUBSCRIBE_STREAM;
    // Nothing was sent, so the record opened above is closed here with the refusal.
    report_->CollectUnsubscribeResult("", call_id, result, "", invoke_id);
  } else {
    invoke_callid_context_->Add(invoke_id, call_id);
    SDK_LOG(LS_INFO) << "Unsubscribe---invoke_id=" << invoke_id
                     << ",local_call_id=" << local_call_id;
    // The default config is a placeholder, since the report for an unsubscribe does not use the
    // request.
    AwaitSubscribeResult(call_id, invoke_id, SubscribeSide::kUnsubscribe, SdkSubscribeConfig());
    result = provider_->Unsubscribe(invoke_id, local_call_id);
    SDK_LOG(LS_INFO) << "Unsubscribe---callid=" << call_id << ",ret=" << result;
    // A refusal by the provider leaves the request open.
  }
  if (result != 0) {
    ReportSubscribeSide(SubscribeSide::kUnsubscribe, result, call_id, SdkSubscribeConfig());
    RunWaitingSubscribeOperation(call_id);
  }
  return result;
}

// ---- Single-stream rule and publish mode -----------------------------------

int SdkStreamOperations::OptimizationForSigleStream(const SdkPublishConfig& request,
                                                    SdkPublishConfig* out) {
  SDK_LOG(LS_INFO) << "OptimizationForSigleStream";
  *out = request;
  // With the option off the function returns -1, but out already holds the full request and can be
  // used as it is.
  const bool single_stream = owner_->single_stream_enabled();
  if (!single_stream) {
    SDK_LOG(LS_ERROR) << "OptimizationForSigleStream---enable_1v1_singlestream = "
                      << single_stream;
    return -1;
  }
  // The decision depends on the request and on the current publish mode. The small stream is the
  // only field this function ever changes.
  if (DropsSmallStreamForSingleStream(request, GetPublishMode())) {
    SDK_LOG(LS_INFO) << "OptimizationForSigleStream---Disable the small stream";
    out->camera_small = false;
  }
  return 0;
}

void SdkStreamOperations::UpdatePublishMode() {
  bool audio_only;
  {
    rtc::MutexLock lock(&mutex_);
    // Judged by the stored request as the application made it. The value is taken under the lock
    // and used after it, so mutex_ is not held while the network quality object is called.
    audio_only = IsAudioOnlyPublish(publish_config_);
  }
  SDK_LOG(LS_INFO) << "UpdatePublishMode: current audio only mode is: " << audio_only;
  if (network_quality_) network_quality_->set_audio_only_mode(audio_only);
}

// ---- Connection monitoring -------------------------------------------------

void SdkStreamOperations::RemoveReconectionNetworkMonitor(const std::string& call_id) {
  // Runs as a task posted by UnpublishInternal, so here the ICE state of the call id is dropped on
  // the looper.
  monitor_->ForgetIceState(call_id, " removed from ice state mointor when OnUnpublish ");
}
