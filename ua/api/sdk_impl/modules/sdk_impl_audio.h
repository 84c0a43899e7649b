#ifndef UA_API_SDK_IMPL_MODULES_SDK_IMPL_AUDIO_H_
#define UA_API_SDK_IMPL_MODULES_SDK_IMPL_AUDIO_H_

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>

#include "ua/api/audio_module/audio_file_decoder.h"
#include "ua/api/sdk_impl/modules/sdk_recorders.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

class AudioMixingManger;
class SDKEventListener;
class audioOutputStreamImpl;

// The SDK core's audio mixing and sound-effect operations over the
// sound-effect registry, made on first use and kept, and its audio file
// recording over the process's audio file recorder. Every operation holds
// the module lock for its whole run; nested steps use the locked forms. The
// registry's listener is the SDK core's proxy, which only posts.
class SdkImplAudio {
 public:
  using StreamObjectSource = std::function<std::shared_ptr<audioOutputStreamImpl>()>;

  SdkImplAudio(SDKEventListener* listener, StreamObjectSource streams,
               AudioFileDecoderFactory make_decoder = CreateWavWrapper);
  ~SdkImplAudio();

  // The mixing stream (sound id -1). Starts: 0, or -1 for cycles 0 or below
  // -1; the file's own failure reaches the listener as state 107.
  int32_t StartAudioMixing(const std::string& file, bool local_play, bool replace_microphone,
                           int32_t cycles);
  int32_t StopAudioMixing();
  int32_t SetAudioMixingVolume(int32_t volume);
  int32_t GetAudioMixingVolume();
  int32_t SetAudioMixingPublishVolume(int32_t volume);
  int32_t GetAudioMixingPublishVolume();
  int32_t SetAudioMixingPlayoutVolume(int32_t volume);
  int32_t GetAudioMixingPlayoutVolume();
  int32_t PauseAudioMixing();
  int32_t ResumeAudioMixing();
  int32_t GetAudioMixingDuration();
  int32_t GetAudioMixingCurrentPosition();
  int32_t SetAudioMixingPosition(int64_t position);

  // Sound effects (positive sound ids).
  int32_t PreloadAudioEffect(int32_t sound_id, const std::string& path);
  int32_t UnloadAudioEffect(int32_t sound_id);
  int32_t PlayAudioEffect(int32_t sound_id, const std::string& path, int32_t cycles, bool publish);
  int32_t StopAudioEffect(int32_t sound_id);
  int32_t SetAudioEffectPublishVolume(int32_t sound_id, int32_t volume);
  int32_t GetAudioEffectPublishVolume(int32_t sound_id);
  int32_t SetAudioEffectPlayoutVolume(int32_t sound_id, int32_t volume);
  int32_t GetAudioEffectPlayoutVolume(int32_t sound_id);
  int32_t PauseAudioEffect(int32_t sound_id);
  int32_t ResumeAudioEffect(int32_t sound_id);

  // Audio file recording (sdk_impl_audio_recording.cc). ".aac" or ".wav"
  // anywhere in the path picks the format; each start makes a new recorder.
  // 0, or -1 (logged); a start whose file cannot be made still counts as
  // recording until the stop.
  int32_t StartAudioRecording(const char* path, int32_t sample_rate, int32_t quality);
  // The recorder's stop result; -1 when not recording or without a recorder.
  int32_t StopAudioRecording();

 private:
  AudioMixingManger* Registry() RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  int32_t StopAudioMixingLocked() RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  int32_t StopAudioEffectLocked(int32_t sound_id) RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);

  SDKEventListener* const listener_;
  const StreamObjectSource streams_;
  const AudioFileDecoderFactory make_decoder_;
  rtc::Mutex mutex_;
  std::unique_ptr<AudioMixingManger> registry_ RTC_GUARDED_BY(mutex_);
  bool replace_microphone_ RTC_GUARDED_BY(mutex_) = false;
  bool audio_file_recording_ RTC_GUARDED_BY(mutex_) = false;
  std::unique_ptr<SdkAudioFileRecorder> audio_file_recorder_ RTC_GUARDED_BY(mutex_);
};

#endif  // UA_API_SDK_IMPL_MODULES_SDK_IMPL_AUDIO_H_
