// The facade's operations that one component carries whole.
#include "ua/api/sdk_impl/kiv_sdk_interface_impl.h"

#include "ua/api/sdk_impl/modules/sdk_impl_audio.h"
#include "ua/api/sdk_impl/modules/sdk_impl_audio_device.h"
#include "ua/api/sdk_impl/modules/sdk_log.h"
#include "ua/provider/modules/audio_device_ctl.h"
#include "ua/provider/modules/audio_device_ctl_access.h"

namespace {

constexpr int kInnerRenderTap = 257;

}  // namespace

// ---- Join and leave ----

int KivSDKInterfaceImpl::JoinRoom(const std::string& display_name) {
  return join_leave_->JoinRoom(display_name);
}

int KivSDKInterfaceImpl::JoinRoom(const JoinRequestInfo& request,
                                  const std::string& display_name) {
  return join_leave_->JoinRoom(request, display_name);
}

int KivSDKInterfaceImpl::LeaveChannel() { return join_leave_->LeaveChannel(); }

int KivSDKInterfaceImpl::LeaveChannel(int64_t timeout_ms) {
  return join_leave_->LeaveChannel(timeout_ms);
}

void KivSDKInterfaceImpl::OnJoinChannelResult(const std::string& invoke_id, int result,
                                              const std::string& transaction_id) {
  join_leave_->OnJoinChannelResult(invoke_id, result, transaction_id);
}

void KivSDKInterfaceImpl::OnLeaveChannelResult(const std::string& invoke_id, int result,
                                               const std::string& transaction_id) {
  join_leave_->OnLeaveChannelResult(invoke_id, result, transaction_id);
}

// ---- Channel profile and role ----

int KivSDKInterfaceImpl::SetChannelProfile(int profile) {
  return role_->SetChannelProfile(profile);
}

int KivSDKInterfaceImpl::SetClientRole(int role) { return role_->SetClientRole(role); }

int KivSDKInterfaceImpl::GetClientRole() { return role_->GetClientRole(); }

void KivSDKInterfaceImpl::onUpdateRoleResult(const std::string& invoke_id, int result) {
  role_->onUpdateRoleResult(invoke_id, result);
}

// ---- Audio data taps ----

AudioDataObserver* KivSDKInterfaceImpl::audio_data_observer(int type) {
  return audio_taps_->audio_data_observer(type);
}

int KivSDKInterfaceImpl::SetAudioConfig(int type, const AudioDataConfig& config) {
  return audio_taps_->SetAudioConfig(type, config);
}

// The inner render tap sits on the device buffer only while an observer
// is registered: attached before, detached after.
int KivSDKInterfaceImpl::RegistAudioObserver(int type, AudioObserver* observer) {
  if (type == kInnerRenderTap) {
    if (AudioDeviceCtl* device = GetAudioDeviceCtl())
      device->RegistDataOberver(type, audio_taps_->audio_data_observer(type), false);
  }
  const int result = audio_taps_->RegistAudioObserver(type, observer);
  SDK_LOG(LS_INFO) << "RegistAudioObserver---ret=" << result;
  return result;
}

int KivSDKInterfaceImpl::UnRegistAudioObserver(int type) {
  const int result = audio_taps_->UnRegistAudioObserver(type);
  if (type == kInnerRenderTap) {
    if (AudioDeviceCtl* device = GetAudioDeviceCtl()) device->UnRegistDataOberver(type);
  }
  SDK_LOG(LS_INFO) << "UnRegistAudioObserver---ret=" << result;
  return result;
}

int KivSDKInterfaceImpl::SetVolumeCallbackIntervalMs(int interval_ms, int smooth,
                                                     int report_vad) {
  return audio_taps_->SetVolumeCallbackIntervalMs(interval_ms, smooth, report_vad);
}

// ---- Audio settings and effects ----

int KivSDKInterfaceImpl::EnableaAudioDTX(bool enable) {
  return audio_settings_->EnableaAudioDTX(enable);
}

int KivSDKInterfaceImpl::EnableIntelligentDenoise(bool enable) {
  return audio_settings_->EnableIntelligentDenoise(enable);
}

int KivSDKInterfaceImpl::EnableEarBack(bool enable) {
  return audio_settings_->EnableEarBack(enable);
}

int KivSDKInterfaceImpl::SetEarBackVolume(int volume) {
  return audio_settings_->SetEarBackVolume(volume);
}

MediaDeviceTestImpl* KivSDKInterfaceImpl::CreateMediaDeviceTestInterface(
    MediaDeviceTestObserver* observer) {
  return audio_settings_->CreateMediaDeviceTestInterface(observer);
}

