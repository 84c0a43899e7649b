// The publish and subscribe operations of the SDK core, the live streaming
// operations and the publish device preparation.
#include <memory>

#include "ua/api/sdk_impl/kiv_sdk_interface_impl.h"
#include "ua/api/sdk_impl/modules/Invoke_callid_context.h"
#include "ua/api/sdk_impl/modules/network_quality.h"
#include "ua/api/sdk_impl/modules/publish_device_rules.h"
#include "ua/api/sdk_impl/modules/sdk_result_codes.h"
#include "ua/api/sdk_impl/sdk_log.h"
#include "ua/api/sdk_impl/sdkmediastream/sdk_stream_manager.h"
#include "ua/api/log_impl/log_uploader.h"
#include "ua/api/sdk_impl/sdk_event_listener.h"
#include "webrtc/rtc_base/helpers.h"
#include "ua/provider/modules/provider_result_codes.h"
#include "webrtc/rtc_base/timeutils.h"

#define PUBLISH_LOG(sev) SDK_LOG_CLASS(sev, "Publish")

namespace {

constexpr const char* kPublishCallId = KivSDKInterfaceImpl::kDefaultPublishCallId;
constexpr size_t kInvokeIdLength = 16;
constexpr char kLiveInvokeType[] = "cdn_live";

// An accepted publish-side or subscribe-side operation whose result never came.

std::string PublishRequestText(const SdkPublishConfig& config) {
  std::string text = "[";
  text += config.audio ? "A" : "-";
  text += config.camera_large ? "L" : "-";
  text += config.camera_small ? "M" : "-";
  text += config.screen_share ? "S" : "-";
  text += config.camera_super ? "Super" : "-";
  return text + "]";
}

std::string SubscribeRequestText(const SdkSubscribeConfig& config) {
  std::string text = "[";
  text += config.audio_label.empty() ? "-" : "A";
  text += config.camera_large_label.empty() ? "-" : "L";
  text += config.camera_small_label.empty() ? "-" : "M";
  text += config.screen_share_label.empty() ? "-" : "S";
  text += config.camera_super_label.empty() ? "-" : "Super";
  return text + "]";
}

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

}  // namespace

// ---- Stream members ------------------------------------------------------

void KivSDKInterfaceImpl::CreateStreamMembers() {
  stream_manager_ = std::make_shared<SdkStreamManager>();
  stream_manager_->AddPublishStream(std::make_shared<SdkPublishStream>(StreamProvider()));
  publish_devices_ = std::make_unique<SdkPublishDevices>(
      stream_manager_.get(), [this] { return state() == SDK_STATE_DESTROYED; });
  publish_ops_ = std::make_unique<StreamOperationQueue<SdkPublishConfig>>(looper_handle());
  subscribe_ops_ = std::make_unique<StreamOperationQueue<SdkSubscribeConfig>>(looper_handle());
}

void KivSDKInterfaceImpl::ReleaseStreamMembers() {
  publish_ops_.reset();
  subscribe_ops_.reset();
  publish_devices_.reset();
  stream_manager_.reset();
}

void KivSDKInterfaceImpl::ClearStreamOperations() {
  if (publish_ops_) publish_ops_->Clear();
  if (subscribe_ops_) subscribe_ops_->Clear();
}

void KivSDKInterfaceImpl::ResetStreamsOnLeave(bool keep_publish) {
  ClearStreamOperations();
  published_ = false;
  if (!stream_manager_) return;
  if (!keep_publish) stream_manager_->GetPublishStream()->PublishResetExceptSink();
  stream_manager_->RemoveSubscribeStream();
}

std::string KivSDKInterfaceImpl::PublishStreamLocalCallId() {
  return stream_manager_ ? stream_manager_->GetPublishStream()->GetLocalCallID() : std::string();
}

void KivSDKInterfaceImpl::RunWaitingPublishOperation(const std::string& call_id,
                                                     const std::string& invoke_id) {
  if (publish_ops_) publish_ops_->RunWaiting(call_id, invoke_id);
}

void KivSDKInterfaceImpl::RunWaitingSubscribeOperation(const std::string& call_id,
                                                       const std::string& invoke_id) {
  if (subscribe_ops_) subscribe_ops_->RunWaiting(call_id, invoke_id);
}

// ---- Publish side --------------------------------------------------------

