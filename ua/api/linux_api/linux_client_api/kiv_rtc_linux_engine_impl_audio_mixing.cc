// The audio mixing operations of the service engine: the SDK core's own,
// which work before a join and after a leave alike; and the mixing file's
// states, which go on to the application.
#include "ua/api/linux_api/linux_client_api/kiv_rtc_linux_engine_impl.h"

#include "ua/api/linux_api/linux_client_api/linux_engine_event_listener.h"
#include "ua/api/sdk_impl/kiv_sdk_interface_impl.h"
#include "webrtc/rtc_base/logging.h"

#define ENGINE_LOG(sev) RTC_LOG_TAG(sev, "LinuxServer", "KivRtcLinuxEngine")

int KivRtcLinuxEngineImpl::StartAudioMixing(const std::string& path, bool local_play,
                                            bool replace_microphone, int cycles) {
  KivSDKInterfaceImpl* sdk = Sdk();
  return sdk ? sdk->StartAudioMixing(path, local_play, replace_microphone, cycles) : -1;
}

int KivRtcLinuxEngineImpl::StopAudioMixing() {
  KivSDKInterfaceImpl* sdk = Sdk();
  return sdk ? sdk->StopAudioMixing() : -1;
}

int KivRtcLinuxEngineImpl::PlayAudioEffect(int sound_id, const std::string& path, int cycles,
                                           bool publish) {
  KivSDKInterfaceImpl* sdk = Sdk();
  return sdk ? sdk->PlayAudioEffect(sound_id, path, cycles, publish) : -1;
}

int KivRtcLinuxEngineImpl::StopAudioEffect(int sound_id) {
  KivSDKInterfaceImpl* sdk = Sdk();
  return sdk ? sdk->StopAudioEffect(sound_id) : -1;
}

void KivRtcLinuxEngineImpl::OnAudioPlayingStateChanged(const AudioPlayingState& state) {
  ENGINE_LOG(LS_INFO) << "[API] OnAudioPlayingStateChanged: " << state.state
                      << ", error: " << state.error_code;
  if (_listener) _listener->OnAudioMixingStateChanged(state.state, state.error_code);
}