void KivSDKInterfaceImpl::DestroyMediaTest() { audio_settings_->DestroyMediaTest(); }

int KivSDKInterfaceImpl::SetSpeakerphoneStatus(bool on) {
  return audio_settings_->SetSpeakerphoneStatus(on);
}

int32_t KivSDKInterfaceImpl::GetLastRemoteAudioSsrc() {
  return audio_settings_->GetLastRemoteAudioSsrc();
}

std::string KivSDKInterfaceImpl::GetTextBySsrc(uint32_t ssrc) {
  return audio_settings_->GetTextBySsrc(ssrc);
}

int KivSDKInterfaceImpl::SetRecordingVolume(int volume) {
  return audio_settings_->SetRecordingVolume(volume);
}

int KivSDKInterfaceImpl::SetPlayoutVolume(int volume) {
  return audio_settings_->SetPlayoutVolume(volume);
}

void KivSDKInterfaceImpl::SetAudioProfile(int engine_mode, int scene_mode) {
  audio_settings_->SetAudioProfile(engine_mode, scene_mode);
}

int KivSDKInterfaceImpl::SetAudioEffectReverbMode(int mode) {
  return audio_settings_->SetAudioEffectReverbMode(mode);
}

int KivSDKInterfaceImpl::SetAudioEffectVoiceChangerMode(int mode) {
  return audio_settings_->SetAudioEffectVoiceChangerMode(mode);
}

int KivSDKInterfaceImpl::SetAudioEffectReverbParamType(int type, float value) {
  return audio_settings_->SetAudioEffectReverbParamType(type, value);
}

int KivSDKInterfaceImpl::SetPitchValue(double pitch) {
  return audio_settings_->SetPitchValue(pitch);
}

// ---- Audio mixing and sound effects ----

int KivSDKInterfaceImpl::StartAudioMixing(const std::string& file, bool local_play, bool replace_microphone,
                                          int cycles) {
  return audio_mixing_->StartAudioMixing(file, local_play, replace_microphone, cycles);
}

int KivSDKInterfaceImpl::StopAudioMixing() {
  return audio_mixing_->StopAudioMixing();
}

int KivSDKInterfaceImpl::SetAudioMixingVolume(int volume) {
  return audio_mixing_->SetAudioMixingVolume(volume);
}

int KivSDKInterfaceImpl::GetAudioMixingVolume() {
  return audio_mixing_->GetAudioMixingVolume();
}

int KivSDKInterfaceImpl::SetAudioMixingPublishVolume(int volume) {
  return audio_mixing_->SetAudioMixingPublishVolume(volume);
}

int KivSDKInterfaceImpl::GetAudioMixingPublishVolume() {
  return audio_mixing_->GetAudioMixingPublishVolume();
}

int KivSDKInterfaceImpl::SetAudioMixingPlayoutVolume(int volume) {
  return audio_mixing_->SetAudioMixingPlayoutVolume(volume);
}

int KivSDKInterfaceImpl::GetAudioMixingPlayoutVolume() {
  return audio_mixing_->GetAudioMixingPlayoutVolume();
}

int KivSDKInterfaceImpl::PauseAudioMixing() {
  return audio_mixing_->PauseAudioMixing();
}

int KivSDKInterfaceImpl::ResumeAudioMixing() {
  return audio_mixing_->ResumeAudioMixing();
}

int KivSDKInterfaceImpl::GetAudioMixingDuration() {
  return audio_mixing_->GetAudioMixingDuration();
}

int KivSDKInterfaceImpl::GetAudioMixingCurrentPosition() {
  return audio_mixing_->GetAudioMixingCurrentPosition();
}

int KivSDKInterfaceImpl::SetAudioMixingPosition(int64_t position) {
  return audio_mixing_->SetAudioMixingPosition(position);
}

int KivSDKInterfaceImpl::PreloadAudioEffect(int sound_id, const std::string& path) {
  return audio_mixing_->PreloadAudioEffect(sound_id, path);
}

int KivSDKInterfaceImpl::UnloadAudioEffect(int sound_id) {
  return audio_mixing_->UnloadAudioEffect(sound_id);
}

int KivSDKInterfaceImpl::PlayAudioEffect(int sound_id, const std::string& path, int cycles,
                                         bool publish) {
  return audio_mixing_->PlayAudioEffect(sound_id, path, cycles, publish);
}

int KivSDKInterfaceImpl::StopAudioEffect(int sound_id) {
  return audio_mixing_->StopAudioEffect(sound_id);
}

