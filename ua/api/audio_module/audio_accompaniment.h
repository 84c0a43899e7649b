#ifndef UA_API_AUDIO_MODULE_AUDIO_ACCOMPANIMENT_H_
#define UA_API_AUDIO_MODULE_AUDIO_ACCOMPANIMENT_H_

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ua/api/audio_module/audio_file_decoder.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread.h"
#include "webrtc/rtc_base/thread_annotations.h"

class audioOutputStreamImpl;
class SDKEventListener;

// States reported to the listener for one sound id.
enum AudioPlayingStateCode {
  kAudioPlayingStarted = 100,
  kAudioPlayingRemoved = 101,
  kAudioPlayingPaused = 102,
  kAudioPlayingResumed = 103,
  kAudioPlayingRewound = 104,
  kAudioPlayingStarved = 105,
  kAudioPlayingFedAgain = 106,
  kAudioPlayingFailed = 107,
};

// Plays one audio file into one stream of the external PCM stream object:
// a sending thread reads 100 ms pieces through the decoder and pushes them,
// held to real time by the stream's refusals when its buffer is full.
// Starts and stops run on the worker thread (when asked to) one at a time;
// pause, resume, position and volumes on the caller's thread. The sending
// thread reads only atomics and what a start wrote before starting it.
class Accompaniment {
 public:
  // The largest piece the format check admits: 100 ms at 96 kHz, 8 channels.
  static constexpr size_t kBufferBytes = 96 * 8 * 200;

  Accompaniment(audioOutputStreamImpl* streams, rtc::Thread* worker, SDKEventListener* listener,
                int32_t sound_id, bool use_worker_thread,
                AudioFileDecoderFactory make_decoder = CreateWavWrapper);
  ~Accompaniment();
  Accompaniment(const Accompaniment&) = delete;
  Accompaniment& operator=(const Accompaniment&) = delete;

  // On the worker thread when asked to: posted for the mixing stream (sound
  // id 0 or below, answering 0 at once), invoked for sound effects.
  int32_t StartAudioMixing(const std::string& path, bool local_play, bool replace_microphone,
                           int32_t cycles);
  // The stream handle, or -1 (state 107 sent).
  int32_t StartAudioMixingInternal(const std::string& path, bool local_play,
                                   bool replace_microphone, int32_t cycles);
  int32_t StopAudioMixingInternal();
  int32_t PauseAudioMixing();
  int32_t ResumeAudioMixing();
  int64_t GetAudioMixingDuration();
  int64_t GetAudioMixingCurrentPosition();
  int32_t SetAudioMixingPosition(int64_t position);
  int32_t SetAudioMixingPublishVolume(int32_t volume);
  // Stored for the next start; the registry sets the stream's scale itself.
  void StorePlayoutVolume(int32_t volume) { playout_volume_ = volume; }

  // One step of the sending thread: 0 after a piece, -2 when nothing was
  // read, -1 when the thread must end.
  int32_t SendAudioData();

  uint32_t stream_handle() const { return stream_handle_; }
  int32_t sound_id() const { return sound_id_; }
  bool running() const { return running_; }

 private:
  void SendingLoop();
  // Pushes one read piece, retrying refusals every 50 ms while running.
  void PushPiece(const uint8_t* data, size_t length, const AudioFileFormat& format);
  void LogProgress(int32_t read, size_t piece);
  void SendState(int32_t state);
  int32_t Fail();

  audioOutputStreamImpl* const streams_;
  rtc::Thread* const worker_;
  SDKEventListener* const listener_;
  const int32_t sound_id_;
  const bool use_worker_thread_;
  const std::unique_ptr<AudioFileDecoder> decoder_;

  // Orders pause, resume, duration, position and seek, and guards the path
  // that every state record carries.
  rtc::Mutex control_mutex_;
  std::string file_path_ RTC_GUARDED_BY(control_mutex_);
  // Written by starts on the worker thread before the sending thread runs.
  std::atomic<uint32_t> stream_handle_{0};
  int32_t channels_ = 0;
  int32_t sample_rate_ = 0;
  int16_t bit_depth_ = 16;
  bool local_play_ = false;
  bool replace_microphone_ = false;
  // Counted down by the sending thread only, once it runs.
  int32_t loop_cycles_ = 0;
  std::atomic<int32_t> playout_volume_{50};
  std::atomic<int32_t> publish_volume_{50};
  std::atomic<int64_t> duration_{-1};

  std::thread sending_thread_;
  // Wakes the sending thread's waits when a stop clears running.
  rtc::Event wake_{true, false};
  std::atomic<bool> running_{false};
  std::atomic<bool> starved_{false};
  std::atomic<bool> paused_{false};
  int32_t idle_count_ = 0;
  int64_t last_progress_log_ms_ = -1;
  // Open only with the audio dump switch on at construction.
  FILE* dump_ = nullptr;
  std::vector<uint8_t> buffer_;
};

#endif  // UA_API_AUDIO_MODULE_AUDIO_ACCOMPANIMENT_H_
