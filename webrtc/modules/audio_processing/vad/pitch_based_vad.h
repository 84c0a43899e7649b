#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_VAD_PITCH_BASED_VAD_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_VAD_PITCH_BASED_VAD_H_

#include "webrtc/modules/audio_processing/vad/gmm.h"
#include "webrtc/modules/audio_processing/vad/probability_ring.h"
#include "webrtc/modules/audio_processing/vad/vad_features.h"

namespace webrtc {

// Refines the core detector's per-chunk probabilities with voice and noise
// mixture models of the pitch features, under a prior that follows the mean
// of the last 500 results (short bursts left out).
class PitchBasedVad {
 public:
  PitchBasedVad();
  // p holds the core's probability per chunk on entry, the combined one on
  // return; 0, or -1 when the history cannot be cleaned.
  int VoicingProbability(const VadFeatures& features, double* p);

 private:
  const GmmModel noise_model_;
  const GmmModel voice_model_;
  double prior_ = 0.3;
  ProbabilityRing history_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_VAD_PITCH_BASED_VAD_H_
