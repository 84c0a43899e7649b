/*
 * Computes a real DFT of n samples through a complex transform of n / 2 values, taking even
 * samples as real and odd ones as imaginary parts. Forward runs the butterfly stages, restores
 * natural order and then separates the real spectrum; Inverse undoes the separation first and
 * reorders last. SigProcRealDftFloat builds the tables in w when n outgrows them and records their
 * lengths in ip. Threads can therefore share ip and w only once these are built for the largest n
 * in use.
 */
#include "webrtc/common_audio/real_dft_float.h"

#include <math.h>

#include "webrtc/common_audio/real_dft_float_internal.h"
#include "webrtc/rtc_base/checks.h"

namespace webrtc {
namespace real_dft {

namespace {

size_t ReverseBits(size_t value, int bits) {
  size_t reversed = 0;
  for (int b = 0; b < bits; ++b)
    reversed |= ((value >> b) & 1) << (bits - 1 - b);
  return reversed;
}

int Log2(size_t n) {
  int bits = 0;
  while ((size_t{1} << bits) < n)
    ++bits;
  return bits;
}

}  // namespace

void BitReverse(size_t n, float* a) {
  const size_t count = n / 2;
  const int bits = Log2(count);
  // The first and last indices are their own reversals, so the loop skips them.
  for (size_t m = 1; m + 1 < count; ++m) {
    const size_t r = ReverseBits(m, bits);
    // Each pair is met twice, at m and at r; swapping only from the smaller index keeps the second
    // visit from undoing the first. With n = 16, index 1 (001) trades with 4 (100).
    if (r > m) {
      const float re = a[2 * m];
      const float im = a[2 * m + 1];
      a[2 * m] = a[2 * r];
      a[2 * m + 1] = a[2 * r + 1];
      a[2 * r] = re;
      a[2 * r + 1] = im;
    }
  }
}

void MakeTwiddles(size_t nw, float* w) {
  if (nw <= 2)
    return;
  const size_t nwh = nw / 2;
  const float delta = 0.7853982f / static_cast<float>(nwh);
  w[0] = 1;
  w[1] = 0;
  w[nwh] = static_cast<float>(cos(static_cast<double>(delta * static_cast<float>(nwh))));
  w[nwh + 1] = w[nwh];
  if (nwh > 2) {
    // One cosine and sine pair fills two entries, as the angle mirrored about π/4 has the two
    // swapped.
    for (size_t j = 2; j < nwh; j += 2) {
      const double angle = static_cast<double>(delta * static_cast<float>(j));
      const float x = static_cast<float>(cos(angle));
      const float y = static_cast<float>(sin(angle));
      w[j] = x;
      w[j + 1] = y;
      w[nw - j] = y;
      w[nw - j + 1] = x;
    }
    // In bit-reversed order an entry keeps its value whatever the table length, so shorter
    // transforms can read the start of a longer table.
    BitReverse(nw, w);
  }
}

void MakeCosines(size_t nc, float* c) {
  if (nc <= 1)
    return;
  const size_t nch = nc / 2;
  const float delta = 0.7853982f / static_cast<float>(nch);
  c[0] = static_cast<float>(cos(static_cast<double>(delta * static_cast<float>(nch))));
  c[nch] = 0.5f * c[0];
  for (size_t j = 1; j < nch; ++j) {
    const double angle = static_cast<double>(delta * static_cast<float>(j));
    c[j] = static_cast<float>(0.5 * cos(angle));
    c[nc - j] = static_cast<float>(0.5 * sin(angle));
  }
}

void GroupTwiddle(const float* w, size_t g, bool conjugate, float* wr, float* wi) {
  // Group g multiplies by e^(±iπ·bitrev(g)/groups): even groups read the
  // bit-reversed quarter table, odd ones that value turned by π/2.
  const size_t h = g / 2;
  float re = h == 0 ? 1.0f : w[2 * h];
  float im = h == 0 ? 0.0f : w[2 * h + 1];
  // Turning by π/2 multiplies by i, mapping (re, im) to (-im, re); group 1 gets i from 1 without
  // reading the table.
  if (g & 1) {
    const float t = re;
    re = -im;
    im = t;
  }
  *wr = re;
  *wi = conjugate ? -im : im;
}

void ComplexStage(size_t n, float* a, const float* w, bool conjugate, size_t groups) {
  // Half a group, in complex values: for n = 16 the stages of 1, 2 and 4 groups have half = 4, 2
  // and 1.
  const size_t half = n / 4 / groups;
  for (size_t g = 0; g < groups; ++g) {
    float wr, wi;
    GroupTwiddle(w, g, conjugate, &wr, &wi);
    float* first = a + 4 * g * half;
    float* second = first + 2 * half;
    for (size_t j = 0; j < half; ++j) {
      const float xr = second[2 * j] * wr - second[2 * j + 1] * wi;
      const float xi = second[2 * j] * wi + second[2 * j + 1] * wr;
      second[2 * j] = first[2 * j] - xr;
      second[2 * j + 1] = first[2 * j + 1] - xi;
      first[2 * j] += xr;
      first[2 * j + 1] += xi;
    }
  }
}

void ComplexTransform(size_t n, float* a, const float* w, bool conjugate) {
  // Decimation in time over natural-order input, one stage per doubling of
  // the groups.
  for (size_t groups = 1; groups < n / 2; groups *= 2)
    ComplexStage(n, a, w, conjugate, groups);
}

void RealStepPair(size_t n, float* a, size_t nc, const float* c, size_t j, size_t kk,
                  bool inverse) {
  const size_t k = n - j;
  // The sine half of the table is read from its far end, so wkr is 0.5 * (1 - sin θ) and wki is
  // 0.5 * cos θ for the same θ. Both bins are read before either is written.
  const float wkr = 0.5f - c[nc - kk];
  const float wki = c[kk];
  const float xr = a[j] - a[k];
  const float xi = a[j + 1] + a[k + 1];
  const float yr = inverse ? wkr * xr + wki * xi : wkr * xr - wki * xi;
  const float yi = inverse ? wkr * xi - wki * xr : wkr * xi + wki * xr;
  a[j] -= yr;
  a[j + 1] -= yi;
  a[k] += yr;
  a[k + 1] -= yi;
}

namespace {

void RealStep(size_t n, float* a, size_t nc, const float* c, bool inverse) {
  // A longer cosine table is read in strides: nc = 16 with n = 16 gives ks = 4, so kk takes 4, 8
  // and 12. nc must be at least n / 4, or the stride would be 0.
  const size_t ks = 2 * nc / (n / 2);
  size_t kk = 0;
  // Bin 0 is left to the callers, and the bin at a[n / 2] is its own mirror and already correct.
  for (size_t j = 2; j < n / 2; j += 2) {
    kk += ks;
    RealStepPair(n, a, nc, c, j, kk, inverse);
  }
}

}  // namespace

void RealForwardStep(size_t n, float* a, size_t nc, const float* c) {
  RealStep(n, a, nc, c, false);
}

// Leaves the spectrum of the complex sequence x[2m] + i·x[2m+1], which the
// conjugate complex transform turns back into the samples.
void RealInverseStep(size_t n, float* a, size_t nc, const float* c) {
  RealStep(n, a, nc, c, true);
}

void Forward(size_t n, float* a, const float* w, size_t nc, const float* c) {
  ComplexTransform(n, a, w, false);
  // The real step pairs bins j and n - j, so natural order must be restored before it.
  BitReverse(n, a);
  RealForwardStep(n, a, nc, c);
  const float xi = a[0] - a[1];
  a[0] += a[1];
  a[1] = xi;
}

void Inverse(size_t n, float* a, const float* w, size_t nc, const float* c) {
  // Undoes the packing of the two real end bins: 10 and 2 become a[1] = 4 and a[0] = 6, whose sum
  // and difference are 10 and 2 again.
  a[1] = 0.5f * (a[0] - a[1]);
  a[0] -= a[1];
  RealInverseStep(n, a, nc, c);
  ComplexTransform(n, a, w, true);
  BitReverse(n, a);
}

}  // namespace real_dft

void SigProcRealDftFloat(size_t n, int sign, float* a, size_t* ip, float* w) {
  // The work tables are sized by the caller for this n; any other length
  // would index past them.
  RTC_CHECK(n >= 2 && (n & (n - 1)) == 0) << "real DFT length " << n;
  if (n > 4 * ip[0]) {
    ip[0] = n / 4;
    // A longer twiddle table moves the start of the cosine table stored behind it, so resetting
    // this length forces a rebuild below for any n above 4.
    ip[1] = 1;
    real_dft::MakeTwiddles(ip[0], w);
  }
  if (n > 4 * ip[1]) {
    ip[1] = n / 4;
    real_dft::MakeCosines(ip[1], w + ip[0]);
  }
  const size_t nw = ip[0];
  const size_t nc = ip[1];
  const float* c = w + nw;
  if (sign >= 0) {
    if (n > 4) {
      real_dft::Forward(n, a, w, nc, c);
      return;
    }
    if (n == 4)
      real_dft::ComplexTransform(n, a, w, false);
    const float xi = a[0] - a[1];
    a[0] += a[1];
    a[1] = xi;
  } else {
    if (n > 4) {
      real_dft::Inverse(n, a, w, nc, c);
      return;
    }
    a[1] = 0.5f * (a[0] - a[1]);
    a[0] -= a[1];
    // Two complex values take a single stage whose twiddle is 1, so the sign of the kernel makes
    // no difference here.
    if (n == 4)
      real_dft::ComplexTransform(n, a, w, false);
  }
}

}  // namespace webrtc
