#include "ua/api/sdk_impl/audio_data_callback.h"

#include "ua/api/sdk_impl/media_input_stream_manager.h"
#include "ua/api/sdk_impl/modules/sdk_log.h"

int AudioDataCallback::InitEvent(int32_t sample_rate, int32_t channels, int32_t sample_type) {
  rtc::MutexLock hold(&mutex_);
  if (handle_ > 0) return handle_;
  const int handle = manager_->AddAudioStream(AudioStreamConfig{channels, sample_rate, sample_type});
  if (handle <= 0) {
    SDK_LOG(LS_ERROR) << "AudioDataCallback::InitEvent, no stream for " << sample_rate << " Hz, "
                      << channels << " channels";
    return -1;
  }
  handle_ = handle;
  sample_rate_ = sample_rate;
  channels_ = channels;
  manager_->SetAudioStreamPlayoutState(handle, false);
  return handle;
}

int AudioDataCallback::OnRecordedData(const int16_t* samples, uint32_t length) {
  rtc::MutexLock hold(&mutex_);
  if (handle_ <= 0) return -1;
  // In the stream's own format: the manager's last added format may be
  // another stream's, whose rate and channels would misread these samples.
  return manager_->PushAudioStreamRawData(handle_, length, samples, sample_rate_, channels_);
}

int AudioDataCallback::CloseEvent() {
  rtc::MutexLock hold(&mutex_);
  if (handle_ <= 0) return -1;
  const int result = manager_->RemoveAudioStream(handle_);
  handle_ = 0;
  return result;
}

int AudioDataCallback::handle() {
  rtc::MutexLock hold(&mutex_);
  return handle_;
}