int KivSDKInterfaceImpl::SetAudioEffectPublishVolume(int sound_id, int volume) {
  return audio_mixing_->SetAudioEffectPublishVolume(sound_id, volume);
}

int KivSDKInterfaceImpl::GetAudioEffectPublishVolume(int sound_id) {
  return audio_mixing_->GetAudioEffectPublishVolume(sound_id);
}

int KivSDKInterfaceImpl::SetAudioEffectPlayoutVolume(int sound_id, int volume) {
  return audio_mixing_->SetAudioEffectPlayoutVolume(sound_id, volume);
}

int KivSDKInterfaceImpl::GetAudioEffectPlayoutVolume(int sound_id) {
  return audio_mixing_->GetAudioEffectPlayoutVolume(sound_id);
}

int KivSDKInterfaceImpl::PauseAudioEffect(int sound_id) {
  return audio_mixing_->PauseAudioEffect(sound_id);
}

int KivSDKInterfaceImpl::ResumeAudioEffect(int sound_id) {
  return audio_mixing_->ResumeAudioEffect(sound_id);
}

// ---- Audio devices ----

int KivSDKInterfaceImpl::MuteAllRemoteAudio(bool mute) { return audio_device_->MuteAllRemoteAudio(mute); }

int KivSDKInterfaceImpl::EnableAudioPlay(bool enable) { return audio_device_->EnableAudioPlay(enable); }

bool KivSDKInterfaceImpl::IsAudioCaptureActive() { return audio_device_->IsAudioCaptureActive(); }

bool KivSDKInterfaceImpl::IsAudioRenderActive() { return audio_device_->IsAudioRenderActive(); }

int KivSDKInterfaceImpl::ResetRoutingMode() { return audio_device_->ResetRoutingMode(); }

int KivSDKInterfaceImpl::EnableBackGroundRecording(bool enable) { return audio_device_->EnableBackGroundRecording(enable); }

bool KivSDKInterfaceImpl::IsBackGroundRecording() { return audio_device_->IsBackGroundRecording(); }

int KivSDKInterfaceImpl::EnableBackGroundPlayout(bool enable) { return audio_device_->EnableBackGroundPlayout(enable); }

bool KivSDKInterfaceImpl::IsBackGroundPlayout() { return audio_device_->IsBackGroundPlayout(); }

int KivSDKInterfaceImpl::SetAudioVolume(int device_type, int percent) { return audio_device_->SetAudioVolume(device_type, percent); }

int KivSDKInterfaceImpl::GetAudioVolume(int device_type) { return audio_device_->GetAudioVolume(device_type); }

int KivSDKInterfaceImpl::ResetRecording() { return audio_device_->ResetRecording(); }

int KivSDKInterfaceImpl::ResetPlayout() { return audio_device_->ResetPlayout(); }

bool KivSDKInterfaceImpl::Playing() { return audio_device_->Playing(); }

bool KivSDKInterfaceImpl::Recording() { return audio_device_->Recording(); }

// ---- Stream operations ----

int KivSDKInterfaceImpl::Publish(const SdkPublishConfig& config) {
  return stream_operations_->Publish(config);
}

int KivSDKInterfaceImpl::Republish(const SdkPublishConfig& config) {
  return stream_operations_->Republish(config);
}

int KivSDKInterfaceImpl::Unpublish() { return stream_operations_->Unpublish(); }

int KivSDKInterfaceImpl::Subscribe(const std::string& remote_call_id,
                                   const SdkSubscribeConfig& config) {
  return stream_operations_->Subscribe(remote_call_id, config);
}

int KivSDKInterfaceImpl::Resubscribe(const std::string& remote_call_id,
                                     const SdkSubscribeConfig& config) {
  return stream_operations_->Resubscribe(remote_call_id, config);
}

int KivSDKInterfaceImpl::Unsubscribe(const std::string& remote_call_id) {
  return stream_operations_->Unsubscribe(remote_call_id);
}

void KivSDKInterfaceImpl::OnPublishResult(const std::string& invoke_id, int result,
                                          const std::string& call_id,
                                          const std::string& transaction_id) {
  stream_operations_->OnPublishResult(invoke_id, result, call_id, transaction_id);
}

void KivSDKInterfaceImpl::OnRepublishResult(const std::string& invoke_id, int result,
                                            const std::string& call_id,
                                            const std::string& transaction_id) {
  stream_operations_->OnRepublishResult(invoke_id, result, call_id, transaction_id);
}

