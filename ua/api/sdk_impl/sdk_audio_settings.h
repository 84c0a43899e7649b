#ifndef UA_API_SDK_IMPL_SDK_AUDIO_SETTINGS_H_
#define UA_API_SDK_IMPL_SDK_AUDIO_SETTINGS_H_

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ua/api/sdk_impl/modules/sdk_audio_device_selection.h"
#include "ua/api/sdk_impl/modules/sdk_media_device_test_impl.h"
#include "ua/api/sdk_impl/sdk_media_provider.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

// The audio settings and effects of the SDK core: DTX, intelligent denoise,
// ear-back with its device test, speakerphone, volumes, the audio profile and
// the voice effects. Each runs on the caller's thread and answers at once.
class SdkAudioSettings {
 public:
  // A new device test reporting to the observer; null where the platform
  // has none.
  using DeviceTestMaker =
      std::function<std::unique_ptr<MediaDeviceTestImpl>(MediaDeviceTestObserver* observer)>;

  // `provider` (may be null) and `capture_devices` are borrowed.
  SdkAudioSettings(SdkMediaProvider* provider, DeviceTestMaker make_device_test,
                   SdkAudioDeviceSelection* capture_devices);
  SdkAudioSettings(const SdkAudioSettings&) = delete;
  SdkAudioSettings& operator=(const SdkAudioSettings&) = delete;

  // 0.
  int EnableaAudioDTX(bool enable);
  // 0, or 1 while the noise suppressor is not ready (the flag stays).
  int EnableIntelligentDenoise(bool enable);
  // The device test's result, or -1 without a device test.
  int EnableEarBack(bool enable);
  // The device test's result; -1 outside [0, 100], without ear-back or device test.
  int SetEarBackVolume(int volume);
  // The one device test (made on first call, whatever observer later calls
  // pass); null where the platform has none.
  MediaDeviceTestImpl* CreateMediaDeviceTestInterface(MediaDeviceTestObserver* observer);
  // Destroys the device test, if any.
  void DestroyMediaTest();
  // 0.
  int SetSpeakerphoneStatus(bool on);
  // 0 before any remote audio SSRC and without a provider.
  int32_t GetLastRemoteAudioSsrc();
  // The remote call id of a remote SSRC; "" when unknown or without a provider.
  std::string GetTextBySsrc(uint32_t ssrc);
  // 0, or -1 for a volume outside [0, 400].
  int SetRecordingVolume(int volume);
  int SetPlayoutVolume(int volume);
  // The engine mode reaches the provider only with the stereo switch on (else 1).
  void SetAudioProfile(int engine_mode, int scene_mode);
  // Each 0; the pitch is clamped to [0.5, 2.0].
  int SetAudioEffectReverbMode(int mode);
  int SetAudioEffectVoiceChangerMode(int mode);
  int SetAudioEffectReverbParamType(int type, float value);
  int SetPitchValue(double pitch);

 private:
  // Logs the levels of the ear-back device test.
  class AudioLevelObserver : public MediaDeviceTestObserver {
   public:
    void OnAudioDeviceRecordLevel(int level) override;
    void OnAudioDevicePlayoutLevel(int level) override;
    void OnAudioDevicePlayoutEnd() override;
  };

  // The recording or playout volume: checked, logged, applied by `apply`.
  int SetDeviceVolume(const char* operation, void (SdkMediaProvider::*apply)(int), int volume);
  // The device test, or null.
  std::shared_ptr<MediaDeviceTestImpl> CurrentDeviceTest();
  // The device test, made reporting to `observer` when there is none; null
  // where the platform has none.
  std::shared_ptr<MediaDeviceTestImpl> DeviceTest(MediaDeviceTestObserver* observer);

  SdkMediaProvider* const provider_;
  const DeviceTestMaker make_device_test_;
  SdkAudioDeviceSelection* const capture_devices_;
  AudioLevelObserver audio_level_observer_;
  // The device test. Its lock is held only to read or swap the owner; the
  // test itself is called with no lock held.
  rtc::Mutex device_test_mutex_;
  std::shared_ptr<MediaDeviceTestImpl> device_test_ RTC_GUARDED_BY(device_test_mutex_);
};

#endif  // UA_API_SDK_IMPL_SDK_AUDIO_SETTINGS_H_
