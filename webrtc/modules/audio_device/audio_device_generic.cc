#include "webrtc/modules/audio_device/audio_device_generic.h"

#include "webrtc/rtc_base/logging.h"

namespace webrtc {

namespace {

constexpr char kNotSupported[] = "Not supported on this platform";

}  // namespace

int32_t AudioDeviceGeneric::SetRecordingSampleRate(uint32_t) {
  RTC_LOG_F(LS_ERROR) << kNotSupported;
  return -1;
}

int32_t AudioDeviceGeneric::SetPlayoutSampleRate(uint32_t) {
  RTC_LOG_F(LS_ERROR) << kNotSupported;
  return -1;
}

int32_t AudioDeviceGeneric::SetLoudspeakerStatus(bool) {
  RTC_LOG_F(LS_ERROR) << kNotSupported;
  return -1;
}

int32_t AudioDeviceGeneric::GetLoudspeakerStatus(bool&) const {
  RTC_LOG_F(LS_ERROR) << kNotSupported;
  return -1;
}

int32_t AudioDeviceGeneric::ResetAudioDevice() {
  RTC_LOG_F(LS_ERROR) << kNotSupported;
  return -1;
}

int32_t AudioDeviceGeneric::ResetRecording() {
  RTC_LOG(LS_INFO) << kNotSupported;
  return -1;
}

int32_t AudioDeviceGeneric::ResetPlayout() {
  RTC_LOG(LS_INFO) << kNotSupported;
  return -1;
}

int32_t AudioDeviceGeneric::SoundDeviceControl(unsigned int, unsigned int, unsigned int,
                                               unsigned int) {
  RTC_LOG_F(LS_ERROR) << kNotSupported;
  return -1;
}

bool AudioDeviceGeneric::BuiltInAECIsAvailable() const {
  RTC_LOG_F(LS_ERROR) << kNotSupported;
  return false;
}

bool AudioDeviceGeneric::BuiltInAGCIsAvailable() const {
  RTC_LOG_F(LS_ERROR) << kNotSupported;
  return false;
}

bool AudioDeviceGeneric::BuiltInNSIsAvailable() const {
  RTC_LOG_F(LS_ERROR) << kNotSupported;
  return false;
}

int32_t AudioDeviceGeneric::EnableBuiltInAEC(bool) {
  RTC_LOG_F(LS_ERROR) << kNotSupported;
  return -1;
}

int32_t AudioDeviceGeneric::EnableBuiltInAGC(bool) {
  RTC_LOG_F(LS_ERROR) << kNotSupported;
  return -1;
}

int32_t AudioDeviceGeneric::EnableBuiltInNS(bool) {
  RTC_LOG_F(LS_ERROR) << kNotSupported;
  return -1;
}

}  // namespace webrtc
