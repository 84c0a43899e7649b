#ifndef UA_PROVIDER_MODULES_AUDIO_ACCOMPANIMENT_H_
#define UA_PROVIDER_MODULES_AUDIO_ACCOMPANIMENT_H_

#include <atomic>
#include <string>

class SharedVoiceEngine;

// Plays an audio file into the call as microphone input (the transmit
// mixer's file, heard by every sending channel), mixed with the captured
// sound or in its place, and sets its volume. Each operation blocks on the
// worker thread. The playing flag follows only its own successful starts
// and stops.
class AudioAccompaniment {
 public:
  explicit AudioAccompaniment(SharedVoiceEngine* voice_engine);
  virtual ~AudioAccompaniment();
  AudioAccompaniment(const AudioAccompaniment&) = delete;
  AudioAccompaniment& operator=(const AudioAccompaniment&) = delete;

  // 0 when the voice engine plays the file (format 1 WAV; 7, 8, 9, 10 PCM
  // at 16, 8, 32, 48 kHz); -1 when playing already, when the transmit
  // mixer's file player is taken or when the engine refuses.
  int StartPlayingFileAsMicrophone(const std::string& path, bool loop, bool mix_with_microphone,
                                   int format);
  // 0 when the playing stopped; -1 when none plays or the engine refuses.
  int StopPlayingFileAsMicrophone();
  // 0 when the file's scaling became volume / 50; -1 above 100, with no
  // file playing or when the engine refuses.
  int SetAudioVolume(unsigned volume);

 private:
  SharedVoiceEngine* const voice_engine_;
  std::atomic<int> playing_{0};
};

#endif  // UA_PROVIDER_MODULES_AUDIO_ACCOMPANIMENT_H_
