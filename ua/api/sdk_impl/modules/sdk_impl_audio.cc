#include "ua/api/sdk_impl/modules/sdk_impl_audio.h"

#include "ua/api/audio_module/audio_mixing_manger.h"
#include "webrtc/rtc_base/logging.h"

namespace {

constexpr int32_t kMixingSoundId = -1;

// Sound ids are logged as unsigned numbers: -1 reads 4294967295.
uint32_t Logged(int32_t sound_id) { return static_cast<uint32_t>(sound_id); }

bool IsLoopCycles(int32_t cycles) { return cycles == -1 || cycles > 0; }

}  // namespace

SdkImplAudio::SdkImplAudio(SDKEventListener* listener, StreamObjectSource streams,
                           AudioFileDecoderFactory make_decoder)
    : listener_(listener), streams_(std::move(streams)), make_decoder_(std::move(make_decoder)) {}

SdkImplAudio::~SdkImplAudio() = default;

AudioMixingManger* SdkImplAudio::Registry() {
  if (!registry_) {
    registry_ = std::make_unique<AudioMixingManger>(streams_(), listener_, make_decoder_);
    RTC_LOG(LS_INFO) << "create audio_accompany.";
  }
  return registry_.get();
}

int32_t SdkImplAudio::StartAudioMixing(const std::string& file, bool local_play,
                                       bool replace_microphone, int32_t cycles) {
  rtc::MutexLock hold(&mutex_);
  RTC_LOG(LS_INFO) << "KivSDKInterfaceImpl::StartAudioMixing, filename: " << file
                   << ", localplay: " << local_play << ",replaceMicrophone: " << replace_microphone
                   << ", loopcycles: " << cycles;
  AudioMixingManger* registry = Registry();
  if (!IsLoopCycles(cycles)) return -1;
  StopAudioMixingLocked();
  if (registry->Preload(kMixingSoundId, file) < 0) {
    RTC_LOG(LS_WARNING) << "preupload file duplicated!";
  }
  replace_microphone_ = replace_microphone;
  if (registry->Play(kMixingSoundId, local_play, replace_microphone, cycles) == 0) return 0;
  StopAudioMixingLocked();
  RTC_LOG(LS_ERROR) << "add audio stream error";
  return -1;
}

int32_t SdkImplAudio::StopAudioMixing() {
  rtc::MutexLock hold(&mutex_);
  return StopAudioMixingLocked();
}

int32_t SdkImplAudio::StopAudioMixingLocked() {
  RTC_LOG(LS_INFO) << "KivSDKInterfaceImpl::StopAudioMixing.";
  Registry()->RemoveStream(kMixingSoundId);
  return 0;
}

int32_t SdkImplAudio::SetAudioMixingVolume(int32_t volume) {
  rtc::MutexLock hold(&mutex_);
  RTC_LOG(LS_INFO) << "KivSDKInterfaceImpl::SetAudioMixingVolume, volume:" << volume;
  const int32_t publish = Registry()->SetPublishVolume(kMixingSoundId, volume);
  const int32_t playout = Registry()->SetPlayoutVolume(kMixingSoundId, volume);
  return publish == 0 && playout == 0 ? 0 : -1;
}

int32_t SdkImplAudio::GetAudioMixingVolume() {
  rtc::MutexLock hold(&mutex_);
  return Registry()->GetPlayoutVolume(kMixingSoundId);
}

int32_t SdkImplAudio::SetAudioMixingPublishVolume(int32_t volume) {
  rtc::MutexLock hold(&mutex_);
  RTC_LOG(LS_INFO) << "KivSDKInterfaceImpl::SetAudioMixingPublishVolume, volume:" << volume;
  return Registry()->SetPublishVolume(kMixingSoundId, volume);
}

int32_t SdkImplAudio::GetAudioMixingPublishVolume() {
  rtc::MutexLock hold(&mutex_);
  return Registry()->GetPublishVolume(kMixingSoundId);
}

int32_t SdkImplAudio::SetAudioMixingPlayoutVolume(int32_t volume) {
  rtc::MutexLock hold(&mutex_);
  RTC_LOG(LS_INFO) << "KivSDKInterfaceImpl::SetAudioMixingPlayoutVolume, volume:" << volume;
  return Registry()->SetPlayoutVolume(kMixingSoundId, volume);
}

int32_t SdkImplAudio::GetAudioMixingPlayoutVolume() {
  rtc::MutexLock hold(&mutex_);
  return Registry()->GetPlayoutVolume(kMixingSoundId);
}

int32_t SdkImplAudio::PauseAudioMixing() {
  rtc::MutexLock hold(&mutex_);
  RTC_LOG(LS_INFO) << "KivSDKInterfaceImpl::PauseAudioMixing.";
  return Registry()->Pause(kMixingSoundId);
}

int32_t SdkImplAudio::ResumeAudioMixing() {
  rtc::MutexLock hold(&mutex_);
  RTC_LOG(LS_INFO) << "KivSDKInterfaceImpl::ResumeAudioMixing.";
  return Registry()->Resume(kMixingSoundId);
}

int32_t SdkImplAudio::GetAudioMixingDuration() {
  rtc::MutexLock hold(&mutex_);
  return Registry()->GetDuration(kMixingSoundId);
}