void KivSDKInterfaceImpl::OnUnpublishResult(const std::string& invoke_id, int result,
                                            const std::string& call_id,
                                            const std::string& transaction_id) {
  stream_operations_->OnUnpublishResult(invoke_id, result, call_id, transaction_id);
}

void KivSDKInterfaceImpl::OnSubscribeResult(const std::string& invoke_id, int result,
                                            const std::string& call_id,
                                            const std::string& transaction_id) {
  stream_operations_->OnSubscribeResult(invoke_id, result, call_id, transaction_id);
}

void KivSDKInterfaceImpl::OnResubscribeResult(const std::string& invoke_id, int result,
                                              const std::string& call_id,
                                              const std::string& transaction_id) {
  stream_operations_->OnResubscribeResult(invoke_id, result, call_id, transaction_id);
}

void KivSDKInterfaceImpl::OnUnsubscribeResult(const std::string& invoke_id, int result,
                                              const std::string& call_id,
                                              const std::string& transaction_id) {
  stream_operations_->OnUnsubscribeResult(invoke_id, result, call_id, transaction_id);
}

int KivSDKInterfaceImpl::UpdatePublishMode(uint64_t participant_count) {
  return stream_operations_->UpdatePublishMode(participant_count);
}

void KivSDKInterfaceImpl::DropWaitingSubscribeOperations(const std::string& remote_call_id) {
  stream_operations_->DropWaitingSubscribeOperations(remote_call_id);
}

// ---- Reports ----

void KivSDKInterfaceImpl::AddStatsEventKey8(const std::string& trace_id) {
  reports_->AddStatsEventKey8(trace_id);
}

void KivSDKInterfaceImpl::AddStatsEventKey9(const std::string& network_access_type) {
  reports_->AddStatsEventKey9(network_access_type);
}

void KivSDKInterfaceImpl::CollectErrorInfo(const std::string& app_id,
                                           const std::string& session_id,
                                           const std::string& user_id,
                                           const std::string& channel_id,
                                           const std::string& error, int error_type,
                                           int64_t time) {
  reports_->CollectErrorInfo(app_id, session_id, user_id, channel_id, error, error_type, time);
}

void KivSDKInterfaceImpl::OnCollectVideoDeviceEvent(const VideoDeviceEvent& event) {
  reports_->OnCollectVideoDeviceEvent(event);
}

void KivSDKInterfaceImpl::OnCollectAudioDeviceEvent(const AudioDeviceEventInfo& event) {
  reports_->OnCollectAudioDeviceEvent(event);
}

void KivSDKInterfaceImpl::CollectLogFileError(const std::string& session_id, int error_type,
                                              const std::string& message) {
  reports_->CollectLogFileError(session_id, error_type, message);
}

// ---- Statistics cycle ----

void KivSDKInterfaceImpl::OnCollectStats(const std::string& call_id,
                                         const std::vector<CollectedStatsReport>& reports) {
  statistics_->OnCollectStats(call_id, reports);
}

void KivSDKInterfaceImpl::OnMediaStatusNotification(
    const std::vector<std::shared_ptr<MediaStatusInfo>>& statuses) {
  statistics_->OnMediaStatusNotification(statuses);
}

void KivSDKInterfaceImpl::UpdateStats(bool is_publish, const std::string& key,
                                      const CollectedStats& stats) {
  statistics_->UpdateStats(is_publish, key, stats);
}

std::string KivSDKInterfaceImpl::GetStreamStats(const std::string& call_id,
                                                const std::string& track_label,
                                                const char* const* keys, int count) {
  return statistics_->GetStreamStats(call_id, track_label, keys, count);
}

void KivSDKInterfaceImpl::RemoveStreamStats(const std::string& remote_call_id) {
  statistics_->RemoveStreamStats(remote_call_id);
}

// ---- Connection monitor ----

void KivSDKInterfaceImpl::ChangeConnectionState(const std::string& call_id, int state) {
  connection_monitor_->ChangeConnectionState(call_id, state);
}

void KivSDKInterfaceImpl::CheckConnectionLost() { connection_monitor_->CheckConnectionLost(); }

void KivSDKInterfaceImpl::RemoveConnectionMonitor(const std::string& call_id,
                                                  const char* ice_log_text,
                                                  const char* reconnection_log_text) {
  connection_monitor_->RemoveConnectionMonitor(call_id, ice_log_text, reconnection_log_text);
}

void KivSDKInterfaceImpl::ForgetIceState(const std::string& call_id, const char* ice_log_text) {
  connection_monitor_->ForgetIceState(call_id, ice_log_text);
}
