#ifndef WEBRTC_MODULES_AUDIO_CONFERENCE_MIXER_AUDIO_FRAME_POOL_H_
#define WEBRTC_MODULES_AUDIO_CONFERENCE_MIXER_AUDIO_FRAME_POOL_H_

#include <memory>
#include <vector>

#include "webrtc/api/audio/audio_frame.h"
#include "webrtc/rtc_base/criticalsection.h"

namespace webrtc {

// Recycles AudioFrames so that a mixing cycle allocates nothing once the
// pool has grown to its working size. Frames are made initial_size at a
// time; a returned frame is deleted instead of kept while more than twice
// initial_size frames are free. Every frame handed out must come back
// before the pool is destroyed.
class AudioFramePool {
 public:
  // A pool holding initial_size new frames.
  explicit AudioFramePool(int initial_size);
  ~AudioFramePool();
  AudioFramePool(const AudioFramePool&) = delete;
  AudioFramePool& operator=(const AudioFramePool&) = delete;

  // 0 and a free frame (as it was returned, not reset), or -1 and null.
  int Pop(AudioFrame** frame);
  // 0, the caller's pointer cleared; -1 for a null frame.
  int Push(AudioFrame** frame);

  int created() const;
  int outstanding() const;
  int free_count() const;

 private:
  void CreateFrames() RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);

  rtc::CriticalSection lock_;
  const int initial_size_;
  // Used as a stack: which free frame comes next is of no consequence.
  std::vector<std::unique_ptr<AudioFrame>> free_ RTC_GUARDED_BY(lock_);
  int created_ RTC_GUARDED_BY(lock_) = 0;
  int outstanding_ RTC_GUARDED_BY(lock_) = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CONFERENCE_MIXER_AUDIO_FRAME_POOL_H_
