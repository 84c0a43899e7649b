#ifndef WEBRTC_MODULES_AUDIO_MIXER_FRAME_COMBINER_H_
#define WEBRTC_MODULES_AUDIO_MIXER_FRAME_COMBINER_H_

#include <stddef.h>

#include <memory>
#include <vector>

#include "webrtc/api/audio/audio_frame.h"
#include "webrtc/modules/audio_conference_mixer/mix_limiter.h"

namespace webrtc {

// Turns the audio mixer's chosen frames into one output frame: every frame
// is brought to the output channel count, the frames are added, and the sum
// goes through the limiter (at half level, doubled afterwards) when there is
// one, else it is saturated.
class FrameCombiner {
 public:
  // With the production limiter (target 9 dBFS) when use_limiter is true.
  explicit FrameCombiner(bool use_limiter);
  // With the given limiter, or none.
  explicit FrameCombiner(std::unique_ptr<MixLimiter> limiter);
  ~FrameCombiner();
  FrameCombiner(const FrameCombiner&) = delete;
  FrameCombiner& operator=(const FrameCombiner&) = delete;

  // Overwrites audio_frame_for_mixing with sample_rate / 100 samples per
  // channel of the mix. The listed frames are remixed in place.
  void Combine(const std::vector<AudioFrame*>& mix_list, size_t number_of_channels, int sample_rate,
               size_t number_of_streams, AudioFrame* audio_frame_for_mixing) const;

 private:
  void CombineOneFrame(const AudioFrame& input, AudioFrame* output) const;
  void CombineMultipleFrames(const std::vector<AudioFrame*>& mix_list, size_t samples,
                             AudioFrame* output) const;

  const std::unique_ptr<MixLimiter> limiter_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_MIXER_FRAME_COMBINER_H_
