// Live streaming: the live pull's allocation and start, and its stop.
#include "ua/api/log_impl/log_serialize/log_uploader.h"
#include "ua/api/sdk_impl/kiv_sdk_interface_impl.h"
#include "ua/api/sdk_impl/modules/sdk_log.h"
#include "ua/provider/modules/provider_result_codes.h"
#include "webrtc/rtc_base/helpers.h"
#include "webrtc/rtc_base/timeutils.h"

namespace {

constexpr char kLiveInvokeType[] = "cdn_live";

}  // namespace

void KivSDKInterfaceImpl::RecordLiveInvokeContext(const std::string& invoke_id) {
  auto context = std::make_shared<InvokeContext>();
  context->created_ms = rtc::TimeMillis();
  context->text = kLiveInvokeType;
  invoke_contexts_.Add(invoke_id, context);
}

int KivSDKInterfaceImpl::StartLiveStreaming(const JoinRequestInfo& request) {
  const std::string invoke_id = rtc::CreateRandomString(16);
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
  const std::string invoke_id = rtc::CreateRandomString(16);
  RecordLiveInvokeContext(invoke_id);
  if (!media_provider_) return SDK_RESULT_WRONG_STATE_ERROR;
  const int result = media_provider_->StartLiveStreaming(invoke_id, pull_streams.front(), "live");
  if (result == 0) live_streaming_ = true;
  return result;
}

int KivSDKInterfaceImpl::StopLiveStreaming() {
  if (!live_streaming_.exchange(false)) return 0;
  const int result = media_provider_ ? media_provider_->StopLiveStreaming() : 0;
  LogUpLoader::Instance()->FinishSessionLog();
  return result;
}
