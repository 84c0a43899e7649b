#ifndef WEBRTC_VOICE_ENGINE_AUDIO_LEVEL_METER_H_
#define WEBRTC_VOICE_ENGINE_AUDIO_LEVEL_METER_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/api/audio/audio_frame.h"
#include "webrtc/rtc_base/criticalsection.h"

namespace webrtc {

// A coarse speech level 0..9 and a full-range level 0..32767 of a stream of
// 16-bit blocks, refreshed on every eleventh block from the largest sample
// magnitude seen since the last refresh; that maximum then decays to a
// quarter. Computing and reading may come from different threads.
class AudioLevelMeter {
 public:
  AudioLevelMeter();
  AudioLevelMeter(const AudioLevelMeter&) = delete;
  AudioLevelMeter& operator=(const AudioLevelMeter&) = delete;

  // The speech level 0..9 of the last refresh.
  int8_t Level() const;
  // The largest magnitude 0..32767 of the last refresh.
  int16_t LevelFullRange() const;
  // Back to the state of a new meter; the eleven-block cycle restarts.
  void Clear();

  // Counts one block: all samples of the frame, a muted frame as silence.
  void ComputeLevel(const AudioFrame& frame);
  // Counts one block of length_bytes / 2 raw samples.
  void ComputeLevel(const int16_t* samples, size_t length_bytes);

 private:
  void Update(int16_t block_max_abs);

  rtc::CriticalSection lock_;
  int16_t running_max_ RTC_GUARDED_BY(lock_) = 0;
  int16_t block_count_ RTC_GUARDED_BY(lock_) = 0;
  int8_t level_ RTC_GUARDED_BY(lock_) = 0;
  int16_t level_full_range_ RTC_GUARDED_BY(lock_) = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_VOICE_ENGINE_AUDIO_LEVEL_METER_H_
