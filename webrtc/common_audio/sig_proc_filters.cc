/*
 * Provides linear prediction and Q12 filtering in fixed point. Autocorrelation values feed the
 * Levinson-Durbin recursion, whose Q12 predictor has the layout that the all-pole filters take as
 * coefficients. SigProcFilterAr carries its history in state arrays that it updates, while the two
 * Q12 filters read history directly in front of the caller's buffers. The recursion holds 32-bit
 * values as high and low halves so that products need only 16-bit factors.
 */
#include "webrtc/common_audio/sig_proc_filters.h"

#include "webrtc/common_audio/sig_proc_division.h"
#include "webrtc/common_audio/sig_proc_energy.h"
#include "webrtc/common_audio/sig_proc_init.h"
#include "webrtc/common_audio/sig_proc_inline.h"
#include "webrtc/rtc_base/checks.h"

namespace webrtc {

size_t SigProcAutoCorrelation(const int16_t* in, size_t in_length, size_t order, int32_t* r,
                              int* scale) {
  RTC_CHECK_LE(order, in_length);
  const int16_t smax = SigProcMaxAbsValue16(in, in_length);
  int scaling = 0;
  if (smax != 0) {
    const int nbits = SigProcSizeInBits(static_cast<uint32_t>(in_length));
    // For 160 samples with peak 1000, nbits is 8 and 1000000 has 11 spare bits, so no shift is
    // needed. The shift for lag 0 also covers the other lags, which add fewer products, none
    // larger than the peak squared.
    const int t = SigProcNormW32(smax * smax);
    scaling = t <= nbits ? nbits - t : 0;
  }
  for (size_t lag = 0; lag <= order; ++lag) {
    int32_t sum = 0;
    for (size_t j = 0; j + lag < in_length; ++j)
      sum = SigProcWrapAdd32(sum, (in[j] * in[j + lag]) >> scaling);
    r[lag] = sum;
  }
  *scale = scaling;
  return order + 1;
}

namespace {

// A 32-bit value in the double-precision form: hi = v >> 16, low =
// (v - hi·65536) >> 1 in 0..32767.
struct HiLow {
  int16_t hi;
  int16_t low;
};

// 100000 splits into hi 1 and low 17232, and Join returns 65536 + 34464. The lowest bit is lost:
// 100001 also joins to 100000.
HiLow Split(int32_t v) {
  HiLow s;
  s.hi = static_cast<int16_t>(v >> 16);
  s.low = static_cast<int16_t>(SigProcWrapSub32(v, SigProcWrapShl32(s.hi, 16)) >> 1);
  return s;
}

int32_t Join(HiLow s) {
  return SigProcWrapAdd32(SigProcWrapShl32(s.hi, 16), SigProcWrapShl32(s.low, 1));
}

// (a_hi·b_hi + ((a_hi·b_low) >> 15) + ((a_low·b_hi) >> 15))·2.
int32_t Mul(HiLow a, HiLow b) {
  // The low·low product is left out because it falls below the result's resolution. In Q31, 0.5
  // times 0.5 has both hi parts at 16384 and gives 2^29, or 0.25.
  int32_t p = SigProcWrapAdd32(a.hi * b.hi, (a.hi * b.low) >> 15);
  p = SigProcWrapAdd32(p, (a.low * b.hi) >> 15);
  return SigProcWrapShl32(p, 1);
}

int32_t Abs32(int32_t v) {
  return v < 0 ? SigProcWrapNeg32(v) : v;
}

// 1 - K² in Q31 from K in the split form.
int32_t PredictionErrorFactor(HiLow k) {
  const int32_t square = SigProcWrapAdd32((k.hi * k.low) >> 14, k.hi * k.hi);
  return SigProcWrapSub32(0x7FFFFFFF, Abs32(SigProcWrapShl32(square, 1)));
}

}  // namespace

int16_t SigProcLevinsonDurbin(const int32_t* r, int16_t* a, int16_t* k, size_t order) {
  // The recursion works on stack arrays of kSigProcMaxLpcOrder + 1 entries.
  RTC_CHECK_LE(order, kSigProcMaxLpcOrder);
  HiLow R[kSigProcMaxLpcOrder + 1];
  HiLow A[kSigProcMaxLpcOrder + 1];
  HiLow A_new[kSigProcMaxLpcOrder + 1];

  // Normalising by r[0] uses the full 32 bits for precision; all lags get the same shift, so their
  // ratios are kept. The order must be at least 1, since r[1] and k[0] are used unconditionally.
  const int norm = SigProcNormW32(r[0]);
  for (size_t i = 0; i <= order; ++i)
    R[i] = Split(SigProcWrapShl32(r[i], norm));

  const int32_t r1 = SigProcWrapShl32(r[1], norm);
  int32_t K = SigProcDiv32HiLow(Abs32(r1), R[0].hi, R[0].low);
  if (r1 > 0)
    K = SigProcWrapNeg32(K);
  HiLow Ks = Split(K);
  k[0] = Ks.hi;
  // Predictor values are held in Q27, four bits below the Q31 of K, to leave room for coefficients
  // beyond ±1.
  A[1] = Split(K >> 4);

  HiLow e = Split(PredictionErrorFactor(Ks));
  int32_t alpha = Mul(R[0], e);
  int alpha_exp = SigProcNormW32(alpha);
  HiLow Alpha = Split(SigProcWrapShl32(alpha, alpha_exp));

  for (size_t i = 2; i <= order; ++i) {
    int32_t s = 0;
    for (size_t j = 1; j < i; ++j) {
      s = SigProcWrapAdd32(s, SigProcWrapShl32(R[j].hi * A[i - j].hi, 1));
      s = SigProcWrapAdd32(s, SigProcWrapShl32((R[j].hi * A[i - j].low) >> 15, 1));
      s = SigProcWrapAdd32(s, SigProcWrapShl32((R[j].low * A[i - j].hi) >> 15, 1));
    }
    // Q31 lags times Q27 coefficients give a Q27 sum, which is raised to Q31 before R[i] is added.
    s = SigProcWrapShl32(s, 4);
    s = SigProcWrapAdd32(s, Join(R[i]));

    K = SigProcDiv32HiLow(Abs32(s), Alpha.hi, Alpha.low);
    if (s > 0)
      K = SigProcWrapNeg32(K);
    // Alpha is stored enlarged by 2^alpha_exp, so the quotient is too small by that factor. It is
    // shifted back when K has enough spare bits and saturated otherwise, which the stability test
    // below then catches.
    if (SigProcNormW32(K) >= alpha_exp || K == 0)
      K = SigProcWrapShl32(K, alpha_exp);
    else
      K = K > 0 ? INT32_MAX : INT32_MIN;

    Ks = Split(K);
    k[i - 1] = Ks.hi;
    if (Ks.hi > 32750 || Ks.hi < -32750)
      return 0;

    // The new row goes to A_new because A[j] and A[i - j] both need their old values; updating in
    // place would mix the two rows.
    for (size_t j = 1; j < i; ++j) {
      int32_t v = Join(A[j]);
      v = SigProcWrapAdd32(v, Mul(Ks, A[i - j]));
      A_new[j] = Split(v);
    }
    A_new[i] = Split(K >> 4);

    e = Split(PredictionErrorFactor(Ks));
    alpha = Mul(Alpha, e);
    const int alpha_norm = SigProcNormW32(alpha);
    Alpha = Split(SigProcWrapShl32(alpha, alpha_norm));
    alpha_exp += alpha_norm;

    for (size_t j = 1; j <= i; ++j)
      A[j] = A_new[j];
  }

  a[0] = 4096;
  for (size_t i = 1; i <= order; ++i) {
    const int32_t q27 = Join(A[i]);
    // Doubling Q27 gives Q28, and the rounded upper half is Q12: 0.5 is 67108864 and becomes 2048.
    a[i] = static_cast<int16_t>(SigProcWrapAdd32(SigProcWrapShl32(q27, 1), 32768) >> 16);
  }
  return 1;
}

size_t SigProcFilterAr(const int16_t* a, size_t a_length, const int16_t* x, size_t x_length,
                       int16_t* state, size_t state_length, int16_t* state_low,
                       size_t /*state_low_length*/, int16_t* out, int16_t* out_low,
                       size_t /*out_low_length*/) {
  for (size_t i = 0; i < x_length; ++i) {
    // a[0] is never read: the input gain is fixed at 4096. The out_low values keep the Q12
    // remainder lost in rounding out, and o_low feeds them back. state_low is indexed by
    // state_length and out_low by x_length, so they need those sizes.
    int32_t o = SigProcWrapMul32(x[i], 4096);
    int32_t o_low = 0;
    const size_t recent = i < a_length - 1 ? i : a_length - 1;
    for (size_t j = 1; j <= recent; ++j) {
      o = SigProcWrapSub32(o, a[j] * out[i - j]);
      o_low = SigProcWrapSub32(o_low, a[j] * out_low[i - j]);
    }
    for (size_t j = i + 1; j < a_length; ++j) {
      o = SigProcWrapSub32(o, a[j] * state[state_length - (j - i)]);
      o_low = SigProcWrapSub32(o_low, a[j] * state_low[state_length - (j - i)]);
    }
    o = SigProcWrapAdd32(o, o_low >> 12);
    out[i] = SigProcLow16(SigProcWrapAdd32(o, 2048) >> 12);
    out_low[i] = SigProcLow16(SigProcWrapSub32(o, SigProcWrapMul32(out[i], 4096)));
  }

  if (x_length >= state_length) {
    for (size_t i = 0; i < state_length; ++i) {
      state[i] = out[x_length - state_length + i];
      state_low[i] = out_low[x_length - state_length + i];
    }
  } else {
    // A short block moves the older state down before appending the outputs. The copy runs upwards
    // because source and destination overlap.
    for (size_t i = 0; i < state_length - x_length; ++i) {
      state[i] = state[i + x_length];
      state_low[i] = state_low[i + x_length];
    }
    for (size_t i = 0; i < x_length; ++i) {
      state[state_length - x_length + i] = out[i];
      state_low[state_length - x_length + i] = out_low[i];
    }
  }
  return x_length;
}

namespace {

// The clamp that makes (o + 2048) >> 12 land exactly in -32768..32767.
int32_t ClampQ12(int32_t o) {
  // The upper limit is 32767·4096 + 2047, which rounds to 32767; one more would round to 32768 and
  // leave the int16 range.
  return o > 134215679 ? 134215679 : (o < -134217728 ? -134217728 : o);
}

}  // namespace

void SigProcFilterMaQ12(const int16_t* in, int16_t* out, const int16_t* b, size_t b_length,
                        size_t length) {
  // Later samples still read earlier inputs, so with more than one coefficient out must not
  // overwrite in. The signed index reaches the b_length - 1 samples in front of in.
  for (size_t i = 0; i < length; ++i) {
    int32_t o = 0;
    for (size_t j = 0; j < b_length; ++j)
      o = SigProcWrapAdd32(o, b[j] * in[static_cast<ptrdiff_t>(i) - static_cast<ptrdiff_t>(j)]);
    out[i] = static_cast<int16_t>((ClampQ12(o) + 2048) >> 12);
  }
}

void SigProcFilterArQ12(const int16_t* in, int16_t* out, const int16_t* a, size_t a_length,
                        size_t length) {
  if (a_length == 0)
    return;
  for (size_t i = 0; i < length; ++i) {
    int32_t s = 0;
    for (size_t j = 1; j < a_length; ++j)
      s = SigProcWrapAdd32(s, a[j] * out[static_cast<ptrdiff_t>(i) - static_cast<ptrdiff_t>(j)]);
    const int32_t o = SigProcWrapSub32(a[0] * in[i], s);
    out[i] = static_cast<int16_t>((ClampQ12(o) + 2048) >> 12);
  }
}

void SigProcHanningWindow(int16_t* v, size_t size) {
  RTC_CHECK(size >= 1 && size <= 1024);
  const int32_t factor = SigProcDiv32By16(0x40000000, static_cast<int16_t>(size));
  // The position is in Q22, and the start offset never exceeds the first step, so the table index
  // stays in 0..255. Size 256 steps by one entry from 0.5 to 255.5; size 1024 steps by a quarter
  // entry from 0 to 255.75.
  int32_t index = size <= 512 ? -0x200000 : -0x100000;
  for (size_t k = 0; k < size; ++k) {
    index = SigProcWrapAdd32(index, factor);
    v[k] = kSigProcHanningTable[index >> 22];
  }
}

}  // namespace webrtc
