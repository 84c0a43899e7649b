#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_AEC_ECHO_PRESENCE_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_AEC_ECHO_PRESENCE_H_

#include <stdint.h>

#include "webrtc/modules/audio_processing/aec/mobile_aec_tables.h"

namespace webrtc {

// Tells whether the near end holds the far end's echo, for an echo
// controller that models the echo path by magnitudes alone. Such a model
// cannot tell an echo from a near talker whose spectrum overlaps the far
// end's (double talk, or a far end heard with no echo path at all), and it
// learns the talker as echo. An echo follows the far end in time, a talker
// does not: the estimate is the correlation, over about a quarter of a
// second, of the per-bin log magnitudes of the near end with those of the
// aligned far end; an echo made sure of keeps its whole weight for some
// seconds of no correlation, as an alignment can lag a change of the echo's
// delay. A steady or silent far end carries no evidence. Apart from that, a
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
  float far_mean_[kMobileAecBins] = {};
  float near_mean_[kMobileAecBins] = {};
  float far_square_[kMobileAecBins] = {};
  float near_square_[kMobileAecBins] = {};
  float product_[kMobileAecBins] = {};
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
