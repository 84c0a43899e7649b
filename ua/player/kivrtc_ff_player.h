#ifndef UA_PLAYER_KIVRTC_FF_PLAYER_H_
#define UA_PLAYER_KIVRTC_FF_PLAYER_H_

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ua/player/ff_player_handlers.h"
#include "ua/player/ff_video_state.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

extern "C" {
#include <libavutil/dict.h>
}

// The playback pipeline: opens a file or URL with FFmpeg on its read thread
// "FFP_FRT", decodes audio and video on "FFP_ADT" and "FFP_VDT", paces them
// on "FFP_PT" and hands 16-bit PCM and I420 pictures to the data handler.
// States and messages go to the event handler on the thread that makes
// them. Operations come from one caller thread; results are 0, or -1 when
// refused in the current state (logged).
class FFPlayer {
 public:
  FFPlayer();
  virtual ~FFPlayer();
  FFPlayer(const FFPlayer&) = delete;
  FFPlayer& operator=(const FFPlayer&) = delete;

  virtual int Init();
  // Frees the options and, for the last initialised player, FFmpeg's
  // network layer; does not stop playback.
  virtual int Uninit();
  virtual int Prepare(const char* path);
  virtual int Start();
  virtual int Stop();
  virtual int Pause();
  virtual int Resume();
  virtual int SeekTo(uint64_t position_ms);
  virtual int64_t GetCurrentPosition();
  virtual int64_t GetDuration();
  virtual void SetEventHandler(FFPlayerEventHandler* handler);
  virtual void SetDataHandler(FFPlayerDataHandler* handler);

  int32_t state() const { return state_; }
  // The format options of the current run ("timeout", "reconnect" for http).
  const AVDictionary* format_options() const { return format_opts_; }

 private:
  // Control.
  void ChangeState(int32_t state);
  void Notify(int msg, int arg);
  void PlaybackStart();
  void PlaybackAbort();
  void CloseRun();
  int ReopenAndWait();

  // Stream open and the read thread.
  VideoState* StreamOpen(const std::string& path);
  void StreamClose(VideoState* is);
  void StreamSeek(VideoState* is, int64_t pos, int64_t rel, bool by_bytes);
  void ReadThread(VideoState* is);
  bool ReadSetUp(VideoState* is, AVFormatContext** ic_out);
  // False when the run failed.
  bool ReadLoop(VideoState* is);
  void EndBuffering();
  void StartBuffering();

  // Decoders.
  int StreamComponentOpen(VideoState* is, int stream_index);
  void StreamComponentClose(VideoState* is, int stream_index);
  int DecodeFrame(VideoState* is, Decoder* d, AVFrame* frame, int64_t* own_pts);
  int GetPacketBuffering(Decoder* d, AVPacket* packet, int* serial);
  void AudioDecodeThread(VideoState* is);
  void VideoDecodeThread(VideoState* is);
  int GetVideoFrame(VideoState* is, AVFrame* frame, int64_t* own_pts);

  // Playback.
  SyncType MasterSyncType(VideoState* is);
  double MasterClock(VideoState* is);
  void PlaybackThread(VideoState* is);
  void Refresh(VideoState* is, double* remaining);
  bool AudioStartHeld(VideoState* is);
  void AudioDisplay(VideoState* is);
  void VideoDisplay(VideoState* is);
  double ComputeTargetDelay(VideoState* is, double delay);
  double FrameDuration(VideoState* is, const QueuedFrame* a, const QueuedFrame* b);
  void TogglePause(VideoState* is);
  void UpdateExternalClockSpeed(VideoState* is);
  int NotifyAudioData(const PlayerAudioFrame& frame);
  int NotifyVideoData(const PlayerVideoFrame& frame);

  std::string input_path_;
  AVPacket* flush_packet_ = nullptr;
  std::thread playback_thread_;
  std::atomic<bool> playback_stop_{false};
  std::atomic<FFPlayerEventHandler*> event_handler_{nullptr};
  std::atomic<FFPlayerDataHandler*> data_handler_{nullptr};
  std::atomic<VideoState*> video_state_{nullptr};
  std::atomic<int32_t> state_{kMediaPlayerStateIdle};

  // Per run, used by the playback thread only (reset after it is joined).
  bool first_frame_ = false;
  bool first_video_frame_ = false;
  bool first_audio_frame_ = false;
  bool convert_logged_ = false;
  // When the first audio of the run began to wait for the first picture (0:
  // not yet).
  double audio_start_held_since_ = 0;
  int32_t video_frames_ = 0;
  int64_t video_frames_start_us_ = 0;
  uint64_t last_video_timestamp_ms_ = 0;
  uint64_t last_audio_timestamp_ms_ = 0;
  int32_t divergence_logs_ = 0;
  std::vector<uint8_t> pcm_;

  rtc::Mutex mutex_;
  std::condition_variable_any prepared_;
  char error_text_[256] = {};
  // Flipped and notified under one lock: a decoder thread starts a spell and
  // the read thread ends it, and their notices must reach the handler in the
  // order of the flips (an end before its start left a spell open forever).
  rtc::Mutex buffering_mutex_;
  bool buffering_ RTC_GUARDED_BY(buffering_mutex_) = false;
  std::atomic<int32_t> frame_rate_{0};
  bool initialised_ = false;
  AVDictionary* format_opts_ = nullptr;
  AVDictionary* codec_opts_ = nullptr;
};

#endif  // UA_PLAYER_KIVRTC_FF_PLAYER_H_
