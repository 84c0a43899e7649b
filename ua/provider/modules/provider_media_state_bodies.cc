// The provider bodies that read or switch the media of existing calls.
// SignalingThread.

#include "ua/provider/modules/pc_client_manager.h"
#include "ua/provider/modules/provider_impl.h"
#include "ua/provider/modules/provider_result_codes.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/mutex.h"

namespace {

constexpr char kAudioLabel[] = "quorix_audio";

// The labels GetCallIdBySsrc tries, in order.
const char* const kTrackLabels[] = {
    "quorix_audio",             "quorix_video_camera",
    "quorix_video_camera_large", "quorix_video_camera_small",
    "quorix_video_camera_super", "quorix_video_screen_share"};

}  // namespace

bool MediaProviderImpl::IsMediaEnabledBody(bool local,
                                           const std::string& call_id,
                                           const std::string& track_label) {
  RTC_LOG(LS_INFO) << (local ? "IsLocalMediaEnabled, pub_call_id:"
                             : "IsRemoteMediaEnabled, sub_call_id:")
                   << call_id << ", track_label:" << track_label;
  PCClient* client = pc_client_manager_->FindPCClient(call_id);
  if (!client) {
    RTC_LOG(LS_WARNING) << "it's not found pc client, call_id:" << call_id;
    return false;
  }
  return local ? client->IsLocalTrackEnabled(track_label)
               : client->IsRemoteTrackEnabled(track_label);
}

int MediaProviderImpl::SetMediaEnabledBody(bool local,
                                           const std::string& call_id,
                                           const std::string& track_label,
                                           int enable) {
  RTC_LOG(LS_INFO) << (local ? "SetLocalMediaEnabled, pub_call_id:"
                             : "SetRemoteMediaEnabled, sub_call_id:")
                   << call_id << ", track_label:" << track_label
                   << ", enable:" << (enable ? 1 : 0);
  PCClient* client = pc_client_manager_->FindPCClient(call_id);
  if (!client) {
    RTC_LOG(LS_WARNING) << "it's not found pc client, call_id:" << call_id;
    return kNoPCClient;
  }
  return local ? client->SetLocalTrackEnabled(track_label, enable != 0)
               : client->SetRemoteTrackEnabled(track_label, enable != 0);
}

uint32_t MediaProviderImpl::GetSsrcByStreamTrackTupleBody(
    const StreamTrackTuple& tuple) {
  RTC_DCHECK_RUN_ON(&signaling_checker_);
  RTC_LOG(LS_INFO) << "GetSsrcByStreamTrackTuple, tuple="
                   << StreamTrackTupleToString(tuple);
  PCClient* client = pc_client_manager_->FindPCClient(tuple.call_id);
  if (!client) {
    RTC_LOG(LS_WARNING) << "it's not found pc client by call_id, call_id:"
                        << tuple.call_id;
    return kNoPCClient;
  }
  if (tuple.track_label == kAudioLabel)
    last_local_sub_call_id_ = tuple.call_id;
  return client->GetSsrcByTrackLabel(tuple.stream_label, tuple.track_label);
}

int MediaProviderImpl::GetRemoteCallidAndSsrcBody(
    const StreamTrackTuple& tuple) {
  RTC_DCHECK_RUN_ON(&signaling_checker_);
  RTC_LOG(LS_INFO) << "GetSsrcByStreamTrackTuple, tuple="
                   << StreamTrackTupleToString(tuple);
  PCClient* client = pc_client_manager_->FindPCClient(last_local_sub_call_id_);
  if (!client) {
    RTC_LOG(LS_WARNING) << "it's not found pc client by call_id, call_id:"
                        << tuple.call_id;
    return kNoPCClient;
  }
  if (tuple.track_label != kAudioLabel)
    return 0;
  if (!tuple.call_id.empty())
    last_remote_audio_call_id_ = tuple.call_id;
  // Asked before the lock is taken: the answer comes from the peer
  // connection, and the media thread's look-ups must not wait for it.
  const uint32_t ssrc = client->GetSsrcByTrackLabel(tuple.stream_label, tuple.track_label);
  rtc::MutexLock lock(&audio_map_mutex_);
  last_remote_audio_ssrc_ = ssrc;
  remote_ssrc_map_[last_remote_audio_ssrc_] = last_remote_audio_call_id_;
  remote_call_map_[last_remote_audio_call_id_] = last_remote_audio_ssrc_;
  return 0;
}

int MediaProviderImpl::GetCallIdBySsrcBody(uint32_t ssrc,
                                           std::string* call_id) {
  std::vector<PCClient*> clients;
  pc_client_manager_->GetPCClients(&clients);
  for (PCClient* client : clients) {
    for (const char* label : kTrackLabels) {
      if (client->GetSsrcByTrackLabel(std::string(), label) == ssrc) {
        *call_id = client->call_id();
        return 0;
      }
    }
  }
  RTC_LOG(LS_ERROR) << "GetCallIdBySsrc not found.";
  return -1;
}

bool MediaProviderImpl::IsDownlinkSimulcastCameraBody(
    const std::string& sub_call_id) {
  RTC_LOG(LS_INFO) << "IsDownlinkSimulcastCamera, sub_call_id:" << sub_call_id;
  PCClient* client = pc_client_manager_->FindPCClient(sub_call_id);
  if (!client) {
    RTC_LOG(LS_WARNING) << "it's not found pc client, call_id:" << sub_call_id;
    return false;
  }
  return client->downlink_simulcast_camera();
}
