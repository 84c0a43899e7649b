#include "ua/api/sdk_impl/modules/sdk_impl_audio_device.h"

#include <algorithm>

#include "ua/api/sdk_impl/modules/sdk_result_codes.h"
#include "ua/api/sdk_impl/modules/sdk_log.h"
#include "ua/provider/modules/audio_device_ctl.h"
#include "webrtc/api/kiv_global_config.h"

namespace {

// The refusal of an operation that needs the control; `text` is its log line.
int32_t NoControl(const char* text, int32_t result) {
  SDK_LOG(LS_ERROR) << text;
  return result;
}

}  // namespace

SdkImplAudioDevice::SdkImplAudioDevice(std::function<AudioDeviceCtl*()> control)
    : control_(std::move(control)) {}

int32_t SdkImplAudioDevice::MuteAllRemoteAudio(bool mute) {
  rtc::MutexLock hold(&mutex_);
  SDK_LOG(LS_INFO) << "MuteAllRemoteAudio---flag=" << mute;
  webrtc::KivGlobalConfig::MuteAllRemoteAudio(mute);
  return 0;
}

int32_t SdkImplAudioDevice::EnableAudioPlay(bool enable) {
  rtc::MutexLock hold(&mutex_);
  SDK_LOG(LS_INFO) << "EnableAudioPlay---enable=" << enable;
  AudioDeviceCtl* control = control_();
  if (!control) {
    return NoControl("EnableAudioPlay---mAudioDeviceCtlInterface is null",
                     SDK_RESULT_NO_AUDIO_DEVICE_CTL);
  }
  control->SetPlayoutDataEnabled(enable);
  return 0;
}

bool SdkImplAudioDevice::IsAudioCaptureActive() {
  AudioDeviceCtl* control = control_();
  return control && control->Recording();
}

bool SdkImplAudioDevice::IsAudioRenderActive() {
  AudioDeviceCtl* control = control_();
  return control && control->Playing();
}

int32_t SdkImplAudioDevice::ResetRoutingMode() {
  rtc::MutexLock hold(&mutex_);
  SDK_LOG(LS_INFO) << "ResetRoutingMode";
  AudioDeviceCtl* control = control_();
  if (!control) {
    return NoControl("ResetRoutingMode---mAudioDeviceCtlInterface is null",
                     SDK_RESULT_NO_AUDIO_DEVICE_CTL);
  }
  const int32_t result = control->ResetRoutingMode();
  SDK_LOG(LS_INFO) << "ResetRoutingMode,ret=" << result;
  return result;
}

int32_t SdkImplAudioDevice::ResetRecording() {
  rtc::MutexLock hold(&mutex_);
  SDK_LOG(LS_INFO) << "ResetRecording";
  AudioDeviceCtl* control = control_();
  if (!control) {
    return NoControl("ResetRecording---mAudioDeviceCtlInterface is null",
                     SDK_RESULT_NO_AUDIO_DEVICE_CTL);
  }
  return control->ResetRecording();
}

int32_t SdkImplAudioDevice::ResetPlayout() {
  rtc::MutexLock hold(&mutex_);
  SDK_LOG(LS_INFO) << "ResetPlayout";
  AudioDeviceCtl* control = control_();
  if (!control) {
    return NoControl("ResetPlayout---mAudioDeviceCtlInterface is null",
                     SDK_RESULT_NO_AUDIO_DEVICE_CTL);
  }
  return control->ResetPlayout();
}

int32_t SdkImplAudioDevice::EnableBackGroundRecording(bool enable) {
  rtc::MutexLock hold(&mutex_);
  SDK_LOG(LS_INFO) << "EnableBackGroundRecording---enable=" << enable;
  AudioDeviceCtl* control = control_();
  if (!control) return NoControl("EnableBackGroundRecording::mAudioDeviceCtlInterface is null.", -1);
  if (enable) control->InitRecording();
  const int32_t result = control->EnableBackGroundRecording(enable);
  SDK_LOG(LS_INFO) << "EnableBackGroundRecording---ret=" << result;
  return result;
}

// Playout is initialised before the background mode starts it; its own
// result is the mode's to report.
int32_t SdkImplAudioDevice::EnableBackGroundPlayout(bool enable) {
  rtc::MutexLock hold(&mutex_);
  SDK_LOG(LS_INFO) << "EnableBackGroundPlayout---enable=" << enable;
  AudioDeviceCtl* control = control_();
  if (!control) return NoControl("EnableBackGroundPlayout::mAudioDeviceCtlInterface is null.", -1);
  if (enable) control->InitPlayout();
  const int32_t result = control->EnableBackGroundPlayout(enable);
  SDK_LOG(LS_INFO) << "EnableBackGroundPlayout---ret=" << result;
  return result;
}

