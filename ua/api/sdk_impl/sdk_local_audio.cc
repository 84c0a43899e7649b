// The local audio switch: the global mute at once, then the publication's
// audio track through the provider.
#include "ua/api/sdk_impl/kiv_sdk_interface_impl.h"
#include "ua/api/sdk_impl/modules/sdk_result_codes.h"
#include "ua/api/sdk_impl/modules/sdk_log.h"
#include "ua/api/sdk_impl/sdk_statistics_services.h"
#include "ua/api/sdk_impl/sdk_stream_operations.h"
#include "ua/api/sdk_impl/sdkmediastream/sdk_publish_stream.h"
#include "ua/api/sdk_impl/sdkmediastream/sdk_stream_manager.h"
#include "webrtc/api/kiv_global_config.h"

namespace {

// Mute modes 0 and 1 are stored as 1, 2 as itself, any other as 0.
int StoredMuteMode(int mode) {
  if (mode == 0 || mode == 1) return 1;
  return mode == 2 ? 2 : 0;
}

}  // namespace

int KivSDKInterfaceImpl::EnableLocalAudio(bool enable, int mute_mode) {
  SDK_LOG(LS_INFO) << "EnableLocalAudio---enable=" << enable << ",mode = " << mute_mode;
  if (state() == SDK_STATE_DESTROYED) return SDK_RESULT_WRONG_STATE_ERROR;
  webrtc::KivGlobalConfig::SetLocalAudioMuted(!enable);
  std::shared_ptr<SdkPublishStream> stream =
      stream_manager_ ? stream_manager_->GetPublishStream() : nullptr;
  if (!stream) {
    SDK_LOG(LS_ERROR) << "EnableLocalAudio---FindPubscribeStream fails";
    return SDK_RESULT_NO_PUBLISH_STREAM;
  }
  const std::string label = stream->GetAudioTrackLabel();
  if (label.empty()) {
    SDK_LOG(LS_ERROR) << "EnableLocalAudio---GetAudioTrackLabel Fail";
    return SDK_RESULT_NO_TRACK_LABEL;
  }
  const std::string call_id = stream->GetLocalCallID();
  if (call_id.empty()) {
    SDK_LOG(LS_ERROR) << "EnableLocalAudio---GetLocalCallID Fail";
    return SDK_RESULT_NO_PUBLISH_CALL_ID;
  }
  if (stream_operations_->IsWaitingResult()) {
    SDK_LOG(LS_ERROR) << "EnableLocalAudio---IsWaitingResult=1, enable=" << enable;
    return SDK_RESULT_PUBLISH_RESULT_AWAITED;
  }
  local_audio_enabled_ = enable;
  webrtc::KivGlobalConfig::SetMuteLocalAudioMode(StoredMuteMode(mute_mode));
  const int result = media_provider_ ? media_provider_->SetLocalMediaEnabled(call_id, label, enable)
                                     : SDK_RESULT_WRONG_STATE_ERROR;
  stats_report_->CollectMediaEnable(call_id, "", "audio", 0, enable);
  SDK_LOG(LS_INFO) << "EnableLocalAudio,enable=" << enable << ", ret=" << result;
  return 0;
}
