#ifndef UA_API_SDK_IMPL_MEDIA_INPUT_STREAM_MANAGER_H_
#define UA_API_SDK_IMPL_MEDIA_INPUT_STREAM_MANAGER_H_

#include <stdint.h>

#include <functional>
#include <memory>

#include "ua/api/sdk_impl/media_stream_engine_format.h"

class AudioDataCallback;
class AudioStreamDataRequestObserver;
class audioOutputStreamImpl;

// The application's external PCM inputs: streams of the one external PCM
// engine whose samples are mixed into what is published (and, per stream,
// played). A checking front of that engine; no lock of its own. Made by
// the SDK core on first request, destroyed through Release.
class MediaInputStreamManager {
 public:
  // `engine` may be null (no provider): setters answer -1, getters 0.
  // `release` is the owner's release of this interface.
  MediaInputStreamManager(std::shared_ptr<audioOutputStreamImpl> engine,
                          std::function<void()> release);
  virtual ~MediaInputStreamManager();
  MediaInputStreamManager(const MediaInputStreamManager&) = delete;
  MediaInputStreamManager& operator=(const MediaInputStreamManager&) = delete;

  // System audio recording does not exist on this platform: -1, false, -1, 0.
  virtual int EnableSystemAudioRecording(bool enable);
  virtual bool IsSystemAudioRecording();
  virtual int SetSystemAudioRecordingVolScal(int volume);
  virtual int GetSystemAudioRecordingVolScal();
  // The new handle; -1 for an unusable format, without an engine or when
  // the engine refuses.
  virtual int AddAudioStream(const AudioStreamConfig& config);
  virtual int RemoveAudioStream(int handle);
  // With the format of the last accepted AddAudioStream. 0; 0x01070101
  // when the stream's buffer is full (nothing taken); -1 otherwise.
  virtual int PushAudioStreamData(int handle, uint32_t length, const int16_t* samples);
  virtual int PushAudioStreamRawData(int handle, uint32_t length, const int16_t* samples,
                                     int32_t sample_rate, int32_t channels);
  virtual int ClearAudioCache(int handle);
  // 0 when the engine holds the handle; changes nothing.
  virtual int UpdateAudioStreamConfig(int handle, const AudioStreamConfig& config);
  virtual int SetMixedWithMic(bool mixed);
  virtual int SetStreamVolScal(int handle, int volume);
  virtual int GetStreamVolScal(int handle);
  virtual int SetStreamPlayoutVolScal(int handle, int volume);
  virtual int GetStreamPlayoutVolScal(int handle);
  virtual int SetStreamPublishVolScal(int handle, int volume);
  virtual int GetStreamPublishVolScal(int handle);
  // Closes the engine (when the output manager does not hold it) and asks
  // the owner to release this manager, which destroys it.
  virtual void Release();
  // Attaches the caller's data-request observer to the stream.
  virtual int SetAudioStreamConfig(int handle, AudioStreamDataRequestObserver* observer);
  virtual int SetAudioStreamState(int handle, bool publish);
  virtual int SetAudioStreamPlayoutState(int handle, bool playout);
  // The channel count the engine was opened with.
  virtual int GetChannels();

  // The sink a system audio recorder would feed (one stream of its own).
  AudioDataCallback* audio_data_callback() { return audio_data_callback_.get(); }

 private:
  int Push(int handle, uint32_t length, const int16_t* samples, int32_t sample_rate,
           int32_t channels);

  MediaStreamEngineUse engine_use_;
  audioOutputStreamImpl* const engine_;
  std::function<void()> release_;
  AudioStreamConfig last_config_{0, 0, 0};
  std::shared_ptr<AudioDataCallback> audio_data_callback_;
};

#endif  // UA_API_SDK_IMPL_MEDIA_INPUT_STREAM_MANAGER_H_
