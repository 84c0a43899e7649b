#ifndef UA_PLAYER_FF_MEDIA_PLAYER_H_
#define UA_PLAYER_FF_MEDIA_PLAYER_H_

#include <atomic>
#include <memory>
#include <thread>

#include "ua/player/ff_player_handlers.h"
#include "ua/player/kivrtc_ff_player.h"
#include "ua/player/kivrtc_media_player.h"

// The media player over one FFPlayer pipeline: relays the pipeline's state
// changes, seek completions and errors to the event handler, its media to the
// data handler, and reports the position about once a second on a progress
// thread that runs from a successful Start to the next Stop or Uninit.
class FFMediaPlayer : public MediaPlayer,
                      private FFPlayerEventHandler,
                      private FFPlayerDataHandler {
 public:
  FFMediaPlayer();
  // Plays through `pipeline` (tests give a scripted one).
  explicit FFMediaPlayer(std::unique_ptr<FFPlayer> pipeline);
  ~FFMediaPlayer() override;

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

  int32_t state() const { return state_; }
  FFPlayerEventHandler* pipeline_event_handler() { return this; }
  FFPlayerDataHandler* pipeline_data_handler() { return this; }

 private:
  // FFPlayerEventHandler, FFPlayerDataHandler: called on the pipeline's threads.
  void OnMsgNotify(int msg, int arg) override;
  void OnCodecMsgNotify(const PlayerCodecParams* params) override;
  int OnVideoData(PlayerVideoFrame frame) override;
  int OnAudioData(PlayerAudioFrame frame) override;
  int OnVideoInfoChange(int width, int height, int fps) override;

  void StopProgress();
  void ProgressThread();

  std::atomic<int32_t> state_{kMediaPlayerStateIdle};
  std::atomic<uint64_t> last_progress_ms_{0};
  std::atomic<MediaPlayerEventHandler*> event_handler_{nullptr};
  std::atomic<MediaPlayerDataHandler*> data_handler_{nullptr};
  std::unique_ptr<FFPlayer> player_;
  std::thread progress_thread_;
  std::atomic<bool> progress_stop_{false};
};

#endif  // UA_PLAYER_FF_MEDIA_PLAYER_H_
