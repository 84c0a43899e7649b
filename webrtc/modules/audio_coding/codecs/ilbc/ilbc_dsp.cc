/*
 * Fixed-point helpers for the decoder: a second-order high-pass filter that keeps its state
 * between calls, and the sums and exact ratio comparisons behind the lag searches. A search scales
 * its products by one common shift, compares candidates by their normalised correlation and may
 * turn the winner into a Q15 value.
 */
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_dsp.h"

#include "webrtc/common_audio/sig_proc_inline.h"

void WebRtcIlbcfix_HpFilter(int16_t* signal, size_t length, const int16_t* b, const int16_t* a,
                            int16_t* mem_x, int16_t* mem_y, int shift) {
  // Outputs are kept as 32-bit Q12 accumulators so the poles near z = 1 keep
  // their precision.
  int32_t y1 = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(mem_y[0])) << 16 |
                                    static_cast<uint16_t>(mem_y[1]));
  // Each past output takes two memory words, high half first, and is split the same way at the
  // end.
  int32_t y2 = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(mem_y[2])) << 16 |
                                    static_cast<uint16_t>(mem_y[3]));
  int16_t x1 = mem_x[0], x2 = mem_x[1];
  for (size_t n = 0; n < length; ++n) {
    const int16_t x0 = signal[n];
    int64_t acc = static_cast<int64_t>(b[0]) * x0 + static_cast<int64_t>(b[1]) * x1 +
                  static_cast<int64_t>(b[2]) * x2;
    acc += (static_cast<int64_t>(a[0]) * y1 + static_cast<int64_t>(a[1]) * y2) >> 12;
    const int32_t y0 = webrtc::SigProcSat32(acc);
    x2 = x1;
    x1 = x0;
    y2 = y1;
    y1 = y0;
    signal[n] = webrtc::SigProcSat16(static_cast<int32_t>(
        (static_cast<int64_t>(y0) + (int64_t{1} << (shift - 1))) >> shift));
  }
  mem_x[0] = x1;
  mem_x[1] = x2;
  mem_y[0] = static_cast<int16_t>(static_cast<uint32_t>(y1) >> 16);
  mem_y[1] = static_cast<int16_t>(static_cast<uint32_t>(y1) & 0xFFFFu);
  mem_y[2] = static_cast<int16_t>(static_cast<uint32_t>(y2) >> 16);
  mem_y[3] = static_cast<int16_t>(static_cast<uint32_t>(y2) & 0xFFFFu);
}

int WebRtcIlbcfix_ProductShift(int16_t max_abs, size_t length) {
  const int bits = webrtc::SigProcSizeInBits(static_cast<uint32_t>(max_abs < 0 ? -max_abs : max_abs));
  const int length_bits = webrtc::SigProcSizeInBits(static_cast<uint32_t>(length));
  // A 13-bit peak over 60 samples (6 bits) gives 26 + 6 - 31 = 1, which keeps the sum within 31
  // bits.
  const int shift = 2 * bits + length_bits - 31;
  return shift > 0 ? shift : 0;
}

int64_t WebRtcIlbcfix_Dot(const int16_t* a, const int16_t* b, size_t length, int shift) {
  int64_t sum = 0;
  // Each product is shifted before it is added, so only sums made with the same shift can be
  // compared.
  for (size_t n = 0; n < length; ++n) sum += (static_cast<int32_t>(a[n]) * b[n]) >> shift;
  return sum;
}

bool WebRtcIlbcfix_BetterNormalised(int64_t c1, int64_t e1, int64_t c2, int64_t e2) {
  // c^2 * e in 128 bits: the comparison is exact for any 64-bit inputs below 2^40.
  const __int128 left = static_cast<__int128>(c1) * c1 * e2;
  const __int128 right = static_cast<__int128>(c2) * c2 * e1;
  return left > right;
}

int16_t WebRtcIlbcfix_SquaredNormalisedQ15(int64_t c, int64_t e1, int64_t e2) {
  if (e1 <= 0 || e2 <= 0) return 0;
  // With c 600 and both energies 1000 the result is 11796, about 0.36. A perfect match gives
  // 32768, capped below to fit 16 bits.
  const __int128 num = static_cast<__int128>(c) * c * 32768;
  const __int128 den = static_cast<__int128>(e1) * e2;
  const __int128 q = num / den;
  return static_cast<int16_t>(q > 32767 ? 32767 : q);
}
