// One 64-sample block of the mobile echo controller, in fixed point (Qn is
// value x 2^n; log energies are log2 in Q8). Arithmetic wraps through the
// signal-processing library's unsigned helpers unless it saturates.

#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "webrtc/common_audio/sig_proc_division.h"
#include "webrtc/common_audio/sig_proc_init.h"
#include "webrtc/common_audio/sig_proc_inline.h"
#include "webrtc/common_audio/sig_proc_random.h"
#include "webrtc/common_audio/sig_proc_sqrt.h"
#include "webrtc/modules/audio_processing/aec/mobile_aec_core.h"

namespace webrtc {
namespace {

// The 16-bit channels are Q12 and the 32-bit adaptive one is Q28, so the upper half of the latter
// is the former.
constexpr int kChannelResolution16 = 12;
constexpr int kChannelResolution32 = 28;
constexpr int16_t kUnityQ14 = 16384;
// 0.2 in Q14: gains below this are cut to zero.
constexpr int16_t kGainTruncation = 3277;
constexpr int16_t kFarEnergyFloor = 1025;
constexpr int16_t kFarEnergyVadRegion = 230;
constexpr int16_t kFarEnergyDifference = 929;
constexpr int kMseBlocks = 20;
constexpr int kMseExtraWait = 10;
constexpr int16_t kLogLow = 896;  // log of zero energy
constexpr int16_t kEnergyDeviationTolerance = 400;
constexpr int16_t kEnergyDeviationOffset = 200;
constexpr int kNoiseCountLimit = 5;
constexpr int kNoiseQDomain = 15;

// x shifted left by a positive, right by a negative amount, its low 16 bits
// kept. A Q domain far from the value's own can ask for a shift by the width
// or more (every bit goes then).
int16_t Shift16(int16_t x, int shift) { return SigProcLow16(SigProcShiftW32(x, shift)); }

// log2(energy) in Q8, relative to Q domain q.
int16_t LogEnergy(uint32_t energy, int q) {
  // The bits below the leading one serve as a linear approximation of the logarithm's fraction.
  // Energy 6 in Q0 has 29 leading zeros and fraction 128, giving 896 + 2 * 256 + 128 = 1536. Zero
  // is handled apart because it has no leading one.
  if (energy == 0) return kLogLow;
  const int zeros = SigProcNormU32(energy);
  const int fraction = static_cast<int>(((energy << zeros) >> 23) & 0xFF);
  return static_cast<int16_t>(kLogLow + ((31 - zeros) << 8) + fraction - (q << 8));
}

int16_t AsymmetricFilter(int16_t old_value, int16_t new_value, int up, int down) {
  // Either 16-bit extreme marks a value not yet set, which takes the new value at once. Otherwise
  // the value moves by the difference shifted right, so a larger shift is slower: from 1000
  // towards 1160 with up = 4 it goes to 1010.
  if (old_value == 32767 || old_value == -32768) return new_value;
  if (old_value > new_value) return static_cast<int16_t>(old_value - ((old_value - new_value) >> down));
  return static_cast<int16_t>(old_value + ((new_value - old_value) >> up));
}

}  // namespace

// Transforms the previous and the current block together. The input is first shifted up until its
// peak fills 16 bits, to lose little precision in the fixed-point FFT; that shift is returned as
// the Q domain of the spectrum and magnitudes, and it varies from block to block.
int MobileAecCore::TimeToFrequency(const int16_t* time, int16_t (*spectrum)[2],
                                   uint16_t* magnitudes, uint32_t* sum) const {
  const int16_t* window = GetMobileAecTables().window;
  const int16_t peak = SigProcMaxAbsValue16(time, 2 * kMobileAecBlock);
  const int shift = SigProcNormW16(peak);
  int16_t windowed[2 * kMobileAecBlock];
  for (int i = 0; i < kMobileAecBlock; ++i) {
    const int16_t first = SigProcLow16(SigProcWrapShl32(time[i], shift));
    const int16_t second = SigProcLow16(SigProcWrapShl32(time[kMobileAecBlock + i], shift));
    windowed[i] = SigProcLow16((first * window[i]) >> 14);
    // The window table holds the rising half, so the second half reads it backwards from its last
    // entry.
    windowed[kMobileAecBlock + i] = SigProcLow16((second * window[kMobileAecBlock - i]) >> 14);
  }
  int16_t packed[2 * kMobileAecBlock + 2];
  SigProcRealForwardFft(fft_, windowed, packed);
  for (int i = 0; i < kMobileAecBins; ++i) {
    spectrum[i][0] = packed[2 * i];
    // The imaginary parts are negated here and negated back before the inverse transform; the two
    // places must change together.
    spectrum[i][1] = SigProcLow16(-static_cast<int32_t>(packed[2 * i + 1]));
  }
  spectrum[0][1] = 0;
  spectrum[kMobileAecBlock][1] = 0;
  magnitudes[0] = static_cast<uint16_t>(abs(spectrum[0][0]));
  magnitudes[kMobileAecBlock] = static_cast<uint16_t>(abs(spectrum[kMobileAecBlock][0]));
  uint32_t total = magnitudes[0] + magnitudes[kMobileAecBlock];
  for (int i = 1; i < kMobileAecBlock; ++i) {
    const int32_t re = abs(spectrum[i][0]);
    const int32_t im = abs(spectrum[i][1]);
    if (re == 0) {
      magnitudes[i] = static_cast<uint16_t>(im);
    } else if (im == 0) {
      magnitudes[i] = static_cast<uint16_t>(re);
    } else {
      // Two full-scale parts can sum to 2^31, one more than int32_t holds, hence the 64-bit sum
      // and the saturation before the root.
      const int64_t power = static_cast<int64_t>(re) * re + static_cast<int64_t>(im) * im;
      magnitudes[i] = static_cast<uint16_t>(SigProcSqrtFloor(SigProcSat32(power)));
    }
    total += magnitudes[i];
  }
  *sum = total;
  return shift;
}

// The order of the calls matters. CalcEnergies sets the voice decision that CalcStepSize reads and
// fills echo from the stored channel; UpdateChannel may then replace both that channel and echo.
// The suppression gain and the per-bin gains are worked out last, from what these left behind.
int MobileAecCore::ProcessBlock(const int16_t* far, const int16_t* noisy, const int16_t* clean,
                                int16_t* out) {
  // State 0 lasts for the first 512 blocks and state 1 until 1024. State 2 is final, as the
  // counter is no longer consulted.
  if (startup_state_ < 2) startup_state_ = (total_blocks_ >= 512) + (total_blocks_ >= 1024);
  memcpy(far_time_ + kMobileAecBlock, far, sizeof(int16_t) * kMobileAecBlock);
  memcpy(noisy_time_ + kMobileAecBlock, noisy, sizeof(int16_t) * kMobileAecBlock);
  if (clean) memcpy(clean_time_ + kMobileAecBlock, clean, sizeof(int16_t) * kMobileAecBlock);

  int16_t far_spectrum[kMobileAecBins][2];
  int16_t near_spectrum[kMobileAecBins][2];
  uint16_t far_magnitude[kMobileAecBins];
  uint16_t noisy_magnitude[kMobileAecBins];
  uint16_t clean_magnitude_store[kMobileAecBins];
  uint32_t far_sum, noisy_sum, clean_sum;
  const int far_q = TimeToFrequency(far_time_, far_spectrum, far_magnitude, &far_sum);
  noisy_q_old_ = noisy_q_;
  noisy_q_ = TimeToFrequency(noisy_time_, near_spectrum, noisy_magnitude, &noisy_sum);
  const uint16_t* clean_magnitude = noisy_magnitude;
  if (clean) {
    clean_q_old_ = clean_q_;
    // This overwrites near_spectrum, so the suppression is applied to the clean signal, while the
    // delay, the echo presence and the channel still work on the noisy magnitudes.
    clean_q_ = TimeToFrequency(clean_time_, near_spectrum, clean_magnitude_store, &clean_sum);
    clean_magnitude = clean_magnitude_store;
  } else {
    clean_sum = noisy_sum;
    clean_q_ = noisy_q_;
    clean_q_old_ = noisy_q_old_;
  }
  (void)clean_sum;

  if (++far_history_position_ >= kMobileAecFarHistory) far_history_position_ = 0;
  memcpy(far_history_[far_history_position_], far_magnitude, sizeof(far_magnitude));
  // Blocks are scaled independently, so a magnitude from the history means nothing without the Q
  // domain kept beside it.
  far_history_q_[far_history_position_] = far_q;
  if (far_spectra_->AddFarSpectrumFixed(far_magnitude, kMobileAecBins, far_q) == -1) return -1;
  int delay = delay_estimator_->ProcessNearSpectrumFixed(noisy_magnitude, kMobileAecBins, noisy_q_);
  if (delay == -1) return -1;
  // The estimator's -2 is taken as no delay, which pairs the near end with the newest far block.
  if (delay == -2) delay = 0;
  // Adding the history size keeps the index from going negative: in a ring of 100, position 3 with
  // delay 5 gives slot 98.
  const int aligned = (far_history_position_ - delay + kMobileAecFarHistory) % kMobileAecFarHistory;
  const uint16_t* far_aligned = far_history_[aligned];
  const int aligned_q = far_history_q_[aligned];
  echo_presence_.Update(far_magnitude, far_q, far_aligned, aligned_q, noisy_magnitude, noisy_q_);

  int32_t echo[kMobileAecBins];
  CalcEnergies(far_aligned, aligned_q, noisy_sum, echo);
  const int mu = CalcStepSize();
  ++total_blocks_;
  UpdateChannel(far_aligned, aligned_q, noisy_magnitude, mu, echo);
  const int16_t gain = CalcSuppressionGain();

  int16_t* h = last_gains_;
  int positive = 0;
  for (int i = 0; i < kMobileAecBins; ++i) {
    // Smooths the echo estimate by 50/256 of the difference: from 0 towards 1024 the first step
    // gives 200.
    echo_filtered_[i] = SigProcWrapAdd32(
        echo_filtered_[i], SigProcWrapMul32(SigProcWrapSub32(echo[i], echo_filtered_[i]), 50) >> 8);
    // The product of echo and gain must fit 31 bits, so t excess bits are dropped from one factor
    // and added back through resolution. An echo of 27 bits and a gain of 256 (9 bits) make 36, so
    // t is 5. The echo is Q12 plus aligned_q and the gain counts 256 as one, so a shift of
    // clean_q_ - aligned_q - 6 brings the later quotient to Q14.
    const int z32 = SigProcNormW32(echo_filtered_[i]) + 1;
    const int z16 = SigProcNormW16(gain) + 1;
    uint32_t gained;
    int resolution;
    if (z32 + z16 > 16) {
      gained = static_cast<uint32_t>(echo_filtered_[i]) * static_cast<uint16_t>(gain);
      resolution = clean_q_ - aligned_q - 6;
    } else {
      const int t = 17 - z32 - z16;
      resolution = t - 6 + clean_q_ - aligned_q;
      gained = z32 > t ? static_cast<uint32_t>(echo_filtered_[i]) * static_cast<uint16_t>(gain >> t)
                       : static_cast<uint32_t>(echo_filtered_[i] >> t) * static_cast<uint16_t>(gain);
    }

    // The smoothed near magnitude is still in the previous block's Q domain. If moving it up by dq
    // would overflow, it moves up by its headroom n and the new magnitude comes down by the rest.
    // For 10000 with dq = 3, n is 1: it becomes 20000 and the new magnitude is shifted right by 2.
    const int n = SigProcNormW16(near_filtered_[i]);
    const int dq = clean_q_ - clean_q_old_;
    int16_t a, m;
    int qd;
    if (n < dq && near_filtered_[i] != 0) {
      a = SigProcLow16(SigProcWrapShl32(near_filtered_[i], n));
      qd = n - dq;
      m = SigProcLow16(clean_magnitude[i] >> -qd);
    } else {
      a = Shift16(near_filtered_[i], dq);
      qd = 0;
      m = SigProcLow16(clean_magnitude[i]);
    }
    const int16_t v = SigProcLow16(a + ((m - a) >> 4));
    // Undoes the missing part of the shift, or saturates if the result would not fit.
    if (v != 0 && -qd > SigProcNormW16(v)) {
      near_filtered_[i] = 32767;
    } else {
      near_filtered_[i] = Shift16(v, -qd);
    }

    // The order decides the zero cases: no echo passes the bin whole even when the near end is
    // zero, and a zero near end with some echo gives 0 without a division.
    if (gained == 0) {
      h[i] = kUnityQ14;
    } else if (near_filtered_[i] == 0) {
      h[i] = 0;
    } else {
      // An unsigned division, rounded by half the divisor.
      const uint16_t near = static_cast<uint16_t>(near_filtered_[i]);
      const uint32_t quotient = SigProcDivU32ByU16(gained + (near >> 1), near);
      // The share of the near magnitude explained by echo, in Q14. One quarter is 4096 and leaves
      // a gain of 12288; more than the whole leaves 0.
      const int32_t ratio = SigProcShiftW32(static_cast<int32_t>(quotient), resolution);
      if (ratio > kUnityQ14) {
        h[i] = 0;
      } else if (ratio < 0) {
        h[i] = kUnityQ14;
      } else {
        h[i] = static_cast<int16_t>(kUnityQ14 - ratio);
      }
    }
    // A bin louder than any echo of the far end holds a near talker.
    if (echo_presence_.near_talker(i)) h[i] = kUnityQ14;
    if (h[i] != 0) ++positive;
  }

  if (multiplier_ == 2) {
    // Squaring deepens the suppression: a gain of 8192 (one half) becomes 4096. The average is
    // taken after it, over the 21 bins from 4 to 24, and caps bin 24 and those above.
    for (int i = 0; i < kMobileAecBins; ++i) h[i] = static_cast<int16_t>((h[i] * h[i]) >> 14);
    int32_t average = 0;
    for (int i = 4; i <= 24; ++i) average += h[i];
    average /= 21;
    for (int i = 24; i < kMobileAecBins; ++i) h[i] = static_cast<int16_t>(std::min<int32_t>(h[i], average));
  }

  // With fewer than three bins left open, the remaining ones are closed as well.
  const int16_t outlier_gain = positive < 3 ? 0 : kUnityQ14;
  // Only as much of the suppression as the near end shows of the far end's
  // echo: the magnitude model alone learns a near talker as echo (double
  // talk, or no echo path at all) and would take the talker down.
  const int16_t echo_weight = echo_presence_.weight_q14();
  int16_t out_spectrum[kMobileAecBins][2];
  for (int i = 0; i < kMobileAecBins; ++i) {
    if (h[i] > kUnityQ14) {
      h[i] = kUnityQ14;
    } else if (h[i] < kGainTruncation) {
      h[i] = 0;
    }
    if (!(h[i] == kUnityQ14 && outlier_gain == kUnityQ14)) {
      h[i] = static_cast<int16_t>((h[i] * outlier_gain) >> 14);
    }
    // Scales the distance from unity by the echo weight: a gain of 4096 at weight 8192 becomes
    // 16384 - 6144 = 10240. Coming after the truncation and the outlier gain, a weight of 0
    // overrides both and passes the block whole.
    h[i] = static_cast<int16_t>(kUnityQ14 - (((kUnityQ14 - h[i]) * echo_weight) >> 14));
    out_spectrum[i][0] = SigProcLow16((near_spectrum[i][0] * h[i] + 8192) >> 14);
    out_spectrum[i][1] = SigProcLow16((near_spectrum[i][1] * h[i] + 8192) >> 14);
  }
  // Needs the final gains, since the noise added to a bin follows what was taken out of it.
  if (comfort_noise_) ComfortNoise(clean_magnitude, h, out_spectrum);

  int16_t packed[2 * kMobileAecBins];
  for (int i = 0; i < kMobileAecBins; ++i) {
    packed[2 * i] = out_spectrum[i][0];
    packed[2 * i + 1] = SigProcLow16(-static_cast<int32_t>(out_spectrum[i][1]));
  }
  int16_t time[2 * kMobileAecBlock];
  const int scale = SigProcRealInverseFft(fft_, packed, time);
  const int16_t* window = GetMobileAecTables().window;
  for (int i = 0; i < kMobileAecBlock; ++i) {
    // The window is applied a second time for the overlap-add. The shift by scale - clean_q_
    // removes both the inverse transform's scaling and the input normalization, so the stored tail
    // is in plain sample units and can be added to the next block whatever its Q domain.
    const int32_t y = SigProcShiftW32((time[i] * window[i] + 8192) >> 14, scale - clean_q_);
    out[i] = SigProcSat16(SigProcSat32(static_cast<int64_t>(y) + overlap_[i]));
    const int32_t tail =
        SigProcShiftW32((time[kMobileAecBlock + i] * window[kMobileAecBlock - i]) >> 14, scale - clean_q_);
    overlap_[i] = SigProcSat16(tail);
  }
  memcpy(far_time_, far_time_ + kMobileAecBlock, sizeof(int16_t) * kMobileAecBlock);
  memcpy(noisy_time_, noisy_time_ + kMobileAecBlock, sizeof(int16_t) * kMobileAecBlock);
  if (clean) memcpy(clean_time_, clean_time_ + kMobileAecBlock, sizeof(int16_t) * kMobileAecBlock);
  return 0;
}

// The energies here are sums of magnitudes, not of squares. Index 0 of the log histories is the
// newest block; UpdateChannel compares the first 20 entries and CalcSuppressionGain reads entry 0.
// LogEnergy subtracts the Q domain, which makes blocks of different scaling comparable.
void MobileAecCore::CalcEnergies(const uint16_t* far, int far_q, uint32_t noisy_sum,
                                 int32_t* echo) {
  memmove(near_log_energy_ + 1, near_log_energy_, sizeof(int16_t) * (kMobileAecBlock - 1));
  near_log_energy_[0] = LogEnergy(noisy_sum, noisy_q_);

  uint32_t far_energy = 0, adapt_energy = 0, stored_energy = 0;
  for (int i = 0; i < kMobileAecBins; ++i) {
    echo[i] = SigProcWrapMul32(channel_stored_[i], far[i]);
    far_energy += far[i];
    adapt_energy += static_cast<uint32_t>(SigProcWrapMul32(channel_adapt16_[i], far[i]));
    stored_energy += static_cast<uint32_t>(echo[i]);
  }

  memmove(echo_adapt_log_energy_ + 1, echo_adapt_log_energy_,
          sizeof(int16_t) * (kMobileAecBlock - 1));
  memmove(echo_stored_log_energy_ + 1, echo_stored_log_energy_,
          sizeof(int16_t) * (kMobileAecBlock - 1));
  far_log_energy_ = LogEnergy(far_energy, far_q);
  echo_adapt_log_energy_[0] = LogEnergy(adapt_energy, kChannelResolution16 + far_q);
  echo_stored_log_energy_[0] = LogEnergy(stored_energy, kChannelResolution16 + far_q);

  // Far blocks barely above the zero-energy level of 896 are skipped, so silence does not drag
  // down the tracked range.
  if (far_log_energy_ > kFarEnergyFloor) {
    const bool startup = startup_state_ == 0;
    const int increase_max = startup ? 2 : 4, decrease_max = 11;
    const int increase_min = startup ? 8 : 11, decrease_min = startup ? 2 : 3;
    // The minimum falls fast and rises slowly, the maximum the reverse, so together they bracket
    // the far level. Start-up uses quicker shifts for the minimum's movements and the maximum's
    // rise.
    far_energy_min_ = AsymmetricFilter(far_energy_min_, far_log_energy_, increase_min, decrease_min);
    far_energy_max_ = AsymmetricFilter(far_energy_max_, far_log_energy_, increase_max, decrease_max);
    far_energy_max_min_ = static_cast<int16_t>(far_energy_max_ - far_energy_min_);
    int16_t region = kFarEnergyVadRegion;
    const int below = 2560 - far_energy_min_;
    // The margin over the minimum widens for a quiet far end: at a minimum of 2048, below is 512
    // and the region doubles to 460.
    if (below > 0) region = static_cast<int16_t>(kFarEnergyVadRegion + ((below * kFarEnergyVadRegion) >> 9));
    if (startup || vad_update_count_ > 1024) {
      far_energy_vad_ = static_cast<int16_t>(far_energy_min_ + region);
    } else if (far_energy_vad_ > far_log_energy_) {
      // Moves the threshold by 1/64 of the way to the current level plus the margin.
      far_energy_vad_ = static_cast<int16_t>(
          far_energy_vad_ + ((far_log_energy_ + region - far_energy_vad_) >> 6));
      vad_update_count_ = 0;
    } else {
      ++vad_update_count_;
    }
    // One log2 unit above the voice threshold: UpdateChannel compares channels only on far blocks
    // at least this loud.
    far_energy_mse_ = static_cast<int16_t>(far_energy_vad_ + (1 << 8));
  }

  if (far_log_energy_ > far_energy_vad_) {
    // When the level is above the threshold but the tracked range is too narrow, the previous
    // decision stands.
    if (startup_state_ == 0 || far_energy_max_min_ > kFarEnergyDifference) vad_value_ = 1;
  } else {
    vad_value_ = 0;
  }
  if (vad_value_ && first_vad_) {
    first_vad_ = false;
    if (echo_adapt_log_energy_[0] > near_log_energy_[0]) {
      // The start-up echo path is far too loud for this device.
      for (int i = 0; i < kMobileAecBins; ++i) channel_adapt16_[i] >>= 3;
      // Dividing the channel by 8 lowers its log energy by 3 * 256, so the newest entry is
      // corrected without summing again. Setting first_vad_ again repeats the check on the next
      // active block.
      echo_adapt_log_energy_[0] = static_cast<int16_t>(echo_adapt_log_energy_[0] - (3 << 8));
      first_vad_ = true;
    }
  }
}

// The result is used as a right shift in UpdateChannel, so larger means slower, except that 0
// means no adaptation. Over a range of 1000, a far level 500 above the minimum gives 9 - 4 = 5;
// the loudest gives 1. The test for an empty range also keeps the divisor from being zero.
int MobileAecCore::CalcStepSize() const {
  if (!vad_value_) return 0;
  if (startup_state_ == 0) return 1;
  if (far_energy_min_ >= far_energy_max_) return 10;
  const int32_t scaled = SigProcDiv32By16((far_log_energy_ - far_energy_min_) * 9, far_energy_max_min_);
  return std::max(9 - scaled, 1);
}

// Recomputes echo because CalcEnergies filled it from the stored channel being replaced here.
void MobileAecCore::StoreChannel(const uint16_t* far, int32_t* echo) {
  for (int i = 0; i < kMobileAecBins; ++i) {
    channel_stored_[i] = channel_adapt16_[i];
    echo[i] = SigProcWrapMul32(channel_stored_[i], far[i]);
  }
}

// The 32-bit form must be restored too, as the next adaptation starts from it and derives the
// 16-bit form.
void MobileAecCore::ResetChannel() {
  for (int i = 0; i < kMobileAecBins; ++i) {
    channel_adapt16_[i] = channel_stored_[i];
    channel_adapt32_[i] = SigProcWrapShl32(channel_stored_[i], 16);
  }
}

// Adapts the channel bin by bin with a step normalized by the far power, then decides whether the
// adaptive or the stored channel is the better one. A mu of 0 skips the adaptation but not the
// comparison.
void MobileAecCore::UpdateChannel(const uint16_t* far, int far_q, const uint16_t* noisy, int mu,
                                  int32_t* echo) {
  if (mu) {
    for (int i = 0; i < kMobileAecBins; ++i) {
      const int zc = SigProcNormU32(static_cast<uint32_t>(channel_adapt32_[i]));
      const int zf = SigProcNormU32(far[i]);
      uint32_t product;
      int sc;
      // The leading zeros tell whether the product fits 32 bits; if not, sc low bits of the
      // channel are given up first and accounted for in the Q domains below.
      if (zc + zf > 31) {
        product = static_cast<uint32_t>(channel_adapt32_[i]) * far[i];
        sc = 0;
      } else {
        sc = 32 - zc - zf;
        // sc reaches 32 only with a zero channel and a zero far bin (both
        // count 0 leading zeros); every bit is shifted out then, and a C++
        // shift by the width is undefined.
        product = sc >= 32 ? 0 : static_cast<uint32_t>(channel_adapt32_[i] >> sc) * far[i];
      }
      const int zn = SigProcNormU32(product);
      // A zero near bin counts as 32 leading zeros so that it does not limit the scaling of the
      // echo product.
      const int zd = noisy[i] ? SigProcNormU32(noisy[i]) : 32;
      const int t = zd - 2 + noisy_q_ - kChannelResolution32 - far_q + sc;
      int xq, dq;
      // Brings the near magnitude and the predicted echo to one Q domain before subtracting, with
      // two bits of headroom for the sign and the difference. The operand with less room sets the
      // scale, and the other shift follows from it.
      if (zn > t + 1) {
        xq = t;
        dq = zd - 2;
      } else {
        xq = zn - 2;
        dq = kChannelResolution32 + far_q - noisy_q_ - sc + xq;
      }
      const int32_t error = SigProcWrapSub32(SigProcShiftW32(noisy[i], dq),
                                             SigProcShiftW32(static_cast<int32_t>(product), xq));
      // Far bins at or below a magnitude of 16 in Q0 are too weak to learn from.
      if (error != 0 && far[i] > (16 << far_q)) {
        const int ze = SigProcNormW32(error);
        int sn;
        int32_t step;
        if (ze + zf > 31) {
          sn = 0;
          step = SigProcWrapMul32(error, far[i]);
        } else {
          sn = 32 - (ze + zf);
          // The sign is taken off before the shift so that positive and negative errors both round
          // toward zero.
          const int32_t magnitude = SigProcWrapMul32(
              (error < 0 ? SigProcWrapNeg32(error) : error) >> sn, far[i]);
          step = error < 0 ? SigProcWrapNeg32(magnitude) : magnitude;
        }
        // Higher bins adapt more slowly: bin 0 divides by 1, bin 64 by 65.
        step = SigProcDiv32By16(step, static_cast<int16_t>(i + 1));
        // Returns the step to Q28 and divides it by a power of two that follows the square of the
        // far magnitude, which saves a true division. For a far value of 1000, zf is 22 and this
        // takes off 16 bits; mu takes off that many more.
        const int shift = sn + sc - xq - mu - ((30 - zf) << 1);
        step = SigProcNormW32(step) < shift ? INT32_MAX : SigProcShiftW32(step, shift);
        // A magnitude gain cannot be negative, and the unsigned casts above depend on that.
        channel_adapt32_[i] = std::max(0, SigProcAddSat32(channel_adapt32_[i], step));
        channel_adapt16_[i] = static_cast<int16_t>(channel_adapt32_[i] >> 16);
      }
    }
  }

  // During start-up the adaptive channel is adopted on each active block without comparison.
  if (startup_state_ == 0 && vad_value_) {
    StoreChannel(far, echo);
    return;
  }
  if (far_log_energy_ < far_energy_mse_) {
    mse_channel_count_ = 0;
  } else {
    ++mse_channel_count_;
  }
  // Requires 30 loud far blocks in a row, more than the 20 compared, so the compared entries all
  // come from loud blocks. The count restarts after a comparison.
  if (mse_channel_count_ < kMseBlocks + kMseExtraWait) return;
  int32_t mse_stored = 0, mse_adapt = 0;
  for (int i = 0; i < kMseBlocks; ++i) {
    mse_stored += abs(echo_stored_log_energy_[i] - near_log_energy_[i]);
    mse_adapt += abs(echo_adapt_log_energy_[i] - near_log_energy_[i]);
  }
  // Better means an error below 29/32 of the other's. With an adaptive error of 1000 the stored
  // one must be 906 or less, and the same must have held at the previous comparison.
  if ((mse_stored << 5) < 29 * mse_adapt && (mse_stored_old_ << 5) < 29 * mse_adapt_old_) {
    // The stored channel has been the better one twice: back to it.
    ResetChannel();
  } else if (29 * mse_stored > (mse_adapt << 5) && mse_adapt < mse_threshold_ &&
             mse_adapt_old_ < mse_threshold_) {
    // Adoption needs a clear win in this comparison alone, but both recent adaptive errors must be
    // under the threshold, so a merely less bad channel is not stored.
    StoreChannel(far, echo);
    if (mse_threshold_ == INT32_MAX) {
      mse_threshold_ = mse_adapt + mse_adapt_old_;
    } else {
      // The threshold settles at 8/5 of the adaptive error: 1600 stays put for an error of 1000,
      // and drops to 1439 for 800.
      mse_threshold_ = SigProcWrapAdd32(
          mse_threshold_,
          SigProcWrapMul32(mse_adapt - ((mse_threshold_ * 5) >> 3), 205) >> 8);
    }
  }
  mse_channel_count_ = 0;
  mse_stored_old_ = mse_stored;
  mse_adapt_old_ = mse_adapt;
}

int16_t MobileAecCore::CalcSuppressionGain() {
  int16_t gain = 0;
  if (vad_value_) {
    // A small difference between near and predicted echo energy means the near end is mostly echo.
    // The gain is interpolated in two linear pieces, below 200 and from 200 to 400, and is
    // sup_gain_d_ beyond; adding half the divisor rounds to nearest. Without far activity the gain
    // aims at 0.
    const int deviation = abs(near_log_energy_[0] - echo_stored_log_energy_[0]);
    if (deviation >= kEnergyDeviationTolerance) {
      gain = sup_gain_d_;
    } else if (deviation < kEnergyDeviationOffset) {
      gain = static_cast<int16_t>(sup_gain_a_ -
                                  (sup_gain_a_b_ * deviation + kEnergyDeviationOffset / 2) /
                                      kEnergyDeviationOffset);
    } else {
      gain = static_cast<int16_t>(
          sup_gain_d_ + (sup_gain_b_d_ * (kEnergyDeviationTolerance - deviation) +
                         kEnergyDeviationOffset / 2) /
                            kEnergyDeviationOffset);
    }
  }
  // Taking the larger of this block's and the last block's gain keeps a drop of one block from
  // lowering the target. The result then moves 1/16 of the way: from 256 towards 512 it becomes
  // 272.
  const int16_t target = std::max(gain, sup_gain_old_);
  sup_gain_old_ = gain;
  sup_gain_ = static_cast<int16_t>(sup_gain_ + ((target - sup_gain_) >> 4));
  return sup_gain_;
}

// Tracks a noise floor per bin in Q15, whatever the block's own scaling, and fills suppressed bins
// with random-phase noise at that level. The first 100 calls follow falling levels by 1/64 of the
// difference, later ones by 1/512.
void MobileAecCore::ComfortNoise(const uint16_t* clean, const int16_t* gains,
                                 int16_t (*out)[2]) {
  const MobileAecTables& tables = GetMobileAecTables();
  const int shift = kNoiseQDomain - clean_q_;
  int tracking_shift = 9;
  if (noise_estimate_count_ < 100) {
    ++noise_estimate_count_;
    tracking_shift = 6;
  }
  int16_t noise[kMobileAecBins];
  for (int i = 0; i < kMobileAecBins; ++i) {
    const int32_t level = SigProcWrapShl32(clean[i], shift);
    int32_t& estimate = noise_estimate_[i];
    if (level < estimate) {
      noise_too_low_count_[i] = 0;
      // Here the shifted difference would be zero, so the estimate instead steps down by one at
      // the fifth count.
      if (estimate < (1 << tracking_shift)) {
        if (++noise_too_high_count_[i] >= kNoiseCountLimit) {
          --estimate;
          noise_too_high_count_[i] = 0;
        }
      } else {
        estimate -= (estimate - level) >> tracking_shift;
      }
    } else {
      noise_too_high_count_[i] = 0;
      // A level at or above the estimate raises it by about 1/2048, however loud the block, so
      // speech hardly lifts the floor. Large estimates are shifted before multiplying to avoid
      // overflow; below 2048 the product would add nothing, so five counts earn one step, such as
      // 1024 to 1027.
      if ((estimate >> 19) > 0) {
        estimate = SigProcWrapMul32(estimate >> 11, 2049);
      } else if ((estimate >> 11) > 0) {
        estimate = SigProcWrapMul32(estimate, 2049) >> 11;
      } else if (++noise_too_low_count_[i] >= kNoiseCountLimit) {
        estimate += (estimate >> 9) + 1;
        noise_too_low_count_[i] = 0;
      }
    }
    int32_t scaled = estimate >> shift;
    if (scaled > 32767) {
      scaled = 32767;
      // Writing the clamped value back keeps the estimate from growing beyond what can be used.
      estimate = SigProcWrapShl32(scaled, shift);
    }
    // The noise is proportional to the suppression: none at unity gain, the full floor at gain 0.
    noise[i] = static_cast<int16_t>(((kUnityQ14 - gains[i]) * scaled) >> 14);
  }
  int16_t random[kMobileAecBlock];
  SigProcRandUArray(random, kMobileAecBlock, &seed_);
  for (int i = 1; i < kMobileAecBins; ++i) {
    // Maps a 15-bit random value to a table index from 0 to 358. Bin 0 gets no noise, and the last
    // bin gets a real part alone, as its spectrum is real.
    const int k = (359 * random[i - 1]) >> 15;
    const int16_t re = SigProcLow16((noise[i] * tables.cos_q13[k]) >> 13);
    const int16_t im = i == kMobileAecBlock ? 0 : SigProcLow16((-noise[i] * tables.sin_q13[k]) >> 13);
    out[i][0] = SigProcSat16(out[i][0] + re);
    out[i][1] = SigProcSat16(out[i][1] + im);
  }
}

}  // namespace webrtc
