// The audio mixing operations: each is one command to the service, whose
// SDK core mixes the file.
#include "ua/api/linux_api/linux_engine/kiv_rtc_engine_impl.h"
#include "ua/signal/nexo_agent/nexo_agent_bodies.h"
#include "ua/signal/nexo_agent/nexo_agent_commands.h"
#include "webrtc/rtc_base/logging.h"

int32_t KivRTCEngineImpl::StartAudioMixing(const char* file_path, bool local_play,
                                           bool replace_microphone, int32_t cycles) {
  RTC_LOG(LS_INFO) << "StartAudioMixing";
  if (file_path == nullptr) return -1;
  return SendCommand(AGENT_CMD_START_AUDIO_MIXING,
                     BuildStartAudioMixingBody(file_path, local_play, replace_microphone, cycles));
}

int32_t KivRTCEngineImpl::StopAudioMixing() {
  RTC_LOG(LS_INFO) << "StopAudioMixing";
  return SendCommand(AGENT_CMD_STOP_AUDIO_MIXING, BuildSoundIdBody(-1));
}

int32_t KivRTCEngineImpl::PlayAudioEffect(int32_t sound_id, const char* file_path,
                                          int32_t cycles, bool publish) {
  RTC_LOG(LS_INFO) << "PlayAudioEffect";
  if (file_path == nullptr) return -1;
  return SendCommand(AGENT_CMD_PLAY_AUDIO_EFFECT,
                     BuildPlayAudioEffectBody(sound_id, file_path, cycles, publish));
}

int32_t KivRTCEngineImpl::StopAudioEffect(int32_t sound_id) {
  RTC_LOG(LS_INFO) << "StopAudioEffect";
  return SendCommand(AGENT_CMD_STOP_AUDIO_EFFECT, BuildSoundIdBody(sound_id));
}
