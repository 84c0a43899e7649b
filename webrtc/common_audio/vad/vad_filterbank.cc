/*
 * Turns an 8 kHz frame into six log band energies by splitting it again and again into an upper
 * and a lower half, each at half the rate. VadCalculateFeatures runs the tree from the highest
 * band down, hands each finished band to LogOfEnergy, and high-passes the lowest one first. The
 * filter memories live in the instance, so frames must arrive in order. VadDownsampling is a
 * separate halving step with the same two-branch structure and its own state.
 */
#include "webrtc/common_audio/sig_proc_energy.h"
#include "webrtc/common_audio/sig_proc_inline.h"
#include "webrtc/common_audio/vad/vad_internal.h"

namespace webrtc {

namespace {

// Q4 offsets added to each channel's log energy.
const int16_t kFeatureOffsets[kVadChannels] = {368, 368, 272, 176, 176, 176};

// All-pass coefficients (Q15) of the split filter's two branches.
constexpr int16_t kUpperAllPass = 20972;
constexpr int16_t kLowerAllPass = 5571;

// Once the indicator is above this, further bands no longer add to it.
constexpr int16_t kMinEnergy = 10;

// One first-order all-pass section over every second input sample.
void AllPass(const int16_t* in, size_t count, int16_t coefficient, int16_t* state,
             int16_t* out) {
  // Inside a call the memory has 32 bits, but only the upper 16 are kept between calls. One long
  // call and several short ones can therefore differ slightly.
  int32_t s = SigProcWrapShl32(*state, 16);
  for (size_t i = 0; i < count; ++i) {
    const int16_t x = in[2 * i];
    // The Q15 product is shifted by 16, so y is half the all-pass output. That leaves room for
    // SplitFilter to add two branches without raising the level.
    const int16_t y = SigProcLow16(SigProcWrapAdd32(s, coefficient * x) >> 16);
    out[i] = y;
    // The next memory is x/2 - coefficient * y, held with 16 fractional bits.
    s = SigProcWrapShl32(SigProcWrapSub32(x * 16384, coefficient * y), 1);
  }
  *state = SigProcLow16(s >> 16);
}

// Halves a band into its upper and lower half.
void SplitFilter(const int16_t* in, size_t length, int16_t* upper_state, int16_t* lower_state,
                 int16_t* high, int16_t* low) {
  const size_t half = length / 2;
  // One branch takes the even samples and the other the odd ones. For a constant input both settle
  // at half its value, so their sum restores it in the low band and their difference leaves
  // nothing in the high band.
  AllPass(in, half, kUpperAllPass, upper_state, high);
  AllPass(in + 1, half, kLowerAllPass, lower_state, low);
  for (size_t i = 0; i < half; ++i) {
    // Both values are read first, because high and low hold the branch outputs and are overwritten
    // in place.
    const int16_t upper = high[i];
    const int16_t lower = low[i];
    high[i] = SigProcLow16(upper - lower);
    low[i] = SigProcLow16(lower + upper);
  }
}

// 10·log10 of a band's energy in Q4 plus the channel's offset; grows the
// total energy indicator while it is small.
void LogOfEnergy(const int16_t* data, size_t length, int16_t offset, int16_t* total,
                 int16_t* feature) {
  // Counts the right shifts applied to the energy, first by SigProcEnergy and then by the
  // normalisation below; negative means the energy was scaled up.
  int shifts = 0;
  int32_t energy = SigProcEnergy(data, length, &shifts);
  if (energy == 0) {
    *feature = offset;
    return;
  }
  // Brings the energy into 16384..32767, so its log2 is 14 plus a fraction.
  const int r = 17 - SigProcNormU32(static_cast<uint32_t>(energy));
  shifts += r;
  energy = r >= 0 ? energy >> r : SigProcWrapShl32(energy, -r);
  // The fraction is taken linearly from the lower 14 bits: 24576 gives 14336 + 512, which is 14.5.
  const int32_t log2_energy = 14336 + ((energy & 0x3FFF) >> 4);  // Q10
  int16_t f = SigProcLow16(((24660 * log2_energy) >> 19) +
                           (SigProcWrapMul32(shifts, 24660) >> 9));
  // Rounding can fall just below zero: energy 1 becomes 16384 with shifts -14, and 674 - 675 is
  // -1.
  if (f < 0)
    f = 0;
  *feature = SigProcLow16(f + offset);
  // A band with shifts of 0 or more adds 11, enough to pass the limit at once. A weaker one adds
  // its energy itself: 3 was scaled to 24576 with shifts -13, and shifting back gives 3.
  if (*total <= kMinEnergy) {
    if (shifts >= 0)
      *total = SigProcLow16(*total + kMinEnergy + 1);
    else
      *total = SigProcLow16(*total + (energy >> -shifts));
  }
}

// The 80 Hz high-pass filter of the lowest band.
void HighPassFilter(const int16_t* in, size_t length, int16_t* state, int16_t* out) {
  // state holds the last two inputs, then the last two outputs, newest first. The input
  // coefficients 6631, -13262 and 6631 add up to 0, so a constant input fades out.
  for (size_t i = 0; i < length; ++i) {
    int32_t t = 6631 * in[i];
    t = SigProcWrapSub32(t, 13262 * state[0]);
    t = SigProcWrapAdd32(t, 6631 * state[1]);
    t = SigProcWrapAdd32(t, 7756 * state[2]);
    t = SigProcWrapSub32(t, 5620 * state[3]);
    const int16_t y = SigProcLow16(t >> 14);
    // The older entry of each pair is filled before the newer one is replaced; the other order
    // would lose a sample.
    state[1] = state[0];
    state[0] = in[i];
    state[3] = state[2];
    state[2] = y;
    out[i] = y;
  }
}

}  // namespace

void VadDownsampling(const int16_t* in, int16_t* out, int32_t* state, size_t in_length) {
  // Both inputs of a pair are read before out[n] is written, and n never exceeds 2n, so out may be
  // the same array as in.
  for (size_t n = 0; n < in_length / 2; ++n) {
    const int16_t u = SigProcLow16((state[0] >> 1) + ((5243 * in[2 * n]) >> 14));
    // Kept in full 32 bits, so splitting the input at an even sample does not change the output.
    state[0] = in[2 * n] - ((5243 * u) >> 12);
    const int16_t v = SigProcLow16((state[1] >> 1) + ((1392 * in[2 * n + 1]) >> 14));
    state[1] = in[2 * n + 1] - ((1392 * v) >> 12);
    out[n] = SigProcLow16(u + v);
  }
}

int16_t VadCalculateFeatures(VadInstance* self, const int16_t* frame, size_t length,
                             int16_t* features) {
  int16_t total = 0;
  int16_t hp_120[120], lp_120[120];
  int16_t hp_60[60], lp_60[60];
  // Four halvings need a length divisible by 16: 80 samples end as 5 in the lowest bands, 240 as
  // 15.
  const size_t half = length / 2;
  const size_t quarter = length / 4;

  // 0-4000 Hz into 2000-4000 and 0-2000 Hz.
  SplitFilter(frame, length, &self->upper_state[0], &self->lower_state[0], hp_120, lp_120);
  // 2000-4000 Hz into 3000-4000 and 2000-3000 Hz.
  SplitFilter(hp_120, half, &self->upper_state[1], &self->lower_state[1], hp_60, lp_60);
  // The buffers are shared between levels, so these two bands must be measured before the next
  // split overwrites them.
  LogOfEnergy(hp_60, quarter, kFeatureOffsets[5], &total, &features[5]);
  LogOfEnergy(lp_60, quarter, kFeatureOffsets[4], &total, &features[4]);
  // 0-2000 Hz into 1000-2000 and 0-1000 Hz.
  SplitFilter(lp_120, half, &self->upper_state[2], &self->lower_state[2], hp_60, lp_60);
  LogOfEnergy(hp_60, quarter, kFeatureOffsets[3], &total, &features[3]);
  // 0-1000 Hz into 500-1000 and 0-500 Hz.
  const size_t eighth = length / 8;
  SplitFilter(lp_60, quarter, &self->upper_state[3], &self->lower_state[3], hp_120, lp_120);
  LogOfEnergy(hp_120, eighth, kFeatureOffsets[2], &total, &features[2]);
  // 0-500 Hz into 250-500 and 0-250 Hz.
  const size_t sixteenth = length / 16;
  SplitFilter(lp_120, eighth, &self->upper_state[4], &self->lower_state[4], hp_60, lp_60);
  LogOfEnergy(hp_60, sixteenth, kFeatureOffsets[1], &total, &features[1]);
  // 80-250 Hz.
  HighPassFilter(lp_60, sixteenth, self->hp_filter_state, hp_120);
  LogOfEnergy(hp_120, sixteenth, kFeatureOffsets[0], &total, &features[0]);
  // Bands are added from high to low and the adding stops above the limit, so this tells near
  // silence from signal and is not a sum over all bands.
  return total;
}

}  // namespace webrtc
