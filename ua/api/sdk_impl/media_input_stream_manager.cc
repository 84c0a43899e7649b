#include "ua/api/sdk_impl/media_input_stream_manager.h"

#include "ua/api/sdk_impl/audio_data_callback.h"
#include "ua/api/sdk_impl/modules/sdk_log.h"
#include "ua/nexo_shm/nexo_ipc_shm_queue.h"
#include "ua/provider/modules/audio_output_stream_impl.h"

namespace {

constexpr int kStreamBufferFull = 0x01070101;

}  // namespace

MediaInputStreamManager::MediaInputStreamManager(std::shared_ptr<audioOutputStreamImpl> engine,
                                                 std::function<void()> release)
    : engine_use_(engine, true),
      engine_(engine.get()),
      release_(std::move(release)),
      audio_data_callback_(std::make_shared<AudioDataCallback>(this)) {
  SDK_LOG(LS_INFO) << "MediaInputStreamManager";
}

MediaInputStreamManager::~MediaInputStreamManager() {
  SDK_LOG(LS_INFO) << "~MediaInputStreamManager";
  engine_use_.Release();
  audio_data_callback_.reset();
}

int MediaInputStreamManager::EnableSystemAudioRecording(bool enable) {
  SDK_LOG(LS_INFO) << "EnableSystemAudioRecording---flag=" << enable;
  return -1;
}

bool MediaInputStreamManager::IsSystemAudioRecording() {
  SDK_LOG(LS_INFO) << "IsSystemAudioRecording---ret=" << false;
  return false;
}

int MediaInputStreamManager::SetSystemAudioRecordingVolScal(int volume) {
  SDK_LOG(LS_INFO) << "SetSystemAudioRecordingVolScal---volume=" << volume;
  return -1;
}

int MediaInputStreamManager::GetSystemAudioRecordingVolScal() { return 0; }

int MediaInputStreamManager::AddAudioStream(const AudioStreamConfig& config) {
  SDK_LOG(LS_INFO) << "AddAudioStream";
  if (!IsUsableShmPcmFormat(static_cast<uint32_t>(config.sample_rate), 1)) {
    SDK_LOG(LS_ERROR) << "MediaInputStreamManager::AddAudioStream, input samplerate not supported!, samplerate: "
                      << config.sample_rate;
    return -1;
  }
  if (config.channels != 1 && config.channels != 2) {
    SDK_LOG(LS_ERROR) << "MediaInputStreamManager::AddAudioStream, input channel not supported!, channel: "
                      << config.channels;
    return -1;
  }
  if (!engine_) {
    SDK_LOG(LS_ERROR) << "MediaInputStreamManager::AddAudioStream, no external PCM engine";
    return -1;
  }
  engine_use_.FollowEngineMode();
  const int handle = engine_->createStream(config.sample_rate, config.channels);
  if (handle < 0) {
    // -2: the engine holds its maximum of streams.
    SDK_LOG(LS_ERROR) << "MediaInputStreamManager::AddAudioStream, the engine refused: " << handle;
    return handle;
  }
  last_config_ = config;
  SDK_LOG(LS_INFO) << "AddAudioStream success, handle = " << handle;
  return handle;
}

int MediaInputStreamManager::RemoveAudioStream(int handle) {
  SDK_LOG(LS_INFO) << "RemoveAudioStream---stream_handle=" << handle;
  return engine_ ? engine_->freeStream(handle) : -1;
}

int MediaInputStreamManager::Push(int handle, uint32_t length, const int16_t* samples,
                                  int32_t sample_rate, int32_t channels) {
  if (!engine_ || !samples) return -1;
  if (CheckPushedPcm("MediaInputStreamManager", length, sample_rate, channels) != 0) return -1;
  const int result = engine_->pushRawStreamData(handle, samples, length, sample_rate, channels);
  return result == -2 ? kStreamBufferFull : result;
}

int MediaInputStreamManager::PushAudioStreamData(int handle, uint32_t length,
                                                 const int16_t* samples) {
  return Push(handle, length, samples, last_config_.sample_rate, last_config_.channels);
}

int MediaInputStreamManager::PushAudioStreamRawData(int handle, uint32_t length,
                                                    const int16_t* samples, int32_t sample_rate,
                                                    int32_t channels) {
  return Push(handle, length, samples, sample_rate, channels);
}

int MediaInputStreamManager::ClearAudioCache(int handle) {
  return engine_ ? engine_->ClearAudioCache(handle) : -1;
}

int MediaInputStreamManager::UpdateAudioStreamConfig(int handle, const AudioStreamConfig&) {
  return engine_ && engine_->GetStreamVolScal(handle) >= 0 ? 0 : -1;
}

int MediaInputStreamManager::SetMixedWithMic(bool mixed) {
  SDK_LOG(LS_INFO) << "SetMixedWithMic mixed:" << mixed;
  return engine_ ? engine_->setMixedWithMic(mixed) : -1;
}

int MediaInputStreamManager::SetStreamVolScal(int handle, int volume) {
  return engine_ ? engine_->SetStreamVolScal(handle, volume) : -1;
}

int MediaInputStreamManager::GetStreamVolScal(int handle) {
  return engine_ ? engine_->GetStreamVolScal(handle) : 0;
}

int MediaInputStreamManager::SetStreamPlayoutVolScal(int handle, int volume) {
  SDK_LOG(LS_INFO) << "SetStreamVolScal = " << volume;
  return engine_ ? engine_->SetStreamPlayoutVolScal(handle, volume) : -1;
}

int MediaInputStreamManager::GetStreamPlayoutVolScal(int handle) {
  return engine_ ? engine_->GetStreamPlayoutVolScal(handle) : 0;
}

int MediaInputStreamManager::SetStreamPublishVolScal(int handle, int volume) {
  SDK_LOG(LS_INFO) << "SetStreamVolScal = " << volume;
  return engine_ ? engine_->SetStreamPublishVolScal(handle, volume) : -1;
}

int MediaInputStreamManager::GetStreamPublishVolScal(int handle) {
  return engine_ ? engine_->GetStreamPublishVolScal(handle) : 0;
}

void MediaInputStreamManager::Release() {
  SDK_LOG(LS_INFO) << "Release";
  engine_use_.Release();
  std::function<void()> release = std::move(release_);
  if (release) release();  // destroys this manager: nothing may follow
}

int MediaInputStreamManager::SetAudioStreamConfig(int handle,
                                                  AudioStreamDataRequestObserver* observer) {
  return engine_ ? engine_->UpdateAudioStreamConfig(handle, 1, observer) : -1;
}

int MediaInputStreamManager::SetAudioStreamState(int handle, bool publish) {
  SDK_LOG(LS_INFO) << "SetAudioStreamState handle:" << handle << " state:" << publish;
  return engine_ ? engine_->SetAudioStreamState(handle, publish) : -1;
}

int MediaInputStreamManager::SetAudioStreamPlayoutState(int handle, bool playout) {
  SDK_LOG(LS_INFO) << "SetAudioStreamPlayoutState handle:" << handle << " state:" << playout;
  return engine_ ? engine_->SetAudioStreamPlayoutState(handle, playout) : -1;
}

int MediaInputStreamManager::GetChannels() { return engine_use_.format().channels; }
