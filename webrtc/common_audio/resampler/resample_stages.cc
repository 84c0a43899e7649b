#include "webrtc/common_audio/resampler/resample_stages.h"

#include "webrtc/common_audio/sig_proc_inline.h"

namespace webrtc {

namespace {

// Half-band all-pass coefficients, applied with shifts of 14.
const int32_t kChainA[3] = {3050, 9368, 15063};
const int32_t kChainB[3] = {821, 6110, 12382};

// (x >> 14) plus 1 for a negative x, exactly as the filters round.
int64_t ShiftRound14(int64_t d) {
  return (d >> 14) + (d < 0 ? 1 : 0);
}

// The all-pass triple on s[0..3]; returns the new s[3]. Full-scale input
// with sharp edges drives the differences past 32 bits, where wrapping turns
// the output's sign; the sums saturate instead, which changes nothing for
// any value that fits.
int32_t AllPass(int32_t x, int32_t* s, const int32_t* c) {
  int64_t d = (static_cast<int64_t>(x) - s[1] + 8192) >> 14;
  const int32_t t1 = SigProcSat32(s[0] + d * c[0]);
  s[0] = x;
  d = ShiftRound14(static_cast<int64_t>(t1) - s[2]);
  const int32_t t0 = SigProcSat32(s[1] + d * c[1]);
  s[1] = t1;
  d = ShiftRound14(static_cast<int64_t>(t0) - s[3]);
  s[3] = SigProcSat32(s[2] + d * c[2]);
  s[2] = t0;
  return s[3];
}

// An int16 sample in the half-offset domain.
int32_t ToHalfOffset(int16_t v) {
  return v * 32768 + 16384;
}

// The low-pass stage over inputs already in the half-offset domain.
template <typename Sample, int32_t (*Convert)(Sample)>
void LowpassBy2(const Sample* in, size_t length, int32_t* out, int32_t* state) {
  const size_t h = length / 2;
  // Even outputs: the first branch runs one input sample behind.
  for (size_t i = 0; i < h; ++i) {
    const int32_t x = i == 0 ? state[12] : Convert(in[2 * i - 1]);
    out[2 * i] = AllPass(x, &state[0], kChainA) >> 1;
  }
  for (size_t i = 0; i < h; ++i) {
    const int32_t branch = AllPass(Convert(in[2 * i]), &state[4], kChainB) >> 1;
    out[2 * i] = static_cast<int32_t>((static_cast<int64_t>(out[2 * i]) + branch) >> 15);
  }
  // Odd outputs.
  for (size_t i = 0; i < h; ++i)
    out[2 * i + 1] = AllPass(Convert(in[2 * i]), &state[8], kChainA) >> 1;
  for (size_t i = 0; i < h; ++i) {
    const int32_t branch = AllPass(Convert(in[2 * i + 1]), &state[12], kChainB) >> 1;
    out[2 * i + 1] = static_cast<int32_t>((static_cast<int64_t>(out[2 * i + 1]) + branch) >> 15);
  }
}

int32_t Unchanged(int32_t v) {
  return v;
}

// 16384 + sum over j < count of coefficients[j]·in[j·step], saturated.
int32_t Dot(const int32_t* in, int step, const int16_t* coefficients, int count) {
  int64_t sum = 16384;
  for (int j = 0; j < count; ++j)
    sum += static_cast<int64_t>(coefficients[j]) * in[j * step];
  return SigProcSat32(sum);
}

// A sample passed through the middle of a fractional stage, in the
// half-offset domain.
int32_t PassThrough(int32_t v) {
  return SigProcSat32(static_cast<int64_t>(v) * 32768 + 16384);
}

const int16_t k3To2[2][8] = {
    {778, -2050, 1087, 23285, 12903, -3783, 441, 222},
    {222, 441, -3783, 12903, 23285, 1087, -2050, 778},
};
const int16_t k4To3[3][8] = {
    {767, -2362, 2434, 24406, 10620, -3838, 721, 90},
    {386, -381, -2646, 19062, 19062, -2646, -381, 386},
    {90, 721, -3838, 10620, 24406, 2434, -2362, 767},
};
const int16_t k11To8[4][9] = {
    {117, -669, 2245, -6183, 26267, 13529, -3245, 845, -138},
    {-101, 612, -2283, 8532, 29790, -5138, 1789, -524, 91},
    {50, -292, 1016, -3064, 32010, 3933, -1147, 315, -53},
    {-156, 974, -3863, 18603, 21691, -6246, 2353, -712, 126},
};
const int16_t k16To11[5][9] = {
    {127, -712, 2359, -6333, 23456, 16775, -3695, 945, -154},
    {-39, 230, -830, 2785, 32366, -2324, 760, -218, 38},
    {117, -663, 2222, -6133, 26634, 13070, -3174, 831, -137},
    {-77, 457, -1677, 5958, 31175, -4136, 1405, -408, 71},
    {98, -560, 1900, -5406, 29240, 9423, -2480, 663, -110},
};

// Where the first and second output of each symmetric pair of the 16 -> 11
// stage read: in[first + j] and in[second - j].
const int k16To11First[5] = {0, 2, 3, 5, 6};
const int k16To11Second[5] = {22, 20, 19, 17, 16};

}  // namespace

void SigProcDownBy2ShortToInt(const int16_t* in, size_t length, int32_t* out, int32_t* state) {
  const size_t half = length / 2;
  for (size_t i = 0; i < half; ++i)
    out[i] = AllPass(ToHalfOffset(in[2 * i]), &state[0], kChainA) >> 1;
  for (size_t i = 0; i < half; ++i) {
    const int32_t branch = AllPass(ToHalfOffset(in[2 * i + 1]), &state[4], kChainB) >> 1;
    out[i] = SigProcSat32(static_cast<int64_t>(out[i]) + branch);
  }
}

void SigProcDownBy2IntToShort(int32_t* in, size_t length, int16_t* out, int32_t* state) {
  const size_t half = length / 2;
  for (size_t i = 0; i < half; ++i)
    in[2 * i] = AllPass(in[2 * i], &state[0], kChainA) >> 1;
  for (size_t i = 0; i < half; ++i)
    in[2 * i + 1] = AllPass(in[2 * i + 1], &state[4], kChainB) >> 1;
  for (size_t i = 0; i < half; ++i)
    out[i] = SigProcSat16(SigProcSat32((static_cast<int64_t>(in[2 * i]) + in[2 * i + 1]) >> 15));
}

void SigProcUpBy2ShortToInt(const int16_t* in, size_t length, int32_t* out, int32_t* state) {
  for (size_t i = 0; i < length; ++i)
    out[2 * i] = AllPass(ToHalfOffset(in[i]), &state[4], kChainB) >> 15;
  for (size_t i = 0; i < length; ++i)
    out[2 * i + 1] = AllPass(ToHalfOffset(in[i]), &state[0], kChainA) >> 15;
}

void SigProcUpBy2IntToShort(const int32_t* in, size_t length, int16_t* out, int32_t* state) {
  for (size_t i = 0; i < length; ++i)
    out[2 * i] = SigProcSat16(AllPass(in[i], &state[4], kChainB) >> 15);
  for (size_t i = 0; i < length; ++i)
    out[2 * i + 1] = SigProcSat16(AllPass(in[i], &state[0], kChainA) >> 15);
}

void SigProcLowpassBy2ShortToInt(const int16_t* in, size_t length, int32_t* out,
                                 int32_t* state) {
  LowpassBy2<int16_t, ToHalfOffset>(in, length, out, state);
}

void SigProcLowpassBy2IntToInt(const int32_t* in, size_t length, int32_t* out, int32_t* state) {
  LowpassBy2<int32_t, Unchanged>(in, length, out, state);
}

void SigProcResample48To32(const int32_t* in, int32_t* out, size_t blocks) {
  for (size_t b = 0; b < blocks; ++b, in += 3, out += 2) {
    const int32_t first = Dot(in, 1, k3To2[0], 8);
    const int32_t second = Dot(in + 1, 1, k3To2[1], 8);
    out[0] = first;
    out[1] = second;
  }
}

void SigProcResample32To24(const int32_t* in, int32_t* out, size_t blocks) {
  for (size_t b = 0; b < blocks; ++b, in += 4, out += 3) {
    int32_t result[3];
    for (int k = 0; k < 3; ++k)
      result[k] = Dot(in + k, 1, k4To3[k], 8);
    for (int k = 0; k < 3; ++k)
      out[k] = result[k];
  }
}

void SigProcResample44To32(const int32_t* in, int32_t* out, size_t blocks) {
  // Each block's outputs are computed before any is stored: the converters
  // write the outputs into the scratch area just in front of the inputs.
  for (size_t b = 0; b < blocks; ++b, in += 11, out += 8) {
    int32_t result[8];
    result[0] = PassThrough(in[3]);
    result[4] = Dot(in + 5, 1, k11To8[3], 9);
    result[1] = Dot(in + 0, 1, k11To8[0], 9);
    result[7] = Dot(in + 17, -1, k11To8[0], 9);
    result[2] = Dot(in + 2, 1, k11To8[1], 9);
    result[6] = Dot(in + 15, -1, k11To8[1], 9);
    result[3] = Dot(in + 3, 1, k11To8[2], 9);
    result[5] = Dot(in + 14, -1, k11To8[2], 9);
    for (int k = 0; k < 8; ++k)
      out[k] = result[k];
  }
}

void SigProcResample32To22IntToInt(const int32_t* in, int32_t* out, size_t blocks) {
  for (size_t b = 0; b < blocks; ++b, in += 16, out += 11) {
    int32_t result[11];
    result[0] = PassThrough(in[3]);
    for (int p = 0; p < 5; ++p) {
      result[1 + p] = Dot(in + k16To11First[p], 1, k16To11[p], 9);
      result[10 - p] = Dot(in + k16To11Second[p], -1, k16To11[p], 9);
    }
    for (int k = 0; k < 11; ++k)
      out[k] = result[k];
  }
}

void SigProcDotProdIntToShort(const int32_t* in1, const int32_t* in2,
                              const int16_t* coefficients, int16_t* out1, int16_t* out2) {
  *out1 = SigProcSat16(Dot(in1, 1, coefficients, 9) >> 15);
  *out2 = SigProcSat16(Dot(in2, -1, coefficients, 9) >> 15);
}

// The 16 -> 11 stage with saturated int16 outputs, for the 16-to-22 kHz
// converter.
void SigProcResample32To22IntToShort(const int32_t* in, int16_t* out, size_t blocks) {
  for (size_t b = 0; b < blocks; ++b, in += 16, out += 11) {
    out[0] = SigProcSat16(in[3]);
    for (int p = 0; p < 5; ++p) {
      SigProcDotProdIntToShort(in + k16To11First[p], in + k16To11Second[p], k16To11[p],
                               &out[1 + p], &out[10 - p]);
    }
  }
}

}  // namespace webrtc
