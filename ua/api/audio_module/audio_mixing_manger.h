#ifndef UA_API_AUDIO_MODULE_AUDIO_MIXING_MANGER_H_
#define UA_API_AUDIO_MODULE_AUDIO_MIXING_MANGER_H_

#include <stdint.h>

#include <map>
#include <memory>
#include <string>

#include "ua/api/audio_module/audio_accompaniment.h"
#include "webrtc/rtc_base/thread.h"

// The sound-effect registry: one accompaniment per sound id (-1 the mixing
// stream, positive ids sound effects), their starts and stops on a worker
// thread of its own. No lock of its own: the caller serialises every call.
class AudioMixingManger {
 public:
  AudioMixingManger(std::shared_ptr<audioOutputStreamImpl> streams, SDKEventListener* listener,
                    AudioFileDecoderFactory make_decoder = CreateWavWrapper);
  ~AudioMixingManger();
  AudioMixingManger(const AudioMixingManger&) = delete;
  AudioMixingManger& operator=(const AudioMixingManger&) = delete;

  int32_t Preload(int32_t sound_id, const std::string& path);
  int32_t Play(int32_t sound_id, bool local_play, bool replace_microphone, int32_t cycles);
  int32_t RemoveStream(int32_t sound_id);
  bool Find(int32_t sound_id) const;
  std::string GetFilePath(int32_t sound_id) const;

  int32_t SetPublishVolume(int32_t sound_id, int32_t volume);
  int32_t GetPublishVolume(int32_t sound_id);
  int32_t SetPlayoutVolume(int32_t sound_id, int32_t volume);
  int32_t GetPlayoutVolume(int32_t sound_id);
  int32_t Pause(int32_t sound_id);
  int32_t Resume(int32_t sound_id);
  int32_t GetDuration(int32_t sound_id);
  int32_t GetCurrentPosition(int32_t sound_id);
  int32_t SetPosition(int32_t sound_id, int32_t position);

 private:
  struct Entry {
    std::string path;
    std::unique_ptr<Accompaniment> accompaniment;
    bool playing = false;
  };
  // The entry's accompaniment, or null with the refusal logged.
  Accompaniment* Lookup(int32_t sound_id);

  const std::shared_ptr<audioOutputStreamImpl> streams_;
  SDKEventListener* const listener_;
  const AudioFileDecoderFactory make_decoder_;
  std::unique_ptr<rtc::Thread> worker_;
  std::map<int32_t, Entry> entries_;
};

#endif  // UA_API_AUDIO_MODULE_AUDIO_MIXING_MANGER_H_
