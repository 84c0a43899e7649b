#include "ua/api/sdk_impl/sdk_audio_settings.h"

#include <algorithm>
#include <utility>

#include "ua/api/sdk_impl/modules/sdk_log.h"
#include "ua/api/sdk_impl/server_feature_switches.h"
#include "webrtc/api/kiv_global_config.h"

using webrtc::KivGlobalConfig;

namespace {

constexpr int kEarBackTestPeriodMs = 5000;

// A provider operation without a provider: nothing can be applied.
int NoProvider(const char* operation) {
  SDK_LOG(LS_ERROR) << operation << "---the SDK core has no media provider";
  return -1;
}

// Volumes are tested as unsigned, so negative values are out of range too.
bool VolumeInRange(int volume, unsigned maximum) {
  return static_cast<unsigned>(volume) <= maximum;
}

}  // namespace

SdkAudioSettings::SdkAudioSettings(SdkMediaProvider* provider, DeviceTestMaker make_device_test,
                                   SdkAudioDeviceSelection* capture_devices)
    : provider_(provider),
      make_device_test_(std::move(make_device_test)),
      capture_devices_(capture_devices) {}

void SdkAudioSettings::AudioLevelObserver::OnAudioDeviceRecordLevel(int level) {
  SDK_LOG(LS_INFO) << "OnAudioDeviceRecordLevel::level=" << level;
}

void SdkAudioSettings::AudioLevelObserver::OnAudioDevicePlayoutLevel(int level) {
  SDK_LOG(LS_INFO) << "OnAudioDevicePlayoutLevel::level=" << level;
}

void SdkAudioSettings::AudioLevelObserver::OnAudioDevicePlayoutEnd() {
  SDK_LOG(LS_INFO) << "OnAudioDevicePlayoutEnd";
}

int SdkAudioSettings::EnableaAudioDTX(bool enable) {
  KivGlobalConfig::SetAudioDtxEnabled(enable);
  SDK_LOG(LS_INFO) << "EnableaAudioDTX: " << enable;
  return 0;
}

int SdkAudioSettings::EnableIntelligentDenoise(bool enable) {
  if (!KivGlobalConfig::intelligent_denoise_ready_) {
    SDK_LOG(LS_ERROR) << "EnableIntelligentDenoise invalid because engine is not ready yet!";
    return 1;
  }
  KivGlobalConfig::SetIntelligentDenoise(enable);
  SDK_LOG(LS_INFO) << "EnableIntelligentDenoise: " << enable;
  return 0;
}

MediaDeviceTestImpl* SdkAudioSettings::CreateMediaDeviceTestInterface(
    MediaDeviceTestObserver* observer) {
  return DeviceTest(observer).get();
}

std::shared_ptr<MediaDeviceTestImpl> SdkAudioSettings::CurrentDeviceTest() {
  rtc::MutexLock hold(&device_test_mutex_);
  return device_test_;
}

std::shared_ptr<MediaDeviceTestImpl> SdkAudioSettings::DeviceTest(
    MediaDeviceTestObserver* observer) {
  if (std::shared_ptr<MediaDeviceTestImpl> current = CurrentDeviceTest()) return current;
  // Made with no lock held, as it may open the audio device. A racing call
  // may make one too: the first one stored is kept, the other is destroyed
  // after the lock is released (`made` outlives `hold`).
  std::shared_ptr<MediaDeviceTestImpl> made = make_device_test_(observer);
  if (!made) return nullptr;
  rtc::MutexLock hold(&device_test_mutex_);
  if (!device_test_) device_test_ = made;
  return device_test_;
}

void SdkAudioSettings::DestroyMediaTest() {
  std::shared_ptr<MediaDeviceTestImpl> destroyed;
  {
    rtc::MutexLock hold(&device_test_mutex_);
    if (!device_test_) return;
    destroyed = std::move(device_test_);
  }
  // Released without the lock: its streams may wait for the audio device. A
  // call using it on another thread keeps it until that call returns.
  destroyed.reset();
  SDK_LOG(LS_INFO) << "DestroyMediaTest ";
}

int SdkAudioSettings::EnableEarBack(bool enable) {
  SDK_LOG(LS_INFO) << "KivSDKInterfaceImpl::EnableEarBack = " << enable;
  const std::vector<AudioDeviceEntry> devices =
      enable ? capture_devices_->Enumerate() : std::vector<AudioDeviceEntry>();
  // The device test is called with no lock held (it calls into the audio
  // device); the shared owner keeps it alive through a racing DestroyMediaTest.
  std::shared_ptr<MediaDeviceTestImpl> test = CurrentDeviceTest();
  if (!test) {
    test = DeviceTest(&audio_level_observer_);
    SDK_LOG(LS_INFO) << "KivSDKInterfaceImpl::EnableEarBack, CreateMediaDeviceTestInterface!";
    if (!test) {
      SDK_LOG(LS_ERROR) << "EnableEarBack error !, mDeviceTestImpl is null!";
      return -1;
    }
  }
  if (!enable) {
    const int result = test->StopTestAudioRecord();
    KivGlobalConfig::SetEarback(false);
    SDK_LOG(LS_INFO) << "KivSDKInterfaceImpl::EnableEarBack = " << 0 << " , ret = " << result;
    return result;
  }
  for (const AudioDeviceEntry& device : devices) SDK_LOG(LS_INFO) << device.name;
  // Ear-back tests the second capture device. The virtual audio device lists
  // only one, so a shorter list gives its last entry (never one past the
  // end), and an empty list the device test's default (no name).
  std::string name;
  if (!devices.empty()) name = devices[std::min<size_t>(1, devices.size() - 1)].name;
  KivGlobalConfig::SetEarback(true);
  const int result = test->StartTestAudioRecord(name, kEarBackTestPeriodMs);
  SDK_LOG(LS_INFO) << "KivSDKInterfaceImpl::EnableEarBack = " << 1 << " , ret = " << result;
  return result;
}

