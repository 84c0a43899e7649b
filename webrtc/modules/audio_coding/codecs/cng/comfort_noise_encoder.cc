/*
 * Models passive audio block by block and writes the model out as a SID frame when one is due.
 * Encode measures a block's energy and reflection coefficients, merges them into the stored model,
 * and then either only advances the clock or quantises and appends a frame. Blocks that return 0
 * thus still shape the next SID. The exception is a block with an unstable model: it returns 0
 * even when forced, and its time is not counted.
 */
#include "webrtc/modules/audio_coding/codecs/cng/comfort_noise_encoder.h"

#include <stdlib.h>

#include "webrtc/common_audio/signal_processing_library.h"
#include "webrtc/rtc_base/checks.h"

namespace webrtc {
namespace {

// Q15 lag window applied to the autocorrelation before the recursion.
constexpr int16_t kCorrWindow[WEBRTC_CNG_MAX_LPC_ORDER] = {
    32702, 32636, 32570, 32505, 32439, 32374, 32309, 32244, 32179, 32114, 32049, 31985};

// Block energy per sample, with the energy routine's scaling undone.
int32_t MeanEnergy(const int16_t* speech, size_t num_samples) {
  int scale = 0;
  int32_t energy = SigProcEnergy(speech, num_samples, &scale);
  int factor = static_cast<int>(num_samples);
  // Up to five steps of scaling are undone by halving the divisor, any beyond that by shifting the
  // energy up. For 80 samples and scale 3 the divisor becomes 10, and energy / 10 equals energy *
  // 8 / 80.
  while (scale > 0) {
    if (scale > 5) {
      energy = SigProcWrapShl32(energy, scale - 5);
      scale = 5;
    } else {
      factor /= 2;
      --scale;
    }
  }
  return SigProcDiv32By16(energy, static_cast<int16_t>(factor));
}

// Rounds a Q15 value to 8 bits in the two forms the decoder expects: 16384 becomes 64 at order 12
// and 127 + 64 = 191 at lower orders.
uint8_t CoefficientByte(int16_t coefficient, size_t order) {
  const int high = (coefficient + 128) >> 8;
  return static_cast<uint8_t>(order == static_cast<size_t>(WEBRTC_CNG_MAX_LPC_ORDER) ? high : 127 + high);
}

}  // namespace

ComfortNoiseEncoder::ComfortNoiseEncoder(int fs, int interval, int quality)
    : enc_nrOfCoefs_(quality),
      enc_sample_rate_hz_(fs),
      enc_interval_(interval) {
  // Tests the int argument, since a negative value has already wrapped in the size_t member. The
  // limit keeps the order within the fixed arrays.
  RTC_CHECK(quality <= WEBRTC_CNG_MAX_LPC_ORDER && quality > 0);
  SigProcInit();
}

size_t ComfortNoiseEncoder::Encode(const int16_t* speech, size_t num_samples,
                                   bool force_sid, rtc::Buffer* output) {
  RTC_CHECK_LE(num_samples, kCngMaxOutsizeOrder);
  const size_t order = enc_nrOfCoefs_;
  // Stays zero, a flat spectrum, when the energy is too low to analyse.
  int16_t refl[WEBRTC_CNG_MAX_LPC_ORDER + 1] = {};
  const int32_t energy = MeanEnergy(speech, num_samples);
  if (energy > 1) {
    int16_t window[kCngMaxOutsizeOrder];
    // Only the rising half is computed; the loop mirrors it, so for 80 samples window[39] is
    // copied to window[40].
    SigProcHanningWindow(window, num_samples / 2);
    for (size_t i = 0; i < num_samples / 2; ++i)
      window[num_samples - 1 - i] = window[i];
    int16_t windowed[kCngMaxOutsizeOrder];
    SigProcElementwiseMult(windowed, speech, window, num_samples, 14);

    int32_t corr[WEBRTC_CNG_MAX_LPC_ORDER + 1];
    int scale = 0;
    SigProcAutoCorrelation(windowed, num_samples, order, corr, &scale);
    // The recursion divides by the zero-lag term.
    if (corr[0] == 0)
      corr[0] = 32767;
    for (size_t j = 0; j < order; ++j) {
      // 64 bits hold the magnitude of the lowest int32_t and the product; restoring the sign
      // afterwards rounds both signs towards zero.
      const int64_t magnitude = llabs(static_cast<int64_t>(corr[j]));
      const int32_t windowed_corr = static_cast<int32_t>((magnitude * kCorrWindow[j]) >> 15);
      corr[j] = corr[j] < 0 ? -windowed_corr : windowed_corr;
    }
    int16_t lpc[WEBRTC_CNG_MAX_LPC_ORDER + 1];
    // An unstable model is dropped: the block changes nothing.
    if (SigProcLevinsonDurbin(corr, lpc, refl, order) != 1)
      return 0;
  }

  // A forced SID takes this block's model whole, so nothing of earlier noise lingers in it.
  if (force_sid) {
    for (size_t i = 0; i < order; ++i)
      enc_reflCoefs_[i] = refl[i];
    enc_Energy_ = energy;
  } else {
    for (size_t i = 0; i < order; ++i) {
      enc_reflCoefs_[i] = static_cast<int16_t>(((enc_reflCoefs_[i] * 19661) >> 15) +
                                               ((refl[i] * 13107) >> 15));
    }
    // A quarter new and three quarters old: 2000 after 1000 gives 500 + 500 + 250 = 1250.
    enc_Energy_ = (energy >> 2) + (enc_Energy_ >> 1) + (enc_Energy_ >> 2);
  }
  if (enc_Energy_ < 1)
    enc_Energy_ = 1;

  const int block_ms = static_cast<int>(1000 * num_samples / enc_sample_rate_hz_);
  if (enc_msSinceSid_ < enc_interval_ && !force_sid) {
    enc_msSinceSid_ += block_ms;
    return 0;
  }
  // Picks the first level whose energy lies below the model's: 100000 is under entry 40 (108111)
  // but over entry 41 (85876), so the level is 41. An energy of 1 exceeds no entry and stays at
  // 94, which the decoder reads as 93.
  size_t level = kCngLevelCount;
  for (size_t i = 1; i < kCngLevelCount - 1; ++i) {
    if (enc_Energy_ > kDbov[i]) {
      level = i;
      break;
    }
  }
  uint8_t sid[WEBRTC_CNG_MAX_LPC_ORDER + 1];
  sid[0] = static_cast<uint8_t>(level);
  for (size_t i = 0; i < order; ++i)
    sid[i + 1] = CoefficientByte(enc_reflCoefs_[i], order);
  output->AppendData(sid, order + 1);
  // The frame's own block already counts towards the next interval.
  enc_msSinceSid_ = block_ms;
  return order + 1;
}

}  // namespace webrtc