SdkPublishConfig KivSDKInterfaceImpl::PreparePublishRequest(const SdkPublishConfig& config) {
  {
    rtc::MutexLock lock(&api_mutex_);
    publish_config_ = config;
  }
  UpdatePublishMode();
  SdkPublishConfig request;
  OptimizationForSigleStream(config, &request);
  return request;
}

void KivSDKInterfaceImpl::PrepareDevices(const SdkPublishConfig& request) {
  // The preparation may switch tracks off in its copy; the request stays as asked.
  SdkPublishConfig device_copy = request;
  publish_devices_->CheckDeviceOpened(&device_copy);
}

int KivSDKInterfaceImpl::Publish(const SdkPublishConfig& config) {
  const SdkPublishConfig request = PreparePublishRequest(config);
  if (channel_profile_ == 1 && client_role_ == 1) {
    PUBLISH_LOG(LS_INFO) << "puslish failed. channel_profile_=" << channel_profile_
                         << ",client_role_" << client_role_;
    if (SDKEventListener* listener = event_proxy()) {
      listener->OnPublishResult(SDK_RESULT_PUBLISH_REFUSED_FOR_ROLE, kPublishCallId);
    }
    return 0;
  }
  PrepareDevices(request);
  return publish_ops_->Run(kPublishCallId, ".pub_w", request,
                           [this, request] { return PublishInternal(request); });
}

int KivSDKInterfaceImpl::Republish(const SdkPublishConfig& config) {
  const SdkPublishConfig request = PreparePublishRequest(config);
  PrepareDevices(request);
  return publish_ops_->Run(kPublishCallId, ".repub_w", request,
                           [this, request] { return RepublishInternal(request); });
}

int KivSDKInterfaceImpl::Unpublish() {
  published_ = false;
  media_extension_allowed_ = false;
  PrepareDevices(SdkPublishConfig());
  SdkPublishConfig request;
  {
    rtc::MutexLock lock(&api_mutex_);
    request = pub_configs_[kPublishCallId];
  }
  return publish_ops_->Run(kPublishCallId, ".unpub_w", request,
                           [this] { return UnpublishInternal(); });
}

int KivSDKInterfaceImpl::CanPublishCheck(const SdkPublishConfig& request, bool republish) {
  if (state() != SDK_STATE_JOINED) {
    PUBLISH_LOG(LS_ERROR) << "CanPublishCheck Wrong State: " << state();
    return SDK_RESULT_WRONG_STATE_ERROR;
  }
  if (request.camera_super && !audio_conf_flag_b_) {
    PUBLISH_LOG(LS_ERROR) << " no permissions for publish super stream.";
    return SDK_RESULT_INVALID_PARAMETER;
  }
  if (IsWaitingResult()) {
    PUBLISH_LOG(LS_ERROR) << "PublishProcessing ";
    return SDK_RESULT_PUBLISH_RESULT_AWAITED;
  }
  std::shared_ptr<SdkPublishStream> stream = stream_manager_->GetPublishStream();
  if (!stream) {
    PUBLISH_LOG(LS_ERROR) << "GetPublishStream Fail";
    return SDK_RESULT_NO_PUBLISH_STREAM;
  }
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

void KivSDKInterfaceImpl::AwaitPublishResult(const std::string& invoke_id,
                                             PublishReport report) {
  SetWaitingResult(true);
  publish_ops_->Accepted(kPublishCallId, invoke_id, [this, report] {
    SDK_LOG(LS_ERROR) << "no publish-side result in time, call id released";
    SetWaitingResult(false);
    if (SDKEventListener* listener = event_proxy()) {
      (listener->*report)(SDK_RESULT_STREAM_RESULT_TIMED_OUT, kPublishCallId);
    }
  });
}

void KivSDKInterfaceImpl::FailPublishSide(int result, PublishReport report) {
  if (SDKEventListener* listener = event_proxy()) (listener->*report)(result, kPublishCallId);
  RunWaitingPublishOperation(kPublishCallId);
}

int KivSDKInterfaceImpl::PublishInternal(const SdkPublishConfig& request) {
  publish_started_.exchange(true);
  PUBLISH_LOG(LS_INFO) << "Publish(" << PublishRequestText(request) << ") Start";
  const std::string invoke_id = MakeInvokeId();
  int result = CanPublishCheck(request, false);
  auto config = std::make_unique<PublishConfig>();
  if (result == 0) {
    result = stream_manager_->GetPublishStream()->ConvertPublishConfig(request, config.get());
    if (result != 0) SDK_LOG(LS_ERROR) << "ConvertPublishConfig Fail.";
  }
  if (result == 0) {
    AwaitPublishResult(invoke_id, &SDKEventListener::OnPublishResult);
    result = media_provider_->Publish(invoke_id, *config, TrackTypeMap());
    if (result != 0) SetWaitingResult(false);
    SDK_LOG(LS_INFO) << "Publish.ret=" << result << ",invoke_id=" << invoke_id;
  }
  if (result != 0) FailPublishSide(result, &SDKEventListener::OnPublishResult);
  return result;
}

int KivSDKInterfaceImpl::RepublishInternal(const SdkPublishConfig& request) {
  SDK_LOG(LS_INFO) << "Republish(" << PublishRequestText(request) << ") Start";
  const std::string invoke_id = MakeInvokeId();
  int result = CanPublishCheck(request, true);
  auto config = std::make_unique<PublishConfig>();
  if (result == 0) {
    result = stream_manager_->GetPublishStream()->ConvertPublishConfig(request, config.get());
    if (result != 0) SDK_LOG(LS_ERROR) << "ConvertPublishConfig Fail. ret=" << result;
  }
  if (result == 0) {
    AwaitPublishResult(invoke_id, &SDKEventListener::OnRepublishResult);
    result = media_provider_->Republish(invoke_id, *config);
    if (result != 0) SetWaitingResult(false);
    SDK_LOG(LS_INFO) << "Republish, ret=" << result;
  }
  if (result != 0) FailPublishSide(result, &SDKEventListener::OnRepublishResult);
  return result;
}

int KivSDKInterfaceImpl::UnpublishInternal() {
  publish_started_.exchange(false);
  SDK_LOG(LS_INFO) << "Unpublish Start";
  const std::string invoke_id = MakeInvokeId();
  int result = 0;
  std::shared_ptr<SdkPublishStream> stream = stream_manager_->GetPublishStream();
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
      Post("KivSDKInterfaceImpl::RemoveReconectionNetworkMonitor",
           [this, local_call_id] { RemoveReconectionNetworkMonitor(local_call_id); });
      AwaitPublishResult(invoke_id, &SDKEventListener::OnUnpublishResult);
      result = media_provider_->Unpublish(invoke_id);
      SDK_LOG(LS_INFO) << "Unpublish. ret=" << result << ",invoke_id=" << invoke_id;
      if (result != 0) SetWaitingResult(false);
    }
  }
  if (result != 0) FailPublishSide(result, &SDKEventListener::OnUnpublishResult);
  return result;
}