int SdkAudioSettings::SetEarBackVolume(int volume) {
  if (!VolumeInRange(volume, 100)) {
    SDK_LOG(LS_ERROR) << "SetEarBackVolume failed, volume:" << volume;
    return -1;
  }
  if (!KivGlobalConfig::GetEarback()) {
    SDK_LOG(LS_ERROR) << "SetEarBackVolume failed! Earback is not enabled!";
    return -1;
  }
  // Held by a shared owner, not the lock: a DestroyMediaTest on another
  // thread cannot free it while it is used, nor wait for the audio device.
  const std::shared_ptr<MediaDeviceTestImpl> test = CurrentDeviceTest();
  if (!test) {
    SDK_LOG(LS_ERROR) << "SetEarBackVolume failed! mDeviceTestImpl is null!";
    return -1;
  }
  SDK_LOG(LS_INFO) << "SetEarBackVolume, volume is : " << volume;
  return test->SetTestRecordLevel(volume);
}

int SdkAudioSettings::SetSpeakerphoneStatus(bool on) {
  if (!provider_) return 0;
  SDK_LOG(LS_INFO) << "[audio]:SetSpeakerphoneStatus, we will reinit aec ?" << on;
  provider_->SetSpeakerStatus(on);
  return 0;
}

int32_t SdkAudioSettings::GetLastRemoteAudioSsrc() {
  if (!provider_) return 0;
  return static_cast<int32_t>(provider_->GetLastRemoteAudioSsrc());
}

std::string SdkAudioSettings::GetTextBySsrc(uint32_t ssrc) {
  if (!provider_) return std::string();
  return provider_->GetTextBySsrc(ssrc);
}

int SdkAudioSettings::SetRecordingVolume(int volume) {
  return SetDeviceVolume("SetRecordingVolume", &SdkMediaProvider::SetRecordingVolume, volume);
}

int SdkAudioSettings::SetPlayoutVolume(int volume) {
  return SetDeviceVolume("SetPlayoutVolume", &SdkMediaProvider::SetPlayoutVolume, volume);
}

int SdkAudioSettings::SetDeviceVolume(const char* operation,
                                      void (SdkMediaProvider::*apply)(int), int volume) {
  if (!VolumeInRange(volume, 400)) {
    SDK_LOG(LS_ERROR) << "failed to " << operation << ", the volume should be keep in [0,400].";
    return -1;
  }
  SDK_LOG(LS_INFO) << operation << " : " << volume;
  if (!provider_) return NoProvider(operation);
  (provider_->*apply)(volume);
  return 0;
}

void SdkAudioSettings::SetAudioProfile(int engine_mode, int scene_mode) {
  SDK_LOG(LS_INFO) << "[audio]::SetAudioProfile : "
                   << "engine_mode = " << engine_mode << ", scene_mode = " << scene_mode;
  if (!provider_) {
    NoProvider("SetAudioProfile");
    return;
  }
  const bool stereo = GetServerFeatureSwitches().g_enable_stereo_mode;
  provider_->SetAudioProfile(stereo ? engine_mode : 1, scene_mode);
}

int SdkAudioSettings::SetAudioEffectReverbMode(int mode) {
  SDK_LOG(LS_INFO) << "SetAudioEffectReverbMode : " << mode;
  if (!provider_) return NoProvider("SetAudioEffectReverbMode");
  provider_->SetAudioEffectReverbMode(mode);
  return 0;
}

int SdkAudioSettings::SetAudioEffectVoiceChangerMode(int mode) {
  SDK_LOG(LS_INFO) << "SetAudioEffectVoiceChangerMode : " << mode;
  if (!provider_) return NoProvider("SetAudioEffectVoiceChangerMode");
  provider_->SetAudioEffectVoiceChangerMode(mode);
  return 0;
}

int SdkAudioSettings::SetAudioEffectReverbParamType(int type, float value) {
  SDK_LOG(LS_INFO) << "SetAudioEffectReverbParamType : " << type << ", value :" << value;
  if (!provider_) return NoProvider("SetAudioEffectReverbParamType");
  provider_->SetAudioEffectReverbParamType(type, value);
  return 0;
}

int SdkAudioSettings::SetPitchValue(double pitch) {
  SDK_LOG(LS_INFO) << "SetPitchValue : " << pitch;
  const double clamped = std::max(0.5, std::min(2.0, pitch));
  if (!provider_) return NoProvider("SetPitchValue");
  provider_->SetPitchValue(clamped);
  return 0;
}