int32_t SdkImplAudio::GetAudioMixingCurrentPosition() {
  rtc::MutexLock hold(&mutex_);
  RTC_LOG(LS_INFO) << "KivSDKInterfaceImpl::GetAudioMixingCurrentPosition.";
  return Registry()->GetCurrentPosition(kMixingSoundId);
}

int32_t SdkImplAudio::SetAudioMixingPosition(int64_t position) {
  rtc::MutexLock hold(&mutex_);
  RTC_LOG(LS_INFO) << "KivSDKInterfaceImpl::SetAudioMixingPosition : " << position;
  return Registry()->SetPosition(kMixingSoundId, static_cast<int32_t>(position));
}

int32_t SdkImplAudio::PreloadAudioEffect(int32_t sound_id, const std::string& path) {
  rtc::MutexLock hold(&mutex_);
  RTC_LOG(LS_INFO) << "KivSDKInterfaceImpl::PreloadAudioEffect, soundid: " << Logged(sound_id)
                   << ", file_path: " << path;
  return Registry()->Preload(sound_id, path);
}

int32_t SdkImplAudio::UnloadAudioEffect(int32_t sound_id) {
  rtc::MutexLock hold(&mutex_);
  RTC_LOG(LS_INFO) << "KivSDKInterfaceImpl::UnloadAudioEffect, soundid: " << Logged(sound_id);
  if (!Registry()->Find(sound_id)) {
    RTC_LOG(LS_WARNING) << "soundid: " << Logged(sound_id) << " not found.";
    return 0;
  }
  return StopAudioEffectLocked(sound_id);
}

int32_t SdkImplAudio::PlayAudioEffect(int32_t sound_id, const std::string& path, int32_t cycles,
                                      bool publish) {
  rtc::MutexLock hold(&mutex_);
  RTC_LOG(LS_INFO) << "KivSDKInterfaceImpl::PlayAudioEffect, filename: " << path
                   << ", sound_id: " << Logged(sound_id) << ",cycles: " << cycles
                   << ", publish: " << publish;
  AudioMixingManger* registry = Registry();
  if (!IsLoopCycles(cycles)) return -1;
  if (registry->Find(sound_id)) {
    if (registry->GetFilePath(sound_id) != path) {
      RTC_LOG(LS_ERROR) << "this sound id has binded to another file name";
      return -1;
    }
  } else if (registry->Preload(sound_id, path) < 0) {
    RTC_LOG(LS_ERROR) << "preupload file error";
    return -1;
  }
  return registry->Play(sound_id, !publish, replace_microphone_, cycles);
}

int32_t SdkImplAudio::StopAudioEffect(int32_t sound_id) {
  rtc::MutexLock hold(&mutex_);
  return StopAudioEffectLocked(sound_id);
}

int32_t SdkImplAudio::StopAudioEffectLocked(int32_t sound_id) {
  RTC_LOG(LS_INFO) << "KivSDKInterfaceImpl::StopAudioEffect, sound_id :" << Logged(sound_id);
  return Registry()->RemoveStream(sound_id);
}

int32_t SdkImplAudio::SetAudioEffectPublishVolume(int32_t sound_id, int32_t volume) {
  rtc::MutexLock hold(&mutex_);
  RTC_LOG(LS_INFO) << "KivSDKInterfaceImpl::SetAudioEffectPublishVolume, sound_id :"
                   << Logged(sound_id) << ", volume : " << volume;
  return Registry()->SetPublishVolume(sound_id, volume);
}

int32_t SdkImplAudio::GetAudioEffectPublishVolume(int32_t sound_id) {
  rtc::MutexLock hold(&mutex_);
  RTC_LOG(LS_INFO) << "KivSDKInterfaceImpl::GetAudioEffectPublishVolume, sound_id :"
                   << Logged(sound_id);
  return Registry()->GetPublishVolume(sound_id);
}

int32_t SdkImplAudio::SetAudioEffectPlayoutVolume(int32_t sound_id, int32_t volume) {
  rtc::MutexLock hold(&mutex_);
  RTC_LOG(LS_INFO) << "KivSDKInterfaceImpl::SetAudioEffectPlayoutVolume, sound_id :"
                   << Logged(sound_id) << ", volume : " << volume;
  return Registry()->SetPlayoutVolume(sound_id, volume);
}

int32_t SdkImplAudio::GetAudioEffectPlayoutVolume(int32_t sound_id) {
  rtc::MutexLock hold(&mutex_);
  return Registry()->GetPlayoutVolume(sound_id);
}

int32_t SdkImplAudio::PauseAudioEffect(int32_t sound_id) {
  rtc::MutexLock hold(&mutex_);
  RTC_LOG(LS_INFO) << "KivSDKInterfaceImpl::PauseAudioEffect, sound_id :" << Logged(sound_id);
  return Registry()->Pause(sound_id);
}

int32_t SdkImplAudio::ResumeAudioEffect(int32_t sound_id) {
  rtc::MutexLock hold(&mutex_);
  RTC_LOG(LS_INFO) << "KivSDKInterfaceImpl::ResumeAudioEffect, sound_id :" << Logged(sound_id);
  return Registry()->Resume(sound_id);
}
