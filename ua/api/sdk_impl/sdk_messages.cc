// The SDK core's pass-through services: server message answers and uplink
// channel messages, media-extension messages out and in, the live pull's
// results, and two queries.

#include <vector>

#include "ua/api/sdk_impl/kiv_sdk_interface_impl.h"
#include "ua/api/sdk_impl/listener/sdk_event_listener.h"
#include "ua/api/sdk_impl/modules/sdk_log.h"
#include "ua/api/sdk_impl/sdkmediastream/sdk_stream_manager.h"
#include "ua/api/sdk_impl/sdk_statistics_services.h"
#include "webrtc/rtc_base/helpers.h"
#include "webrtc/rtc_base/timeutils.h"

namespace {

int NoProvider(const char* operation) {
  SDK_LOG(LS_ERROR) << operation << "---the SDK core has no media provider";
  return -1;
}

}  // namespace

int KivSDKInterfaceImpl::RespondMessageNotification(const std::string& transaction_id,
                                                    const std::string& content_type,
                                                    const std::string& content) {
  SDK_LOG(LS_INFO) << "RespondMessageNotification";
  if (!media_provider_) return NoProvider("RespondMessageNotification");
  media_provider_->MessageAck(transaction_id, content_type, content);
  return 0;
}

int KivSDKInterfaceImpl::UplinkChannelMessage(const std::string& content_type,
                                              const std::string& content) {
  SDK_LOG(LS_INFO) << "UplinkChannelMessage:content_type=" << content_type;
  if (!media_provider_) return NoProvider("UplinkChannelMessage");
  media_provider_->UplinkChannelMessage(rtc::CreateRandomString(16), content_type, content);
  return 0;
}

int KivSDKInterfaceImpl::SetIntOption(int value) {
  int_option_ = value;
  publish_devices_->camera()->SetIntOption(value);
  return 0;
}

std::vector<UserStatusInfo> KivSDKInterfaceImpl::GetStatusInfo() {
  SDK_LOG(LS_INFO) << "GetStatusInfo";
  return sdk_status_ ? sdk_status_->GetStatus() : std::vector<UserStatusInfo>();
}

int KivSDKInterfaceImpl::SendMediaExtensionMsg(const uint8_t* data, uint32_t length,
                                               int repeat_count) {
  if (!stream_operations_->media_extension_allowed()) {
    SDK_LOG(LS_ERROR) << "SendMediaExtensionMsg" << " did not published.";
    return -1;
  }
  // A null payload is refused with the empty ones: the ring would read from it.
  if (length == 0 || repeat_count <= 0 || !data) {
    SDK_LOG(LS_ERROR) << "SendMediaExtensionMsg" << " invalid params";
    return -2;
  }
  if (!media_provider_) return NoProvider("SendMediaExtensionMsg");
  return media_provider_->SendMediaExtensionMsg(data, length, repeat_count);
}

void KivSDKInterfaceImpl::OnMediaExtensionMsgReceived(const uint8_t* data, uint64_t length,
                                                      uint32_t ssrc) {
  std::vector<uint8_t> bytes;
  if (data) bytes.assign(data, data + length);
  Post("KivSDKInterfaceImpl::OnMediaExtensionMsgReceived", [this, bytes, ssrc] {
    std::string local_call_id;
    if (ssrc == 0 || !media_provider_ ||
        media_provider_->GetCallIdBySsrc(ssrc, &local_call_id) != 0 || local_call_id.empty())
      return;
    const std::string remote_call_id =
        stream_manager_ ? stream_manager_->GetRemoteCallIdByLocalCallId(local_call_id)
                        : std::string();
    if (SDKEventListener* listener = event_proxy()) {
      listener->OnMediaExtensionMsgReceived(remote_call_id, bytes.data(),
                                            static_cast<int64_t>(bytes.size()));
    }
  });
}

void KivSDKInterfaceImpl::OnAllocation(const std::string& call_id,
                                       const RelayAllocationInfo& allocation) {
  Post("KivSDKInterfaceImpl::OnAllocation", [this, call_id, allocation] {
    stats_report_->CollectAllocation(call_id, allocation);
  });
}

void KivSDKInterfaceImpl::OnLiveStreamingSignalingResult(int result,
                                                         const std::string& invoke_id) {
  Post("OnLiveStreamingSignalingResult", [this, result, invoke_id] {
    SDK_LOG(LS_INFO) << "OnLiveStreamingSignalingResult, result " << result << ", invoke id "
                     << invoke_id;
    int64_t cost_ms = 0;
    if (std::shared_ptr<InvokeContext> context = invoke_contexts_.Find(invoke_id)) {
      cost_ms = rtc::TimeMillis() - context->created_ms;
      SDK_LOG(LS_INFO) << "live streaming time cost " << cost_ms;
    }
    stats_report_->CollectLiveSubscribeResult(result, cost_ms);
    if (SDKEventListener* listener = event_proxy())
      listener->OnLiveStreamingSignalingResult(result);
  });
}

void KivSDKInterfaceImpl::OnLiveStreamingTrackAdded(const std::string& call_id,
                                                    const std::string& stream_label,
                                                    const std::string& track_label) {
  Post("OnLiveStreamingTrackAdded", [this, call_id, stream_label, track_label] {
    SDK_LOG(LS_INFO) << "OnLiveStreamingTrackAdded call_id" << call_id << ", stream_label "
                     << stream_label << ", track_label " << track_label;
    if (SDKEventListener* listener = event_proxy())
      listener->OnLiveStreamingTrackAdded(call_id, stream_label, track_label);
  });
}
