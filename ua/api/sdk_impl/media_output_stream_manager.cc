#include "ua/api/sdk_impl/media_output_stream_manager.h"

#include "ua/api/sdk_impl/modules/sdk_log.h"
#include "ua/nexo_shm/nexo_ipc_shm_queue.h"
#include "ua/provider/modules/audio_output_stream_impl.h"

namespace {

constexpr int kStreamBufferFull = 0x01070101;

}  // namespace

MediaOutputStreamManager::MediaOutputStreamManager(std::shared_ptr<audioOutputStreamImpl> engine,
                                                   std::function<void()> release)
    : engine_use_(engine, false), engine_(engine.get()), release_(std::move(release)) {
  SDK_LOG(LS_INFO) << "MediaOutputStreamManager";
}

MediaOutputStreamManager::~MediaOutputStreamManager() { engine_use_.Release(); }

int MediaOutputStreamManager::AddAudioStream(const AudioStreamConfig& config) {
  SDK_LOG(LS_INFO) << "AddAudioStream";
  if (!IsUsableShmPcmFormat(static_cast<uint32_t>(config.sample_rate), 1)) {
    SDK_LOG(LS_ERROR) << "MediaOutputStreamManager::AddAudioStream, input samplerate not supported!, samplerate: "
                      << config.sample_rate;
    return -1;
  }
  if (config.channels != 1 && config.channels != 2) {
    SDK_LOG(LS_ERROR) << "MediaOutputStreamManager::AddAudioStream, input channel not supported!, channel: "
                      << config.channels;
    return -1;
  }
  if (!engine_) {
    SDK_LOG(LS_ERROR) << "MediaOutputStreamManager::AddAudioStream, no external PCM engine";
    return -1;
  }
  const int handle = engine_->createStream(config.sample_rate, config.channels);
  // -2: the engine holds its maximum of streams.
  if (handle < 0) {
    SDK_LOG(LS_ERROR) << "add audio stream error";
    return handle;
  }
  engine_->setMixedWithMic(true);
  engine_->SetAudioStreamState(handle, false);
  return handle;
}

int MediaOutputStreamManager::RemoveAudioStream(int handle) {
  if (engine_) {
    engine_->ClearAudioCache(handle);
    engine_->freeStream(handle);
  }
  return 0;
}

int MediaOutputStreamManager::PushAudioStreamData(int handle, uint32_t length,
                                                  const int16_t* samples) {
  if (!engine_) return 0;
  return engine_->PushStreamData(handle, samples, length);
}

int MediaOutputStreamManager::SendAudioRenderData(int handle, uint32_t length,
                                                  const int16_t* samples, int32_t sample_rate,
                                                  int32_t channels) {
  if (!engine_) return 0;
  if (!samples || CheckPushedPcm("MediaOutputStreamManager", length, sample_rate, channels) != 0)
    return -1;
  const int result = engine_->pushRawStreamData(handle, samples, length, sample_rate, channels);
  if (result == -2) return kStreamBufferFull;
  if (result != 0) SDK_LOG(LS_ERROR) << "MediaOutputStreamManager::SendAudioRenderData, ret =" << result;
  return result;
}

int MediaOutputStreamManager::SetStreamPlayoutVolScal(int handle, int volume) {
  SDK_LOG(LS_INFO) << "SetStreamVolScal = " << volume;
  return engine_ ? engine_->SetStreamPlayoutVolScal(handle, volume) : -1;
}

int MediaOutputStreamManager::GetStreamPlayoutVolScal(int handle) {
  const int scale = engine_ ? engine_->GetStreamPlayoutVolScal(handle) : 0;
  SDK_LOG(LS_INFO) << "GetStreamPlayoutVolScal = " << scale;
  return scale;
}

void MediaOutputStreamManager::Release() {
  SDK_LOG(LS_INFO) << "Release";
  engine_use_.Release();
  std::function<void()> release = std::move(release_);
  if (release) release();  // destroys this manager: nothing may follow
}
