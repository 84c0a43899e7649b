#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_AEC_ECHO_PRESENCE_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_AEC_ECHO_PRESENCE_H_

#include <stdint.h>

#include "webrtc/modules/audio_processing/aec/mobile_aec_tables.h"

namespace webrtc {

// Tells whether the near end holds the far end's echo, for an echo
// controller that models the echo path by magnitudes alone. Such a model
// cannot tell an echo from a near talker whose spectrum overlaps the far
// end's (double talk, or a far end heard with no echo path at all), and it
// learns the talker as echo. An echo follows the far end in time and in
// the spectrum, a talker does not: the estimate is the smaller of two
// correlations, over about a quarter of a second, of the near end with the
// aligned far end. That of the per-bin log magnitudes follows their timing
// (a talker who starts and stops with the far end, or answers it at the
// delay an echo has, scores as high as an echo there); that of the
// magnitudes follows where the energy moves (a talker at other frequencies
// scores low, an echo carries the far end's own bins). An echo made sure
// of keeps its whole weight for some seconds of no correlation, as an
// alignment can lag a change of the echo's delay. A steady or silent far end carries no evidence. Apart from that, a
// near bin louder than any echo path returns the far end there is a
// talker's. One thread at a time; allocates nothing.
class EchoPresence {
 public:
  EchoPresence() = default;
  EchoPresence(const EchoPresence&) = delete;
  EchoPresence& operator=(const EchoPresence&) = delete;

  // Back to no evidence.
  void Reset();
  // One block: the newest far, the far aligned to the near end by the delay
  // found, and the near magnitudes, each in its Q domain.
  void Update(const uint16_t* newest_far, int newest_far_q, const uint16_t* far, int far_q,
              const uint16_t* near, int near_q);
  // The share of the echo controller's suppression to apply, Q14 (16384:
  // all of it, the near end is the far end's echo; 0: none, no echo heard).
  int16_t weight_q14() const { return weight_q14_; }
  // Whether the near end's bin is louder than any echo of the far end could
  // be there: a near talker, whose bin no suppression may touch.
  bool near_talker(int bin) const { return near_talker_[bin]; }
  // The correlation the weight comes from (-1..1), for tests.
  float correlation() const { return correlation_; }

 private:
  // Running per-bin means, squares and products of a far and a near value,
  // and their sums over the bins for one block.
  struct Moments {
    void Reset();
    void Add(int bin, float x, float y, float smoothing);
    float far_mean[kMobileAecBins] = {};
    float near_mean[kMobileAecBins] = {};
    float far_square[kMobileAecBins] = {};
    float near_square[kMobileAecBins] = {};
    float product[kMobileAecBins] = {};
    float covariance = 0, far_variance = 0, near_variance = 0;
  };

  // Of the log magnitudes: when both sides move and how much.
  Moments log_;
  // Of the magnitudes: where in the spectrum they move.
  Moments linear_;
  float far_held_[kMobileAecBins] = {};
  float far_loudest_[kMobileAecBins] = {};
  bool near_talker_[kMobileAecBins] = {};
  int blocks_ = 0;
  int confidence_ = 0;
  bool echo_made_sure_ = false;
  float correlation_ = 0;
  int16_t weight_q14_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_AEC_ECHO_PRESENCE_H_
