#ifndef WEBRTC_VIDEO_RTP_STREAMS_SYNCHRONIZER_H_
#define WEBRTC_VIDEO_RTP_STREAMS_SYNCHRONIZER_H_

#include <stdint.h>

#include <memory>

#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/system_wrappers/include/module.h"
#include "webrtc/video/stream_synchronization.h"
#include "webrtc/video/syncable_stream.h"

namespace webrtc {

// Keeps one video receive stream in lip sync with the audio stream of its
// sync group: once a second, on the process thread, it maps both streams'
// newest packets onto the sender's clock and asks both for a new minimum
// playout delay. It also answers, for a rendered picture, how far it stands
// from the audio being played.
//
// Locks: `audio_lock_` keeps the audio stream alive while it is called;
// `lock_` guards the filter and the measurements and is never held while a
// stream is called, so a stream may call back (for instance GetSyncOffset
// from its rendering path). Order: `audio_lock_` before `lock_`. The video
// stream owns the synchroniser and is called with no lock held.
class RtpStreamsSynchronizer : public Module {
 public:
  // What the last round decided, for the statistics.
  struct SyncValues {
    int32_t min_a = 0;       // Minimum playout delay given to audio.
    int32_t cur_diff = 0;    // Video delay + relative delay - audio delay.
    int32_t buf_a = 0;       // Audio's current delay.
    int32_t trans_diff = 0;  // The measured relative delay.
  };

  explicit RtpStreamsSynchronizer(SyncableStream* video_stream);
  ~RtpStreamsSynchronizer();
  RtpStreamsSynchronizer(const RtpStreamsSynchronizer&) = delete;
  RtpStreamsSynchronizer& operator=(const RtpStreamsSynchronizer&) = delete;

  // Synchronise with `audio_stream`, or with nothing (null). The same stream
  // again keeps the filter; another one starts it afresh. Once this returns,
  // a stream replaced is no longer called.
  void SetAudioStream(SyncableStream* audio_stream);

  // Module.
  int64_t TimeUntilNextProcess() override;
  void Process() override;

  // For a picture of `rtp_timestamp` rendered at `render_time_ms`: false
  // without an audio stream (outputs untouched) or without both clocks; the
  // last round's values are written whenever there is an audio stream.
  bool GetSyncOffset(uint32_t rtp_timestamp, int64_t render_time_ms, int64_t* offset_ms,
                     double* estimated_freq_khz, SyncValues* values) const;

 private:
  static bool UpdateMeasurements(const SyncableStream::Info& info,
                                 StreamSynchronization::Measurements* measurements);
  // The round's targets from the two infos, or false.
  bool ComputeTargets(const SyncableStream::Info& audio_info,
                      const std::optional<SyncableStream::Info>& video_info, bool avsync_opt,
                      int* target_audio_delay_ms, int* target_video_delay_ms)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);

  SyncableStream* const video_stream_;
  rtc::CriticalSection audio_lock_;
  SyncableStream* audio_stream_ RTC_GUARDED_BY(audio_lock_) = nullptr;
  rtc::CriticalSection lock_;
  SyncValues last_values_ RTC_GUARDED_BY(lock_);
  std::unique_ptr<StreamSynchronization> sync_ RTC_GUARDED_BY(lock_);
  StreamSynchronization::Measurements audio_measurement_ RTC_GUARDED_BY(lock_);
  StreamSynchronization::Measurements video_measurement_ RTC_GUARDED_BY(lock_);
  // Process thread only.
  int64_t last_run_ns_;
};

}  // namespace webrtc

#endif  // WEBRTC_VIDEO_RTP_STREAMS_SYNCHRONIZER_H_
