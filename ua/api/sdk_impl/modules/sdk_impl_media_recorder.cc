#include "ua/api/sdk_impl/modules/sdk_impl_media_recorder.h"

#include <algorithm>
#include <utility>

#include "ua/api/sdk_impl/listener/sdk_event_listener.h"
#include "ua/api/sdk_impl/modules/sdk_log.h"

namespace {

// Compared as unsigned, so negative values are clamped too.
int32_t ClampToTwo(int32_t value) {
  return static_cast<int32_t>(std::min<uint32_t>(static_cast<uint32_t>(value), 2));
}

}  // namespace

SdkImplMediaRecorder::SdkImplMediaRecorder(SDKEventListener* listener,
                                           std::function<bool()> joined)
    : listener_(listener), joined_(std::move(joined)) {}

SdkImplMediaRecorder::~SdkImplMediaRecorder() = default;

int32_t SdkImplMediaRecorder::StartRecord(int32_t type, int32_t format, const char* path,
                                          const SdkRecordAudioConfig* audio,
                                          const SdkRecordVideoConfig* video, uint8_t flag) {
  SDK_LOG(LS_INFO) << "StartRecord type: " << type << " recordFormat: " << format;
  if (!path) {
    SDK_LOG(LS_ERROR) << "StartRecord error filepath is null";
    return -1;
  }
  rtc::MutexLock hold(&mutex_);
  if (!joined_()) {
    SDK_LOG(LS_ERROR) << "StartRecord error state is not joined";
    return -1;
  }
  if (recording_) {
    SDK_LOG(LS_ERROR) << "StartRecord error state is recording";
    return -1;
  }
  const SdkMediaFileRecorderFactory make = GetSdkRecorderFactories().media_file;
  recorder_ = make ? make() : nullptr;
  if (!recorder_) {
    SDK_LOG(LS_ERROR) << "StartRecord error: no media file recorder in this program";
    return -1;
  }
  recorder_->SetEventCallback(
      [this](int32_t event, int64_t value) { OnMediaRecordEvent(event, value); });
  // Without the caller's settings the second audio value and the video
  // values have no meaning of their own: 0.
  MediaRecordAudioSettings audio_settings;
  if (audio) {
    audio_settings.sample_rate = audio->sample_rate;
    audio_settings.audio_value = audio->value;
    audio_settings.flag_a = audio->flag_a;
    audio_settings.flag_b = audio->flag_b;
  }
  MediaRecordVideoSettings video_settings;
  if (video) {
    video_settings.first = video->first;
    video_settings.second = video->second;
  }
  const int32_t result = recorder_->StartRecord(ClampToTwo(type), ClampToTwo(format), path,
                                                audio_settings, video_settings, flag);
  if (result == 0) recording_ = true;
  SDK_LOG(LS_INFO) << "StartRecord ret: " << result;
  return result;
}

void SdkImplMediaRecorder::StopRecord() {
  SDK_LOG(LS_INFO) << "StopRecord";
  rtc::MutexLock hold(&mutex_);
  if (!recording_) {
    SDK_LOG(LS_ERROR) << "StopRecord error state is not recording";
    return;
  }
  // The stop reports its events through OnMediaRecordEvent, which takes no
  // lock: neither this thread nor a thread the stop joins waits for mutex_.
  const int32_t result = recorder_->StopRecord();
  SDK_LOG(LS_INFO) << "StopRecord ret: " << result;
  recording_ = false;
}

int32_t SdkImplMediaRecorder::OnMediaRecordEvent(int32_t event, int64_t value) {
  SDK_LOG(LS_INFO) << "OnMediaRecordEvent event: " << event;
  if (listener_) listener_->OnMediaRecordEvent(event, value);
  return 0;
}
