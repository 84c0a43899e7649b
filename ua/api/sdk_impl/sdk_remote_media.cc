// Remote media enable (one track of a subscription on or off), the transport
// and stream state queries, and the system information of the remote
// configuration request.
#include <json/json.h>

#include <memory>

#include "ua/api/sdk_impl/kiv_sdk_interface_impl.h"
#include "ua/api/sdk_impl/modules/sdk_result_codes.h"
#include "ua/api/sdk_impl/provider_event_listener_impl.h"
#include "ua/api/sdk_impl/sdk_event_proxy.h"
#include "ua/api/sdk_impl/modules/sdk_log.h"
#include "ua/api/sdk_impl/sdkmediastream/sdk_stream_manager.h"

namespace {

// Down quality of a remote user whose connection is down.
constexpr int32_t kStreamDisconnected = 5;

}  // namespace

int KivSDKInterfaceImpl::EnableRemoteVideo(const std::string& remote_call_id, int track_type,
                                           bool enable) {
  // Passing false for audio makes track_type choose the label.
  return EnableRemoteMedia("EnableRemoteVideo", remote_call_id, false, track_type, enable);
}

int KivSDKInterfaceImpl::EnableRemoteAudio(const std::string& remote_call_id, bool enable) {
  // The track type 0 is not read for audio, whose label comes from the stream alone.
  return EnableRemoteMedia("EnableRemoteAudio", remote_call_id, true, 0, enable);
}

int KivSDKInterfaceImpl::EnableRemoteMedia(const char* operation,
                                           const std::string& remote_call_id, bool audio,
                                           int video_track_type, bool enable) {
  SDK_LOG(LS_INFO) << operation << "---sub_call_id=" << remote_call_id << ",enable=" << enable;
  // Both pointers are used below, so either one missing counts as a wrong state, just as a
  // destroyed SDK does.
  if (state() == SDK_STATE_DESTROYED || !media_provider_ || !stream_manager_) {
    return SDK_RESULT_WRONG_STATE_ERROR;
  }
  std::shared_ptr<SdkSubscribeStream> stream = stream_manager_->FindSubscribeStream(remote_call_id);
  if (!stream) {
    SDK_LOG(LS_ERROR) << operation << "---FindMediaStream fails, sub_call_id=" << remote_call_id;
    return SDK_RESULT_NO_SUBSCRIBE_STREAM;
  }
  // Track types 0 to 3 name the video tracks; any other type has no label.
  std::string label;
  if (audio) {
    label = stream->GetAudioTrackLabel();
  } else if (video_track_type >= 0 && video_track_type <= 3) {
    label = stream->GetVideoTrackLabel(static_cast<uint32_t>(video_track_type));
  }
  // One check serves a type outside 0 to 3, such as 4 or -1, and a track the subscription has no
  // label for. It comes before the call id check, so a missing label is the error reported when
  // both are missing.
  if (label.empty()) {
    SDK_LOG(LS_ERROR) << operation
                      << (audio ? "---GetAudioTrackLabel Fail" : "---GetVideoTrackLabel Fail");
    return SDK_RESULT_NO_TRACK_LABEL;
  }
  // The provider is addressed by the subscription's own call id, not by remote_call_id. It is
  // empty until the subscribe result has arrived.
  const std::string local_call_id = stream->GetLocalCallID();
  if (local_call_id.empty()) {
    SDK_LOG(LS_ERROR) << operation << "---GetLocalCallID Fail";
    return SDK_RESULT_NO_SUBSCRIBE_CALL_ID;
  }
  // The provider's code goes back to the caller unchanged.
  const int result = media_provider_->SetRemoteMediaEnabled(local_call_id, label, enable);
  SDK_LOG(LS_INFO) << operation << "---sub_call_id=" << remote_call_id << ",enable=" << enable
                   << ",ret=" << result;
  return result;
}

int KivSDKInterfaceImpl::GetTransportStatus(const std::string& call_id, int transport_type) {
  SDK_LOG(LS_INFO) << "GetTransportStatus---call_id=" << call_id
                   << ", transprotType=" << transport_type;
  return provider_event_listener_->GetTransportStatus(call_id, transport_type);
}

int KivSDKInterfaceImpl::GetStreamState(const std::string& id, int type) {
  // Held to the end, because the iterator points into the shared map.
  rtc::MutexLock lock(&stream_states_mutex_);
  auto it = stream_states_.find(id);
  // For a known id the type plays no part: 6 when disconnected, otherwise 0.
  if (it != stream_states_.end()) return it->second.downQuality == kStreamDisconnected ? 6 : 0;
  // An unknown id is answered from the type alone: 1 gives 2 and 4 gives 5, while 0, 5 or -1 give
  // 1.
  return type >= 1 && type <= 4 ? type + 1 : 1;
}

std::string KivSDKInterfaceImpl::GetSystemInfoForConf() {
  const std::string info = proxy->OnCollectPlatformProfile();
  const std::string group_id = GetExtraValue("user_specified_groupid");
  if (group_id.empty()) return info;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string errors;
  // Text that does not parse, or parses to something other than an object, is returned as
  // collected. The object check must precede the keyed write below, which jsoncpp allows only on
  // an object or null value.
  if (!reader->parse(info.data(), info.data() + info.size(), &root, &errors) ||
      !root.isObject()) {
    return info;
  }
  // Replaces a member of that name if the profile already has one.
  root["user_specified_groupid"] = group_id;
  return Json::FastWriter().write(root);
}
