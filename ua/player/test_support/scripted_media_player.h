#ifndef UA_PLAYER_TEST_SUPPORT_SCRIPTED_MEDIA_PLAYER_H_
#define UA_PLAYER_TEST_SUPPORT_SCRIPTED_MEDIA_PLAYER_H_

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "ua/player/kivrtc_media_player.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread.h"
#include "webrtc/rtc_base/thread_annotations.h"

// A media player that plays a script instead of a media file. Prepare opens
// the path as a file of "key=value" lines:
//   duration (ms), width, height, fps (the video; none without width),
//   sample_rate, channels (the audio; none without sample_rate),
//   frames (pictures and 10 ms audio blocks delivered per Start, default 1).
// A path that cannot be opened as a file ends in ERROR with the stream-failed
// event, as the real player does for a source it cannot open.
//
// Like the real player it reports PREPARED, STARTED, media, seeks and
// progress on a thread of its own and the states that its operations make
// (PREPARING, PAUSED, STOPPED) on the caller's thread. After each Start it
// reports the position 1000 ms further on, after a seek the target.
class ScriptedMediaPlayer : public MediaPlayer {
 public:
  // The factory to install with MediaPlayer::SetFactory.
  static std::unique_ptr<MediaPlayer> Create();
  // The players alive now, oldest first.
  static std::vector<ScriptedMediaPlayer*> Live();

  ScriptedMediaPlayer();
  ~ScriptedMediaPlayer() override;

  int Init() override;
  int Uninit() override;
  void SetEventHandler(MediaPlayerEventHandler* handler) override;
  void SetDataHandler(MediaPlayerDataHandler* handler) override;
  int Prepare(const char* path_or_url) override;
  int Start() override;
  int Stop() override;
  int Pause() override;
  int Resume() override;
  int SeekTo(uint64_t position_ms) override;
  int64_t GetDuration() override;
  int64_t GetCurrentPosition() override;

  // Delivers one more picture and one more audio block now, as during play.
  void DeliverMedia();
  // Returns once everything the player's thread was given has run.
  void Flush();
  // What the data handler answered, in delivery order.
  std::vector<int> video_results();
  std::vector<int> audio_results();
  int32_t state() const { return state_; }

 private:
  struct Script {
    int64_t duration_ms = 0;
    int width = 0, height = 0, fps = 0;
    int sample_rate = 0, channels = 0;
    int frames = 1;
  };

  void SetState(int32_t state);
  void OpenOnThread(const std::string& path);
  void PlayOnThread();
  void DeliverVideoOnThread();
  void DeliverAudioOnThread();
  void ReportProgressOnThread(uint64_t position_ms);
  Script script();

  std::unique_ptr<rtc::Thread> thread_;
  std::atomic<int32_t> state_{kMediaPlayerStateIdle};
  std::atomic<MediaPlayerEventHandler*> events_{nullptr};
  std::atomic<MediaPlayerDataHandler*> data_{nullptr};
  rtc::Mutex mutex_;
  Script script_ RTC_GUARDED_BY(mutex_);
  bool opened_ RTC_GUARDED_BY(mutex_) = false;
  uint64_t position_ms_ RTC_GUARDED_BY(mutex_) = 0;
  std::vector<int> video_results_ RTC_GUARDED_BY(mutex_);
  std::vector<int> audio_results_ RTC_GUARDED_BY(mutex_);
};

#endif  // UA_PLAYER_TEST_SUPPORT_SCRIPTED_MEDIA_PLAYER_H_
