#ifndef WEBRTC_MODULES_AUDIO_CODING_NETEQ_DSP_HELPER_H_
#define WEBRTC_MODULES_AUDIO_CODING_NETEQ_DSP_HELPER_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/modules/audio_coding/neteq/audio_vector.h"

namespace webrtc {

// Stateless fixed-point routines shared by NetEq's signal operations. Gains
// are Q14 (16384 = 1.0) unless stated; every result is bit-exact. fs_mult is
// the sample rate / 8000 (1, 2, 4 or 6).
class DspHelper {
 public:
  // Parabola coefficients c0, c1, c2 of the sub-sample peak fit.
  static const int16_t kParabolaCoefficients[17][3];
  // Q12 anti-aliasing filters for decimation to 4 kHz.
  static const int16_t kDownsample8kHzTbl[3];
  static const int16_t kDownsample16kHzTbl[5];
  static const int16_t kDownsample32kHzTbl[7];
  static const int16_t kDownsample48kHzTbl[7];

  // Q15 windows for fading new audio into the last overlap samples of the
  // history: old = (old·muting + new·unmuting + 16384) >> 15, then both
  // windows advance by their increments.
  struct OverlapWindows {
    int16_t muting;
    int16_t muting_increment;
    int16_t unmuting;
    int16_t unmuting_increment;
  };
  // The windows of a rate; any rate but 8, 16 and 32 kHz takes 48 kHz's.
  static OverlapWindows WindowsForRate(int fs_hz);
  // Blends `length` new samples into `old` in place with the rate's windows.
  static void OverlapAdd(int16_t* old, const int16_t* new_samples, size_t length, int fs_hz);

  // OverlapAdd over the last `length` samples of a channel.
  static void FadeIntoHistory(AudioVector* history, const int16_t* new_samples, size_t length,
                              int fs_hz);

  // x >> shift, or x·2^-shift (wrapping) for a negative shift.
  static int32_t ShiftSigned(int32_t x, int shift) {
    return shift >= 0 ? x >> shift : static_cast<int32_t>(static_cast<uint32_t>(x) << -shift);
  }

  // Rising or falling Q14 gain ramp in place (increment in Q20, the gain
  // held within 0..16384); returns the gain reached.
  static int RampSignal(int16_t* signal, size_t length, int factor, int increment);
  // The same ramp from input into output; the gain is read (as unsigned
  // 16 bits) from and written back to *factor.
  static void UnmuteSignal(const int16_t* input, size_t length, int16_t* factor, int increment,
                           int16_t* output);
  // Linearly falling gain from 1.0 in place, `mute_slope` per sample in Q20,
  // without a lower bound.
  static void MuteSignal(int16_t* signal, int mute_slope, size_t length);
  // Linear cross-fade from input1 to input2, starting at *mix_factor and
  // falling by `factor_decrement`; *mix_factor ends at the last weight.
  static void CrossFade(const int16_t* input1, const int16_t* input2, size_t length,
                        int16_t* mix_factor, int16_t factor_decrement, int16_t* output);
  // Finds `num_peaks` peaks of 4 kHz data one after another, zeroing the
  // surroundings of each but the last; indices are in the input rate
  // (2·fs_mult per 4 kHz step). A single-peak search reads
  // data[data_length], which the caller provides. Returns 0.
  static int PeakDetection(int16_t* data, size_t data_length, size_t num_peaks, int fs_mult,
                           size_t* peak_index, int16_t* peak_value);
  // Refines the peak p1 of signal_points[0..2] to 1 / (2·fs_mult) of the grid;
  // *peak_index enters on the grid and leaves in the full rate.
  static void ParabolicFit(const int16_t* signal_points, int fs_mult, size_t* peak_index,
                           int16_t* peak_value);
  // The lag in [min_lag, max_lag] with the smallest sum of |signal[j] -
  // signal[j - lag]| over `length` samples (the first on ties; 0 for an empty
  // range); writes that sum.
  static size_t MinDistortion(const int16_t* signal, size_t min_lag, size_t max_lag,
                              size_t length, int32_t* distortion_value);
  // Decimates to 4 kHz with the rate's filter; -1 for another rate or a too
  // short input, else 0.
  static int DownsampleTo4kHz(const int16_t* input, size_t input_length, size_t output_length,
                              int input_rate_hz, bool compensate_delay, int16_t* output);
  // Cross-correlation of sequence 1 with sequence 2 at `correlation_length`
  // lags `step` apart, scaled to fit 32 bits; returns the right shift used.
  static int CrossCorrelationWithAutoShift(const int16_t* sequence_1, const int16_t* sequence_2,
                                           size_t sequence_1_length, size_t correlation_length,
                                           int step, int32_t* correlation);
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_NETEQ_DSP_HELPER_H_