// ---- Subscribe side ------------------------------------------------------

int KivSDKInterfaceImpl::Subscribe(const std::string& remote_call_id,
                                   const SdkSubscribeConfig& config) {
  return subscribe_ops_->Run(remote_call_id, ".sub_w", config, [this, remote_call_id, config] {
    return SubscribeInternal(remote_call_id, config);
  });
}

int KivSDKInterfaceImpl::Resubscribe(const std::string& remote_call_id,
                                     const SdkSubscribeConfig& config) {
  return subscribe_ops_->Run(remote_call_id, ".resub_w", config, [this, remote_call_id, config] {
    return ResubscribeInternal(remote_call_id, config);
  });
}

int KivSDKInterfaceImpl::Unsubscribe(const std::string& remote_call_id) {
  SdkSubscribeConfig request;
  {
    rtc::MutexLock lock(&api_mutex_);
    request = subscribe_configs_[remote_call_id];
  }
  return subscribe_ops_->Run(remote_call_id, ".unsub_w", request, [this, remote_call_id] {
    return UnsubscribeInternal(remote_call_id);
  });
}

int KivSDKInterfaceImpl::CanSubscribeCheck(const std::string& call_id, bool resubscribe) {
  if (state() != SDK_STATE_JOINED) {
    SDK_LOG(LS_ERROR) << "Subscribe---Wrong State.mState=" << state();
    return SDK_RESULT_WRONG_STATE_ERROR;
  }
  const bool exists = stream_manager_->FindSubscribeStream(call_id) != nullptr;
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

void KivSDKInterfaceImpl::AwaitSubscribeResult(const std::string& call_id,
                                               const std::string& invoke_id, SubscribeSide side,
                                               const SdkSubscribeConfig& request) {
  subscribe_ops_->Accepted(call_id, invoke_id, [this, call_id, invoke_id, side, request] {
    SDK_LOG(LS_ERROR) << "no subscribe-side result in time, call id released: " << call_id;
    invoke_callid_context_->Remove(invoke_id);
    // As a failed subscribe or any unsubscribe result: the stream goes.
    if (side != SubscribeSide::kResubscribe) stream_manager_->RemoveSubscribeStream(call_id);
    ReportSubscribeSide(side, SDK_RESULT_STREAM_RESULT_TIMED_OUT, call_id, request);
  });
}

void KivSDKInterfaceImpl::ReportSubscribeSide(SubscribeSide side, int result, const std::string& call_id,
                                              const SdkSubscribeConfig& request) {
  SDKEventListener* listener = event_proxy();
  if (!listener) return;
  SdkSubscribeConfig applied;
  if (side != SubscribeSide::kUnsubscribe) {
    rtc::MutexLock lock(&api_mutex_);
    applied = subscribe_configs_[call_id];
  }
  switch (side) {
    case SubscribeSide::kSubscribe:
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

int KivSDKInterfaceImpl::SubscribeInternal(const std::string& call_id,
                                           const SdkSubscribeConfig& request) {
  subscribe_started_.exchange(true);
  SDK_LOG(LS_INFO) << "Subscribe(" << call_id << ", " << SubscribeRequestText(request)
                   << ") Start";
  const std::string invoke_id = MakeInvokeId();
  int result = CanSubscribeCheck(call_id, false);
  if (result == 0) {
    auto stream = std::make_shared<SdkSubscribeStream>(StreamProvider(), call_id);
    auto config = std::make_unique<SubscribeConfig>();
    if (stream->ConvertSubscribeConfig(request, config.get()) != 0) {
      SDK_LOG(LS_ERROR) << "Subscribe---ConvertSubscribeConfig Fail. callid=" << call_id;
      result = SDK_RESULT_SUBSCRIBE_FAILED;
    } else {
      invoke_callid_context_->Add(invoke_id, call_id);
      // The stream and the awaited result are in place before the request
      // goes out: the result may be handled before the provider returns.
      if (stream_manager_->AddOrUpdateSubscribeStream(call_id, stream) != 0) {
        SDK_LOG(LS_ERROR) << "Subscribe---AddSubscribeStream Fail. callid=" << call_id;
        result = SDK_RESULT_SUBSCRIBE_FAILED;
      } else {
        AwaitSubscribeResult(call_id, invoke_id, SubscribeSide::kSubscribe, request);
        if (media_provider_->Subscribe(invoke_id, call_id, *config) != 0) {
          SDK_LOG(LS_ERROR) << "Subscribe---Subscribe Fail. callid=" << call_id;
          stream_manager_->RemoveSubscribeStream(call_id);
          result = SDK_RESULT_SUBSCRIBE_FAILED;
        } else {
          SDK_LOG(LS_INFO) << "Subscribe---invoke_id=" << invoke_id << ",callid=" << call_id
                           << ",ret=" << 0;
        }
      }
    }
  }
  if (result != 0) {
    ReportSubscribeSide(SubscribeSide::kSubscribe, result, call_id, request);
    RunWaitingSubscribeOperation(call_id);
  }
  return result;
}

int KivSDKInterfaceImpl::ResubscribeInternal(const std::string& call_id,
                                             const SdkSubscribeConfig& request) {
  SDK_LOG(LS_INFO) << "Resubscribe(" << call_id << ", " << SubscribeRequestText(request)
                   << ") Start";
  const std::string invoke_id = MakeInvokeId();
  int result = CanSubscribeCheck(call_id, true);
  if (result == 0) {
    std::shared_ptr<SdkSubscribeStream> stream = stream_manager_->FindSubscribeStream(call_id);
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
      result = media_provider_->Resubscribe(invoke_id, local_call_id, *config);
      SDK_LOG(LS_INFO) << "Resubscribe---callid=" << call_id << ",ret=" << result;
    }
  }
  if (result != 0) {
    ReportSubscribeSide(SubscribeSide::kResubscribe, result, call_id, request);
    RunWaitingSubscribeOperation(call_id);
  }
  return result;
}

int KivSDKInterfaceImpl::UnsubscribeInternal(const std::string& call_id) {
  subscribe_started_.exchange(false);
  const std::string invoke_id = MakeInvokeId();
  SDK_LOG(LS_INFO) << "Unsubscribe(" << call_id << ") Start";
  int result = 0;
  std::shared_ptr<SdkSubscribeStream> stream = stream_manager_->FindSubscribeStream(call_id);
  const std::string local_call_id = stream ? stream->GetLocalCallID() : std::string();
  if (!stream) {
    SDK_LOG(LS_ERROR) << "Unsubscribe Fail. callid=" << call_id;
    result = SDK_RESULT_NO_SUBSCRIBE_STREAM;
  } else if (local_call_id.empty()) {
    SDK_LOG(LS_INFO) << "Unsubscribe---GetLocalCallID Fail.";
    result = SDK_RESULT_NO_SUBSCRIBE_STREAM;
  } else {
    invoke_callid_context_->Add(invoke_id, call_id);
    SDK_LOG(LS_INFO) << "Unsubscribe---invoke_id=" << invoke_id
                     << ",local_call_id=" << local_call_id;
    AwaitSubscribeResult(call_id, invoke_id, SubscribeSide::kUnsubscribe, SdkSubscribeConfig());
    result = media_provider_->Unsubscribe(invoke_id, local_call_id);
    SDK_LOG(LS_INFO) << "Unsubscribe---callid=" << call_id << ",ret=" << result;
  }
  if (result != 0) {
    ReportSubscribeSide(SubscribeSide::kUnsubscribe, result, call_id, SdkSubscribeConfig());
    RunWaitingSubscribeOperation(call_id);
  }
  return result;
}

// ---- Live streaming ------------------------------------------------------

void KivSDKInterfaceImpl::RecordLiveInvokeContext(const std::string& invoke_id) {
  auto context = std::make_shared<InvokeContext>();
  context->created_ms = rtc::TimeMillis();
  context->text = kLiveInvokeType;
  invoke_contexts_.Add(invoke_id, context);
}

int KivSDKInterfaceImpl::StartLiveStreaming(const JoinRequestInfo& request) {
  const std::string invoke_id = MakeInvokeId();
  RecordLiveInvokeContext(invoke_id);
  GslbInternal(invoke_id, request);
  return 0;
}

int KivSDKInterfaceImpl::StartLiveStreamingInternal(const std::vector<std::string>& pull_streams) {
  if (live_streaming_) {
    SDK_LOG(LS_ERROR) << "sdk already live streaming";
    return SDK_RESULT_WRONG_STATE_ERROR;
  }
  if (pull_streams.empty()) {
    SDK_LOG(LS_INFO) << "pull_streams is empty";
    return kLiveNoStream;
  }
  const std::string invoke_id = MakeInvokeId();
  RecordLiveInvokeContext(invoke_id);
  if (!media_provider_) return SDK_RESULT_WRONG_STATE_ERROR;
  const int result = media_provider_->StartLiveStreaming(invoke_id, pull_streams.front(), "live");
  if (result == 0) live_streaming_ = true;
  return result;
}

int KivSDKInterfaceImpl::StopLiveStreaming() {
  if (!live_streaming_.exchange(false)) return 0;
  const int result = media_provider_ ? media_provider_->StopLiveStreaming() : 0;
  LogUpLoader::Instance()->CloseSessionLog();
  return result;
}

// ---- Single-stream rule and publish mode -----------------------------------

int KivSDKInterfaceImpl::OptimizationForSigleStream(const SdkPublishConfig& request,
                                                    SdkPublishConfig* out) {
  SDK_LOG(LS_INFO) << "OptimizationForSigleStream";
  *out = request;
  const bool single_stream = quality_switches().enable_1v1_singlestream;
  if (!single_stream) {
    SDK_LOG(LS_ERROR) << "OptimizationForSigleStream---enable_1v1_singlestream = "
                      << single_stream;
    return -1;
  }
  if (DropsSmallStreamForSingleStream(request, GetPublishMode())) {
    SDK_LOG(LS_INFO) << "OptimizationForSigleStream---Disable the small stream";
    out->camera_small = false;
  }
  return 0;
}

void KivSDKInterfaceImpl::UpdatePublishMode() {
  bool audio_only;
  {
    rtc::MutexLock lock(&api_mutex_);
    audio_only = IsAudioOnlyPublish(publish_config_);
  }
  SDK_LOG(LS_INFO) << "UpdatePublishMode: current audio only mode is: " << audio_only;
  if (network_quality_) network_quality_->set_audio_only_mode(audio_only);
}

// ---- Provider and monitoring ---------------------------------------------

MediaProviderImpl* KivSDKInterfaceImpl::StreamProvider() const {
  return media_provider_ ? media_provider_->StreamProvider() : nullptr;
}

void KivSDKInterfaceImpl::RemoveReconectionNetworkMonitor(const std::string& call_id) {
  ForgetIceState(call_id, " removed from ice state mointor when OnUnpublish ");
}
