#ifndef WEBRTC_MODULES_AUDIO_CODING_CODECS_CNG_COMFORT_NOISE_DECODER_H_
#define WEBRTC_MODULES_AUDIO_CODING_CODECS_CNG_COMFORT_NOISE_DECODER_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/modules/audio_coding/codecs/cng/cng_constants.h"

namespace webrtc {

// Synthesises comfort noise from the latest RFC 3389 SID frame: scaled
// Gaussian excitation through an all-pole filter, its parameters gliding
// from the previous SID's towards the new one.
class ComfortNoiseDecoder {
 public:
  ComfortNoiseDecoder();
  ComfortNoiseDecoder(const ComfortNoiseDecoder&) = delete;
  ComfortNoiseDecoder& operator=(const ComfortNoiseDecoder&) = delete;

  // Back to the initial state (seed, energies, coefficients, filter memory).
  void Reset();
  // Takes a SID frame's level and coefficients as the new targets; an empty
  // frame changes nothing.
  void UpdateSid(const uint8_t* sid, size_t length);
  // Writes `length` samples of noise (at most 640), moving a step towards
  // the targets (a bigger one on a new period's first call); false for a
  // longer request, nothing changed.
  bool Genererate(int16_t* out_data, size_t length, bool new_period);

 private:
  uint32_t dec_seed_;
  int32_t dec_target_energy_;
  int32_t dec_used_energy_;
  int16_t dec_target_reflCoefs_[WEBRTC_CNG_MAX_LPC_ORDER + 1];
  int16_t dec_used_reflCoefs_[WEBRTC_CNG_MAX_LPC_ORDER + 1];
  int16_t dec_filtstate_[WEBRTC_CNG_MAX_LPC_ORDER + 1];
  int16_t dec_filtstateLow_[WEBRTC_CNG_MAX_LPC_ORDER + 1];
  uint16_t dec_order_;
  int16_t dec_used_scale_factor_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_CODECS_CNG_COMFORT_NOISE_DECODER_H_
