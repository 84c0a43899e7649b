#ifndef WEBRTC_MODULES_AUDIO_CODING_NETEQ_NORMAL_H_
#define WEBRTC_MODULES_AUDIO_CODING_NETEQ_NORMAL_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "webrtc/modules/audio_coding/neteq/audio_multi_vector.h"
#include "webrtc/modules/audio_coding/neteq/background_noise.h"
#include "webrtc/modules/audio_coding/neteq/decoder_database.h"
#include "webrtc/modules/audio_coding/neteq/expand.h"
#include "webrtc/modules/audio_coding/neteq/neteq_types.h"

namespace webrtc {

// Turns freshly decoded audio into output: after an expansion it
// cross-fades from concealment and restores the level gradually, after
// RFC 3389 comfort noise it cross-fades from noise, otherwise it finishes a
// pending level ramp.
class Normal {
 public:
  Normal(int fs_hz, DecoderDatabase* decoder_database, const BackgroundNoise& background_noise,
         Expand* expand);
  Normal(const Normal&) = delete;
  Normal& operator=(const Normal&) = delete;
  virtual ~Normal() = default;

  // Appends `length` interleaved samples to `output` and smooths them after
  // `last_mode`; `mute_factors` (Q14, one per channel) are read and updated.
  // Returns the length processed (0, output cleared, for an empty input or
  // one that is not whole frames).
  int Process(const int16_t* input, size_t length, Modes last_mode, int16_t* mute_factors,
              AudioMultiVector* output);

 private:
  static constexpr size_t kCngLength = 48;

  const int fs_hz_;
  DecoderDatabase* const decoder_database_;
  const BackgroundNoise& background_noise_;
  Expand* const expand_;
  const size_t samples_per_ms_;
  const int16_t default_win_slope_q14_;
  std::vector<int16_t> channel_samples_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_NETEQ_NORMAL_H_
