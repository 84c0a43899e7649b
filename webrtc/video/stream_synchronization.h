#ifndef WEBRTC_VIDEO_STREAM_SYNCHRONIZATION_H_
#define WEBRTC_VIDEO_STREAM_SYNCHRONIZATION_H_

#include <stdint.h>

#include "webrtc/system_wrappers/include/rtp_to_ntp_estimator.h"

namespace webrtc {

// The arithmetic of lip sync between one audio and one video stream: how
// far video lags audio against the sender's clock, and a slow filter of that
// lag that moves one of the two playout delays at a time, by at most 80 ms.
class StreamSynchronization {
 public:
  // Where one stream's newest packet stands, and its sender's clock.
  struct Measurements {
    RtpToNtpEstimator rtp_to_ntp;
    int64_t latest_receive_time_ms = 0;
    uint32_t latest_timestamp = 0;
  };

  StreamSynchronization(int video_stream_id, int audio_stream_id);
  StreamSynchronization(const StreamSynchronization&) = delete;
  StreamSynchronization& operator=(const StreamSynchronization&) = delete;

  // How much later video arrives than audio relative to their capture
  // times, written out in any case; false when a capture time is unknown,
  // video's is negative, or the delay lies beyond +-10000 ms.
  static bool ComputeRelativeDelay(const Measurements& audio, const Measurements& video,
                                   int* relative_delay_ms);

  // Filters the difference and, once it averages 30 ms or more, answers the
  // new target delays (true). `target_video_delay_ms` comes in holding the
  // video stream's current delay. `cap_audio_delay` keeps audio's extra delay
  // within 500 ms of the base target.
  bool ComputeDelays(int relative_delay_ms, int current_audio_delay_ms, bool cap_audio_delay,
                     int* target_audio_delay_ms, int* target_video_delay_ms);

 private:
  int32_t extra_video_delay_ms_ = 0;
  int32_t last_video_delay_ms_ = 0;
  int32_t extra_audio_delay_ms_ = 0;
  int32_t last_audio_delay_ms_ = 0;
  const int32_t video_stream_id_;
  const int32_t audio_stream_id_;
  // Never changed here: the delays move above 0.
  const int32_t base_target_delay_ms_ = 0;
  int32_t average_difference_ms_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_VIDEO_STREAM_SYNCHRONIZATION_H_
