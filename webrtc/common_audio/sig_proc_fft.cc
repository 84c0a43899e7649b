/*
 * Runs a radix-2 FFT in place on interleaved 16-bit (re, im) pairs, with real-signal wrappers
 * around it. The input must be bit-reversed before the stages run; the real wrappers do this
 * themselves, while direct callers of the complex functions must do it first. The forward
 * direction halves at each stage, and the inverse picks each stage's shift from the current peak
 * and reports the sum. The wrappers work in a stack buffer and write out only at the end, so in
 * and out may be the same array.
 */
#include "webrtc/common_audio/sig_proc_fft.h"

#include <stdlib.h>

#include "webrtc/common_audio/sig_proc_init.h"
#include "webrtc/common_audio/sig_proc_inline.h"

namespace webrtc {

namespace {

constexpr int kMaxPoints = 1 << kSigProcMaxFftOrder;

// Inverse stages shift by one bit more above each of these magnitudes.
constexpr int32_t kIfftThreshold1 = 13573;
constexpr int32_t kIfftThreshold2 = 27146;

// The butterflies shared by both directions: direction -1 forward (kernel
// e^(-i)), +1 inverse; shift and round are those of the stage's outputs.
void Butterflies(int16_t* data, int n, int l, int k, int direction, int shift,
                 int32_t round) {
  const int istep = l << 1;
  for (int m = 0; m < l; ++m) {
    // The angle is π·m/l, and k falls by one as l doubles to keep the table step right: l = 4 has
    // k = 7, so m = 1 reads entry 128, an eighth of a turn. Adding 256 turns the sine into the
    // cosine.
    const int j = m << k;
    const int32_t wr = kSigProcSinTable1024[j + 256];
    const int32_t wi = direction * kSigProcSinTable1024[j];
    for (int i = m; i < n; i += istep) {
      const int p = i + l;
      const int32_t re_p = data[2 * p];
      const int32_t im_p = data[2 * p + 1];
      // Q15 twiddles times samples are halved to Q14, the format that qr and qi get from the
      // factor 16384.
      const int32_t tr = SigProcWrapAdd32(SigProcWrapSub32(wr * re_p, wi * im_p), 1) >> 1;
      const int32_t ti = SigProcWrapAdd32(SigProcWrapAdd32(wr * im_p, wi * re_p), 1) >> 1;
      const int32_t qr = data[2 * i] * 16384;
      const int32_t qi = data[2 * i + 1] * 16384;
      // With forward shift 15, values 100 and 50 under a twiddle of 32767 become 75 and 25, the
      // halved sum and difference. The upper pair's old values are already in qr and qi, so the
      // writes can't disturb them.
      data[2 * p] = SigProcLow16(SigProcWrapAdd32(SigProcWrapSub32(qr, tr), round) >> shift);
      data[2 * p + 1] = SigProcLow16(SigProcWrapAdd32(SigProcWrapSub32(qi, ti), round) >> shift);
      data[2 * i] = SigProcLow16(SigProcWrapAdd32(SigProcWrapAdd32(qr, tr), round) >> shift);
      data[2 * i + 1] = SigProcLow16(SigProcWrapAdd32(SigProcWrapAdd32(qi, ti), round) >> shift);
    }
  }
}

}  // namespace

SigProcRealFft* SigProcRealFftCreate(int order) {
  // The unsigned comparison also turns away negative orders, which become very large values.
  if (static_cast<unsigned>(order) > static_cast<unsigned>(kSigProcMaxFftOrder))
    return nullptr;
  SigProcRealFft* self = static_cast<SigProcRealFft*>(malloc(sizeof(SigProcRealFft)));
  if (self != nullptr)
    self->order = order;
  return self;
}

void SigProcRealFftFree(SigProcRealFft* self) {
  free(self);
}

int SigProcRealForwardFft(const SigProcRealFft* self, const int16_t* in, int16_t* out) {
  const int n = 1 << self->order;
  int16_t buffer[2 * kMaxPoints];
  for (int i = 0; i < n; ++i) {
    buffer[2 * i] = in[i];
    buffer[2 * i + 1] = 0;
  }
  SigProcComplexBitReverse(buffer, self->order);
  const int result = SigProcComplexFft(buffer, self->order);
  for (int i = 0; i < n + 2; ++i)
    out[i] = buffer[i];
  return result;
}

int SigProcRealInverseFft(const SigProcRealFft* self, const int16_t* in, int16_t* out) {
  const int n = 1 << self->order;
  int16_t buffer[2 * kMaxPoints + 2];
  for (int i = 0; i < n + 2; ++i)
    buffer[i] = in[i];
  // The upper half follows by conjugate symmetry.
  for (int i = n + 2; i < 2 * n; i += 2) {
    // For n = 8, bin 5 at buffer[10] takes in[6] and the negated in[7], the conjugate of bin 3.
    buffer[i] = in[2 * n - i];
    buffer[i + 1] = SigProcLow16(-in[2 * n - i + 1]);
  }
  SigProcComplexBitReverse(buffer, self->order);
  const int scale = SigProcComplexIfft(buffer, self->order);
  for (int i = 0; i < n; ++i)
    out[i] = buffer[2 * i];
  return scale;
}

int SigProcComplexFft(int16_t* data, int stages) {
  const int n = 1 << stages;
  if (stages < 0 || n > kMaxPoints)
    return -1;
  int k = 9;
  for (int l = 1; l < n; l <<= 1, --k)
    Butterflies(data, n, l, k, -1, 15, 16384);
  return 0;
}

int SigProcComplexIfft(int16_t* data, int stages) {
  if (stages < 0 || stages > kSigProcMaxFftOrder)
    return -1;
  const int n = 1 << stages;
  int scale = 0;
  int k = 9;
  for (int l = 1; l < n; l <<= 1, --k) {
    // An output part can reach peak·(1 + √2), so the peak is measured again before each stage. A
    // peak of 20000 gets one extra shift and stays near 24142; 30000 gets two.
    const int32_t peak = SigProcMaxAbsValue16(data, static_cast<size_t>(2 * n));
    int shift = 0;
    if (peak > kIfftThreshold1)
      ++shift;
    if (peak > kIfftThreshold2)
      ++shift;
    scale += shift;
    Butterflies(data, n, l, k, 1, 14 + shift, 8192 << shift);
  }
  return scale;
}

void SigProcComplexBitReverse(int16_t* data, int stages) {
  const int n = 1 << stages;
  for (int m = 1; m < n - 1; ++m) {
    int reversed = 0;
    for (int bit = 0; bit < stages; ++bit)
      reversed |= ((m >> bit) & 1) << (stages - 1 - bit);
    // Swapping only when reversed is larger exchanges each pair once. With 3 stages, m = 1 swaps
    // with 4, and m = 4 is then skipped; a second swap would undo the first.
    if (reversed > m) {
      for (int part = 0; part < 2; ++part) {
        const int16_t t = data[2 * m + part];
        data[2 * m + part] = data[2 * reversed + part];
        data[2 * reversed + part] = t;
      }
    }
  }
}

}  // namespace webrtc
