/*
 * Turns the level and coefficients of a SID frame into noise in two separate steps. UpdateSid only
 * stores targets; Genererate moves the values in use towards them, rebuilds the filter and its
 * gain from the result, and filters scaled random samples. Seed, filter memory and the values in
 * use carry over from call to call, so the size and order of requests shape the output.
 */
#include "webrtc/modules/audio_coding/codecs/cng/comfort_noise_decoder.h"

#include <string.h>

#include <algorithm>

#include "webrtc/common_audio/signal_processing_library.h"

namespace webrtc {
namespace {

constexpr size_t kOrder = static_cast<size_t>(WEBRTC_CNG_MAX_LPC_ORDER);

// Direct-form Q12 predictor a[0..12] from 12 Q15 reflection coefficients.
void StepUp(const int16_t* k, int16_t* a) {
  // The step for m reads a[i] and a[m + 1 - i] as they were, so results wait in `next`. With k[0]
  // = k[1] = 16384 (0.5), a[1] goes from 2048 to 2048 + 1024 = 3072, and a[2] is 2048.
  int16_t next[kOrder + 1];
  a[0] = 4096;
  a[1] = static_cast<int16_t>((k[0] + 4) >> 3);
  for (size_t m = 1; m < kOrder; ++m) {
    next[m + 1] = static_cast<int16_t>((k[m] + 4) >> 3);
    for (size_t i = 1; i <= m; ++i)
      next[i] = static_cast<int16_t>(a[i] + ((a[m + 1 - i] * k[m] + 16384) >> 15));
    for (size_t i = 1; i <= m + 1; ++i)
      a[i] = next[i];
  }
}

}  // namespace

// The fields have no initialisers of their own; Reset gives them their first values.
ComfortNoiseDecoder::ComfortNoiseDecoder() {
  SigProcInit();
  Reset();
}

void ComfortNoiseDecoder::Reset() {
  // A fixed seed makes the noise repeatable for the same frames and requests.
  dec_seed_ = 7777;
  dec_target_energy_ = 0;
  dec_used_energy_ = 0;
  memset(dec_target_reflCoefs_, 0, sizeof(dec_target_reflCoefs_));
  memset(dec_used_reflCoefs_, 0, sizeof(dec_used_reflCoefs_));
  memset(dec_filtstate_, 0, sizeof(dec_filtstate_));
  memset(dec_filtstateLow_, 0, sizeof(dec_filtstateLow_));
  dec_order_ = 5;
  dec_used_scale_factor_ = 0;
}

void ComfortNoiseDecoder::UpdateSid(const uint8_t* sid, size_t length) {
  // A frame needs its level byte; an empty one would make the order -1 and
  // read before the payload.
  if (length == 0)
    return;
  dec_order_ = static_cast<uint16_t>(std::min<size_t>(length, kOrder + 1) - 1);
  const int32_t energy = kDbov[std::min<size_t>(sid[0], kCngLevelCount - 1)];
  // The target is 1/2 + 1/8 = 0.625 of the table energy: level 40 has 108111, giving 54055 + 13513
  // = 67568.
  dec_target_energy_ = (energy >> 1) + (energy >> 3);
  // All 12 entries are written, so a short frame clears what a longer one left and the filter can
  // always run at full order. Order 12 carries signed bytes, lower orders bytes offset by 127: 64
  // and 191 both mean 16384.
  for (size_t i = 0; i < kOrder; ++i) {
    if (i >= dec_order_)
      dec_target_reflCoefs_[i] = 0;
    else if (dec_order_ == kOrder)
      dec_target_reflCoefs_[i] = static_cast<int16_t>(sid[i + 1] << 8);
    else
      dec_target_reflCoefs_[i] = static_cast<int16_t>((sid[i + 1] - 127) * 256);
  }
}

bool ComfortNoiseDecoder::Genererate(int16_t* out_data, size_t length, bool new_period) {
  if (length > kCngMaxOutsizeOrder)
    return false;
  // Q15 weights: 0.6 old and 0.4 new at the start of a period, 0.8 and 0.2 otherwise.
  const int32_t weight_old = new_period ? 19661 : 26214;
  const int32_t weight_new = new_period ? 13107 : 6553;

  // The energy covers half the distance on each call, whatever new_period says.
  dec_used_energy_ = (dec_used_energy_ >> 1) + (dec_target_energy_ >> 1);
  for (size_t i = 0; i < kOrder; ++i) {
    dec_used_reflCoefs_[i] = static_cast<int16_t>(
        static_cast<int16_t>((dec_used_reflCoefs_[i] * weight_old) >> 15) +
        static_cast<int16_t>((dec_target_reflCoefs_[i] * weight_new) >> 15));
  }
  int16_t lpc[kOrder + 1];
  StepUp(dec_used_reflCoefs_, lpc);

  // Gain of the synthesis filter: the product of (1 - k^2), in Q13.
  int16_t gain = 8192;
  for (size_t i = 0; i < kOrder; ++i) {
    const int16_t remainder = static_cast<int16_t>(
        32767 - static_cast<int16_t>((dec_used_reflCoefs_[i] * dec_used_reflCoefs_[i]) >> 15));
    gain = static_cast<int16_t>((gain * remainder) >> 15);
  }
  const int32_t target_amplitude = SigProcSqrt(dec_used_energy_);
  // The root of a Q13 value is short of Q13 by 6.5 bits: 6 come from the shift, the last half from
  // the factor 1.5. A gain of 8192 gives 90, 5760, then 8640.
  gain = static_cast<int16_t>(SigProcSqrt(gain) << 6);
  gain = static_cast<int16_t>((gain * 3) >> 1);  // 1.5, an estimate of sqrt(2).
  // Shifting by 12 instead of 13 doubles the factor, which makes up for the halved random samples
  // below.
  dec_used_scale_factor_ = static_cast<int16_t>((gain * target_amplitude) >> 12);

  int16_t excitation[kCngMaxOutsizeOrder];
  for (size_t i = 0; i < length; ++i)
    excitation[i] = static_cast<int16_t>(SigProcRandN(&dec_seed_) >> 1);
  SigProcScaleVector(excitation, excitation, dec_used_scale_factor_, length, 13);
  int16_t low[kCngMaxOutsizeOrder];
  SigProcFilterAr(lpc, kOrder + 1, excitation, length, dec_filtstate_, kOrder,
                  dec_filtstateLow_, kOrder, out_data, low, length);
  return true;
}

}  // namespace webrtc
