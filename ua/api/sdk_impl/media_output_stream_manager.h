#ifndef UA_API_SDK_IMPL_MEDIA_OUTPUT_STREAM_MANAGER_H_
#define UA_API_SDK_IMPL_MEDIA_OUTPUT_STREAM_MANAGER_H_

#include <stdint.h>

#include <functional>
#include <memory>

#include "ua/api/sdk_impl/media_stream_engine_format.h"

class audioOutputStreamImpl;

// The application's external PCM outputs: streams of the one external PCM
// engine that are played locally and never published. A checking front of
// that engine; no lock of its own. Made by the SDK core on first request,
// destroyed through Release.
class MediaOutputStreamManager {
 public:
  // `engine` may be null (no provider). `release` is the owner's release of
  // this interface.
  MediaOutputStreamManager(std::shared_ptr<audioOutputStreamImpl> engine,
                           std::function<void()> release);
  virtual ~MediaOutputStreamManager();
  MediaOutputStreamManager(const MediaOutputStreamManager&) = delete;
  MediaOutputStreamManager& operator=(const MediaOutputStreamManager&) = delete;

  // The new handle, not published; -1 for an unusable format, without an
  // engine or when the engine refuses.
  virtual int AddAudioStream(const AudioStreamConfig& config);
  // Empties and frees the stream; 0.
  virtual int RemoveAudioStream(int handle);
  // The engine's plain push: 0, -1 unknown handle, 0x01070101 full.
  virtual int PushAudioStreamData(int handle, uint32_t length, const int16_t* samples);
  // 0; 0x01070101 when full; -1 for an unusable format or unknown handle.
  virtual int SendAudioRenderData(int handle, uint32_t length, const int16_t* samples,
                                  int32_t sample_rate, int32_t channels);
  virtual int SetStreamPlayoutVolScal(int handle, int volume);
  virtual int GetStreamPlayoutVolScal(int handle);
  // Closes the engine (when the input manager does not hold it) and asks
  // the owner to release this manager, which destroys it.
  virtual void Release();

 private:
  MediaStreamEngineUse engine_use_;
  audioOutputStreamImpl* const engine_;
  std::function<void()> release_;
};

#endif  // UA_API_SDK_IMPL_MEDIA_OUTPUT_STREAM_MANAGER_H_