bool SdkImplAudioDevice::IsBackGroundRecording() {
  rtc::MutexLock hold(&mutex_);
  AudioDeviceCtl* control = control_();
  const bool on = control && control->IsBackGroundRecording();
  SDK_LOG(LS_INFO) << "IsBackGroundRecording---bRet=" << on;
  return on;
}

bool SdkImplAudioDevice::IsBackGroundPlayout() {
  rtc::MutexLock hold(&mutex_);
  AudioDeviceCtl* control = control_();
  const bool on = control && control->IsBackGroundPlayout();
  SDK_LOG(LS_INFO) << "IsBackGroundPlayout---bRet=" << on;
  return on;
}

int64_t SdkImplAudioDevice::MaxVolume(AudioDeviceCtl* control, int32_t device_type) {
  uint32_t maximum = 0;
  int32_t result = -1;
  if (device_type == kMicrophone) result = control->MaxMicrophoneVolume(&maximum);
  if (device_type == kSpeaker) result = control->MaxSpeakerVolume(&maximum);
  if (result != 0 || maximum == 0) {
    SDK_LOG(LS_ERROR) << "GetMaxVolume Fail.audio_device=" << device_type
                      << ", max_volume=" << maximum;
    return -1;
  }
  SDK_LOG(LS_INFO) << "GetMaxVolume---audio_device=" << device_type << ", max_volume=" << maximum
                   << ",min_volume=" << 0;
  return maximum;
}

int32_t SdkImplAudioDevice::SetAudioVolume(int32_t device_type, int32_t percent) {
  rtc::MutexLock hold(&mutex_);
  AudioDeviceCtl* control = control_();
  if (!control) return NoControl("SetAudioVolume---mAudioDeviceCtlInterface is null", -1);
  // A negative percent would wrap to a huge unsigned volume and a large one
  // overflow the product.
  const int64_t clamped = std::min<int64_t>(std::max<int32_t>(percent, 0), 100);
  const int64_t maximum = MaxVolume(control, device_type);
  const uint32_t volume = static_cast<uint32_t>(maximum > 0 ? clamped * maximum / 100 : clamped);
  uint16_t step = 0;
  int32_t result = 0;
  if (device_type == kSpeaker && control->SpeakerVolumeStepSize(&step) == 0 && step != 0) {
    result = control->SetSpeakerVolume(volume / step * step);
  } else if (device_type == kMicrophone && control->MicrophoneVolumeStepSize(&step) == 0 &&
             step != 0) {
    result = control->SetMicrophoneVolume(volume / step * step);
  }
  SDK_LOG(LS_INFO) << "SetAudioVolume---audio_device=" << device_type << ",volume=" << percent
                   << ",ret=" << result;
  return result;
}

int32_t SdkImplAudioDevice::GetAudioVolume(int32_t device_type) {
  rtc::MutexLock hold(&mutex_);
  AudioDeviceCtl* control = control_();
  if (!control) return NoControl("GetAudioVolume---mAudioDeviceCtlInterface is null", -1);
  const int64_t maximum = MaxVolume(control, device_type);
  uint32_t volume = 0;
  int32_t result = 0;
  if (device_type == kSpeaker) result = control->SpeakerVolume(&volume);
  if (device_type == kMicrophone) result = control->MicrophoneVolume(&volume);
  if (result != 0) {
    SDK_LOG(LS_ERROR) << "GetAudioVolume Fail. audio_device=" << device_type << ", ret=" << result;
    return -1;
  }
  const int64_t percent =
      maximum > 0 ? (int64_t{volume} * 100 + maximum / 2) / maximum : int64_t{volume};
  SDK_LOG(LS_INFO) << "GetAudioVolume---audio_device=" << device_type << ",vo_volume=" << percent;
  return static_cast<int32_t>(percent);
}

bool SdkImplAudioDevice::Playing() {
  rtc::MutexLock hold(&mutex_);
  SDK_LOG(LS_INFO) << "Playing";
  AudioDeviceCtl* control = control_();
  if (!control) return NoControl("Playing---mAudioDeviceCtlInterface is null", false);
  return control->Playing();
}

bool SdkImplAudioDevice::Recording() {
  rtc::MutexLock hold(&mutex_);
  SDK_LOG(LS_INFO) << "Recording";
  AudioDeviceCtl* control = control_();
  if (!control) return NoControl("Recording---mAudioDeviceCtlInterface is null", false);
  return control->Recording();
}
