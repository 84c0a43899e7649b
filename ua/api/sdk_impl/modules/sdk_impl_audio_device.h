#ifndef UA_API_SDK_IMPL_MODULES_SDK_IMPL_AUDIO_DEVICE_H_
#define UA_API_SDK_IMPL_MODULES_SDK_IMPL_AUDIO_DEVICE_H_

#include <stdint.h>

#include <functional>

#include "webrtc/rtc_base/mutex.h"

class AudioDeviceCtl;

// The SDK core's audio device operations over the provider's audio device
// control, which may be absent: routing, resets, background modes, device
// volumes in percent and the state queries. Every operation but the two
// activity queries holds the module lock for its run.
class SdkImplAudioDevice {
 public:
  // Device types of the volume operations.
  static constexpr int32_t kMicrophone = 1;
  static constexpr int32_t kSpeaker = 3;

  explicit SdkImplAudioDevice(std::function<AudioDeviceCtl*()> control);

  // 0.
  int32_t MuteAllRemoteAudio(bool mute);
  // 0, or 0x01030701 without a control.
  int32_t EnableAudioPlay(bool enable);
  // No lock; false without a control.
  bool IsAudioCaptureActive();
  bool IsAudioRenderActive();
  // The control's answers; 0x01030701 without one.
  int32_t ResetRoutingMode();
  int32_t ResetRecording();
  int32_t ResetPlayout();
  // Enabling initialises the direction first; -1 without a control.
  int32_t EnableBackGroundRecording(bool enable);
  int32_t EnableBackGroundPlayout(bool enable);
  bool IsBackGroundRecording();
  bool IsBackGroundPlayout();
  // The percent (clamped to 0..100) scaled to the device's maximum and
  // rounded down to its step; 0 when nothing was set.
  int32_t SetAudioVolume(int32_t device_type, int32_t percent);
  // The device volume in percent of its maximum, or -1.
  int32_t GetAudioVolume(int32_t device_type);
  bool Playing();
  bool Recording();

 private:
  // The device's maximum volume, or -1 with the failure logged.
  int64_t MaxVolume(AudioDeviceCtl* control, int32_t device_type);

  const std::function<AudioDeviceCtl*()> control_;
  rtc::Mutex mutex_;
};

#endif  // UA_API_SDK_IMPL_MODULES_SDK_IMPL_AUDIO_DEVICE_H_
