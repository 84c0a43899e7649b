#ifndef UA_PLAYER_FF_VIDEO_STATE_H_
#define UA_PLAYER_FF_VIDEO_STATE_H_

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <string>
#include <thread>

#include "ua/player/ff_clock.h"
#include "ua/player/ff_frame_queue.h"
#include "ua/player/ff_packet_queue.h"
#include "webrtc/rtc_base/mutex.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

// One stream's decoder: packets from its queue into its codec, frames out.
struct Decoder {
  AVPacket* pending = nullptr;  // refused by the codec, sent again
  AVPacket* packet = nullptr;   // the packet being decoded
  PacketQueue* queue = nullptr;
  AVCodecContext* codec = nullptr;
  int packet_serial = -1;
  // The packet serial at which the codec reached its end; 0 while not.
  std::atomic<int> finished{0};
  bool packet_pending = false;
  int64_t start_pts = AV_NOPTS_VALUE;
  AVRational start_pts_tb{0, 1};
  int64_t next_pts = AV_NOPTS_VALUE;
  AVRational next_pts_tb{0, 1};
  std::thread thread;
  bool last_packet_empty = false;
};

enum class SyncType { kAudio = 0, kVideo = 1, kExternal = 2 };

// Everything of one playback run of one source, from open to close.
struct VideoState {
  explicit VideoState(const AVPacket* flush_packet)
      : videoq(flush_packet), audioq(flush_packet), subtitleq(flush_packet),
        audclk(audioq.serial_pointer()), vidclk(videoq.serial_pointer()) {}

  std::thread read_thread;
  std::atomic<bool> abort_request{false};
  std::atomic<bool> force_refresh{false};
  std::atomic<bool> paused{false};
  bool last_paused = false;
  std::atomic<bool> queue_attachments_request{false};
  std::atomic<bool> seek_req{false};
  int seek_flags = 0;
  int64_t seek_pos = 0;  // microseconds
  int64_t seek_rel = 0;
  std::atomic<int> read_pause_return{0};
  AVFormatContext* ic = nullptr;
  bool realtime = false;

  PacketQueue videoq;
  PacketQueue audioq;
  PacketQueue subtitleq;

  Clock audclk;
  Clock vidclk;
  Clock extclk;

  FrameQueue pictq;
  FrameQueue subpq;
  FrameQueue sampq;

  Decoder auddec;
  Decoder viddec;
  Decoder subdec;

  std::atomic<int> audio_stream{-1};
  std::atomic<int> av_sync_type{0};
  AVStream* audio_st = nullptr;

  int frame_drops_early = 0;
  int frame_drops_late = 0;

  // -1 while the read thread picks the streams, 0 with video, else 2.
  std::atomic<int> show_mode{-1};
  double last_vis_time = 0;

  std::atomic<int> subtitle_stream{-1};
  AVStream* subtitle_st = nullptr;

  // The frame timers, used by the playback thread only; a resume hands it
  // their new start.
  double frame_timer = 0;
  double audio_frame_timer = 0;
  std::atomic<double> resume_time{0};
  std::atomic<bool> timers_reset{false};
  double frame_last_filter_delay = 0;

  std::atomic<int> video_stream{-1};
  AVStream* video_st = nullptr;
  bool video_is_attached_pic = false;

  double max_frame_duration = 3600.0;

  std::atomic<bool> eof{false};
  std::string filename;
  std::atomic<bool> step{false};
  int last_video_stream = -1, last_audio_stream = -1, last_subtitle_stream = -1;

  // The read thread's waits.
  rtc::Mutex wait_mutex;
  std::condition_variable_any continue_read_thread;
  // Set (under the player's mutex) when the read thread ended.
  bool read_thread_ended = false;
};

#endif  // UA_PLAYER_FF_VIDEO_STATE_H_
