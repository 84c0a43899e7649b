#include <string.h>

#include "ua/api/sdk_impl/modules/sdk_impl_audio.h"
#include "ua/audio_file/audio_codec_types.h"
#include "webrtc/rtc_base/logging.h"

int32_t SdkImplAudio::StartAudioRecording(const char* path, int32_t sample_rate,
                                          int32_t quality) {
  if (!path) {
    RTC_LOG(LS_ERROR) << "StartAudioRecording failed: no file path";
    return -1;
  }
  rtc::MutexLock hold(&mutex_);
  // Found anywhere in the path, case-sensitive, as the format has always
  // been chosen.
  const bool aac = strstr(path, ".aac") != nullptr;
  const bool wav = strstr(path, ".wav") != nullptr;
  if (!aac && !wav) {
    RTC_LOG(LS_ERROR) << "filepath should be aac or wav only!";
    return -1;
  }
  if (aac && wav) {
    RTC_LOG(LS_ERROR) << "filepath should not contain both .wav and .aac!";
    return -1;
  }
  if (audio_file_recording_) {
    RTC_LOG(LS_ERROR) << "StartAudioRecording failed because sdk is already recording!";
    return -1;
  }
  audio_file_recording_ = true;
  if (!audio_file_recorder_) {
    const SdkAudioFileRecorderFactory make = GetSdkRecorderFactories().audio_file;
    if (!make) {
      RTC_LOG(LS_ERROR) << "StartAudioRecording: no audio file recorder in this program";
      return -1;
    }
    audio_file_recorder_ = make(aac ? kAudioCodecAac : kAudioCodecWav, sample_rate, quality);
  }
  return audio_file_recorder_ ? audio_file_recorder_->StartAudioRecording(path) : -1;
}

int32_t SdkImplAudio::StopAudioRecording() {
  rtc::MutexLock hold(&mutex_);
  if (!audio_file_recording_) {
    RTC_LOG(LS_ERROR) << "StopAudioRecording failed because sdk is already stopped!";
    return -1;
  }
  audio_file_recording_ = false;
  if (!audio_file_recorder_) return -1;
  const int32_t result = audio_file_recorder_->StopAudioRecording();
  audio_file_recorder_.reset();
  return result;
}
