#ifndef CODEC_COMMON_SATD_BODY_H_
#define CODEC_COMMON_SATD_BODY_H_

// Hadamard-transformed differences in 16-bit lanes, included by the SSE2,
// SSE4.1, AVX and AVX2 files (and the intra costs) so that each compiles
// them with its own encoding. Internal linkage: every including file gets
// its own copy.
//
// Lane bounds: a 4x4 coefficient is at most 16 x 255 and an 8x8 one 64 x
// 255 in magnitude, both exact in 16 bits; magnitudes are widened to 32 bits
// in pairs before any sum, so no total saturates or wraps.

#include <stdint.h>

#include "codec/common/simd_lanes.h"
#include "codec/common/sse2_helpers.h"
#if defined(__SSSE3__)
#include <tmmintrin.h>
#endif
#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace wels {
namespace {

// The transform lanes with the magnitude sums and loads of the metrics.
struct Xmm : Lanes128 {
  static V Zero() { return _mm_setzero_si128(); }
  static V Add32(V a, V b) { return _mm_add_epi32(a, b); }
  // Magnitudes of 16-bit lanes, added in pairs into 32-bit lanes.
  static V MagnitudePairs(V a) {
#if defined(__SSSE3__)
    const V magnitude = _mm_abs_epi16(a);
#else
    const V magnitude = _mm_max_epi16(a, _mm_sub_epi16(_mm_setzero_si128(), a));
#endif
    return _mm_madd_epi16(magnitude, _mm_set1_epi16(1));
  }
  static int32_t Sum32(V a) {
    const V pairs = _mm_add_epi32(a, _mm_srli_si128(a, 8));
    return _mm_cvtsi128_si32(_mm_add_epi32(pairs, _mm_srli_si128(pairs, 4)));
  }
  // Differences of row y of two blocks, 8 samples (4 when kWidth is 4) widened.
  template <int kWidth>
  static V Difference(const uint8_t* a, const uint8_t* b) {
    const V zero = _mm_setzero_si128();
    if (kWidth == 4)
      return _mm_sub_epi16(_mm_unpacklo_epi8(Load4Bytes(a), zero), _mm_unpacklo_epi8(Load4Bytes(b), zero));
    return _mm_sub_epi16(_mm_unpacklo_epi8(Load8Bytes(a), zero), _mm_unpacklo_epi8(Load8Bytes(b), zero));
  }
};

#if defined(__AVX2__)
// Each 128-bit half carries its own lanes.
struct Ymm : Lanes256 {
  static int32_t Sum32(V a) {
    return Xmm::Sum32(_mm_add_epi32(_mm256_castsi256_si128(a), _mm256_extracti128_si256(a, 1)));
  }
};
#endif

template <class L>
inline void Butterfly4(typename L::V v[4]) {
  const auto a0 = L::Add(v[0], v[1]), a1 = L::Sub(v[0], v[1]);
  const auto a2 = L::Add(v[2], v[3]), a3 = L::Sub(v[2], v[3]);
  v[0] = L::Add(a0, a2);
  v[1] = L::Add(a1, a3);
  v[2] = L::Sub(a0, a2);
  v[3] = L::Sub(a1, a3);
}

// Register k of four rows of two 4-lane blocks becomes column k of both.
template <class L>
inline void TransposeBlockPairs(typename L::V v[4]) {
  const auto a = L::UnpackLo16(v[0], v[1]), b = L::UnpackHi16(v[0], v[1]);
  const auto c = L::UnpackLo16(v[2], v[3]), d = L::UnpackHi16(v[2], v[3]);
  const auto e = L::UnpackLo32(a, c), f = L::UnpackHi32(a, c);
  const auto g = L::UnpackLo32(b, d), h = L::UnpackHi32(b, d);
  v[0] = L::UnpackLo64(e, g);
  v[1] = L::UnpackHi64(e, g);
  v[2] = L::UnpackLo64(f, h);
  v[3] = L::UnpackHi64(f, h);
}

// The magnitude sums (not halved) of the 4x4 transforms of the blocks whose
// difference rows are d, as 32-bit lanes.
template <class L>
inline typename L::V Hadamard4x4Magnitudes(typename L::V d[4]) {
  Butterfly4<L>(d);
  TransposeBlockPairs<L>(d);
  Butterfly4<L>(d);
  return L::Add32(L::Add32(L::MagnitudePairs(d[0]), L::MagnitudePairs(d[1])),
                  L::Add32(L::MagnitudePairs(d[2]), L::MagnitudePairs(d[3])));
}

// The W x H SATD with 8-wide (4-wide for W = 4) strips of four rows.
template <int W, int H>
inline int32_t SatdXmm(const uint8_t* a, intptr_t stride_a, const uint8_t* b, intptr_t stride_b) {
  constexpr int kStrip = W == 4 ? 4 : 8;
  Xmm::V sum = Xmm::Zero();
#pragma GCC unroll 4
  for (int y = 0; y < H; y += 4)
#pragma GCC unroll 2
    for (int x = 0; x < W; x += kStrip) {
      Xmm::V d[4];
      for (int r = 0; r < 4; ++r)
        d[r] = Xmm::Difference<kStrip>(a + stride_a * (y + r) + x, b + stride_b * (y + r) + x);
      sum = Xmm::Add32(sum, Hadamard4x4Magnitudes<Xmm>(d));
    }
  return Xmm::Sum32(sum) >> 1;  // every 4x4 sum is even
}

template <class L>
inline void Butterfly8(typename L::V v[8]) {
  for (int half = 1; half < 8; half *= 2)
    for (int i = 0; i < 8; ++i)
      if ((i & half) == 0) {
        const auto p = v[i], q = v[i + half];
        v[i] = L::Add(p, q);
        v[i + half] = L::Sub(p, q);
      }
}

// The 8x8-Hadamard SATD of a 16x16 block: the four quadrants' magnitude
// sums added in 32 bits, then divided by 4 with rounding.
inline int32_t Hadamard8x8Satd16x16(const uint8_t* a, intptr_t stride_a, const uint8_t* b, intptr_t stride_b) {
  Xmm::V sum = Xmm::Zero();
  for (int q = 0; q < 4; ++q) {
    const int x = 8 * (q & 1), y = 8 * (q >> 1);
    Xmm::V d[8];
    for (int r = 0; r < 8; ++r)
      d[r] = Xmm::Difference<8>(a + stride_a * (y + r) + x, b + stride_b * (y + r) + x);
    Butterfly8<Xmm>(d);
    Transpose8x8<Xmm>(d);
    Butterfly8<Xmm>(d);
    for (int r = 0; r < 8; ++r)
      sum = Xmm::Add32(sum, Xmm::MagnitudePairs(d[r]));
  }
  return (Xmm::Sum32(sum) + 2) >> 2;
}

#if defined(__SSSE3__)
// ---- SATDs with the first horizontal stage on the bytes (SSE4.1, AVX2):
// a multiply-add of each row, loaded twice, with the bytes below gives its
// pair sums in the low half and its pair differences in the high half,
// source and reference separately (|values| <= 510, so the saturating
// subtraction never saturates); after the vertical transform the last
// horizontal stage is max(|a|, |b|) of each lane pair, which equals
// (|a + b| + |a - b|) / 2 and so halves the sum on the way.

inline __m128i PairStageBytes() {
  return _mm_setr_epi8(1, 1, 1, 1, 1, 1, 1, 1, 1, -1, 1, -1, 1, -1, 1, -1);
}

// The larger magnitude of each lane pair, in 32-bit lanes.
inline __m128i PairMaxima(__m128i v) {
  const __m128i magnitude = _mm_abs_epi16(v);
  return _mm_madd_epi16(_mm_max_epi16(magnitude, _mm_srli_epi32(magnitude, 16)), _mm_set1_epi32(1));
}

template <int W, int H>
inline int32_t SatdByteStageXmm(const uint8_t* a, intptr_t stride_a, const uint8_t* b, intptr_t stride_b) {
  constexpr int kStrip = W == 4 ? 4 : 8;
  const __m128i k = PairStageBytes();
  auto pairs = [&](const uint8_t* p) {
    const __m128i row = kStrip == 4 ? Load4Bytes(p) : Load8Bytes(p);
    return _mm_maddubs_epi16(_mm_unpacklo_epi64(row, row), k);
  };
  __m128i sum = _mm_setzero_si128();
#pragma GCC unroll 4
  for (int y = 0; y < H; y += 4)
#pragma GCC unroll 2
    for (int x = 0; x < W; x += kStrip) {
      __m128i d[4];
      for (int r = 0; r < 4; ++r)
        d[r] = _mm_subs_epi16(pairs(a + stride_a * (y + r) + x), pairs(b + stride_b * (y + r) + x));
      Butterfly4<Xmm>(d);
      for (int u = 0; u < 4; ++u)
        sum = _mm_add_epi32(sum, PairMaxima(d[u]));
    }
  return Xmm::Sum32(sum);
}
#endif

#if defined(__AVX2__)
// 16-wide blocks: a whole row per load; 8-wide blocks: rows y and y + 4 in
// one 16-byte load.
template <int W, int H>
inline int32_t SatdByteStageYmm(const uint8_t* a, intptr_t stride_a, const uint8_t* b, intptr_t stride_b) {
  constexpr int kRowStep = W == 16 ? 4 : 8;
  const __m256i k = _mm256_setr_epi8(1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1,
                                     1, -1, 1, -1, 1, -1);
  auto pairs = [&](const uint8_t* p, intptr_t stride) {
    const __m128i row = W == 16 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(p))
                                : _mm_unpacklo_epi64(Load8Bytes(p), Load8Bytes(p + 4 * stride));
    return _mm256_maddubs_epi16(_mm256_broadcastsi128_si256(row), k);
  };
  __m256i sum = _mm256_setzero_si256();
#pragma GCC unroll 4
  for (int y = 0; y < H; y += kRowStep) {
    __m256i d[4];
    for (int r = 0; r < 4; ++r)
      d[r] = _mm256_subs_epi16(pairs(a + stride_a * (y + r), stride_a), pairs(b + stride_b * (y + r), stride_b));
    Butterfly4<Ymm>(d);
    for (int u = 0; u < 4; ++u) {
      const __m256i magnitude = _mm256_abs_epi16(d[u]);
      sum = _mm256_add_epi32(
          sum, _mm256_madd_epi16(_mm256_max_epi16(magnitude, _mm256_srli_epi32(magnitude, 16)), _mm256_set1_epi32(1)));
    }
  }
  return Ymm::Sum32(sum);
}
#endif

// ---- Distortions of the vertical, horizontal and DC predictions from one
// transform of the source. A vertical prediction's coefficients are 4 x the
// Hadamard of its four top samples in the vertical-DC row, a horizontal
// one's 4 x the Hadamard of its left samples in the horizontal-DC column, a
// DC one's 16 x DC in the DC coefficient; the transform is linear, so each
// distortion is the magnitude sum of the source's coefficients minus these.

// The coefficients of the 4x4 blocks of four source rows of kWidth (8, or 4
// with the right block's lanes 0): register v, lane u (u + 4 for the right
// block) holds T[u][v].
template <int kWidth>
inline void StripCoefficients(const uint8_t* p, intptr_t stride, Xmm::V d[4]) {
  const Xmm::V zero = _mm_setzero_si128();
  for (int r = 0; r < 4; ++r)
    d[r] = _mm_unpacklo_epi8(kWidth == 4 ? Load4Bytes(p + stride * r) : Load8Bytes(p + stride * r), zero);
  Butterfly4<Xmm>(d);
  TransposeBlockPairs<Xmm>(d);
  Butterfly4<Xmm>(d);
}

// 4 x the Hadamard of the edge samples e[0], e[step], e[2 step], e[3 step],
// in the coefficients' order.
inline void EdgeHadamard(const uint8_t* e, intptr_t step, int16_t out[4]) {
  const int a0 = e[0] + e[step], a1 = e[0] - e[step];
  const int a2 = e[2 * step] + e[3 * step], a3 = e[2 * step] - e[3 * step];
  out[0] = static_cast<int16_t>(4 * (a0 + a2));
  out[1] = static_cast<int16_t>(4 * (a1 + a3));
  out[2] = static_cast<int16_t>(4 * (a0 - a2));
  out[3] = static_cast<int16_t>(4 * (a1 - a3));
}

enum { kPredV = 0, kPredH = 1, kPredDc = 2 };

// Adds the magnitude sums (not halved) of a strip's coefficients d against
// the three predictions' (vertical[v] for register v; horizontal and dc for
// register 0) to sums[kPredV], sums[kPredH], sums[kPredDc].
inline void AddStripDistortions(const Xmm::V d[4], const Xmm::V vertical[4], Xmm::V horizontal, Xmm::V dc,
                                Xmm::V sums[3]) {
  const Xmm::V rest =
      Xmm::Add32(Xmm::Add32(Xmm::MagnitudePairs(d[1]), Xmm::MagnitudePairs(d[2])), Xmm::MagnitudePairs(d[3]));
  Xmm::V v_sum = Xmm::Zero();
  for (int v = 0; v < 4; ++v)
    v_sum = Xmm::Add32(v_sum, Xmm::MagnitudePairs(Xmm::Sub(d[v], vertical[v])));
  sums[kPredV] = Xmm::Add32(sums[kPredV], v_sum);
  sums[kPredH] = Xmm::Add32(sums[kPredH], Xmm::Add32(rest, Xmm::MagnitudePairs(Xmm::Sub(d[0], horizontal))));
  sums[kPredDc] = Xmm::Add32(sums[kPredDc], Xmm::Add32(rest, Xmm::MagnitudePairs(Xmm::Sub(d[0], dc))));
}

// The three SATDs of a kWidth x kHeight block from the Hadamards of its top
// groups, of its left groups and its DC per 4x4 block. A strip holds two
// blocks (left, right) but at width 4, where the right lanes stay 0.
template <int kWidth, int kHeight>
inline void PredictionSatds(const uint8_t* enc, intptr_t enc_stride, const int16_t top[][4], const int16_t left[][4],
                            const uint8_t dc[][kWidth / 4], int32_t satd[3]) {
  constexpr bool kPair = kWidth != 4;
  constexpr int kStrips = kPair ? kWidth / 8 : 1;
  Xmm::V vertical[kStrips][4], horizontal[kHeight / 4];
  for (int s = 0; s < kStrips; ++s)
    for (int v = 0; v < 4; ++v)
      vertical[s][v] = _mm_setr_epi16(top[2 * s][v], 0, 0, 0, kPair ? top[2 * s + kPair][v] : 0, 0, 0, 0);
  for (int i = 0; i < kHeight / 4; ++i) {
    const __m128i row = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(left[i]));
    horizontal[i] = kPair ? _mm_unpacklo_epi64(row, row) : row;
  }
  Xmm::V sums[3] = {Xmm::Zero(), Xmm::Zero(), Xmm::Zero()};
  for (int i = 0; i < kHeight / 4; ++i)
    for (int s = 0; s < kStrips; ++s) {
      Xmm::V d[4];
      StripCoefficients<kPair ? 8 : 4>(enc + enc_stride * 4 * i + 8 * s, enc_stride, d);
      const Xmm::V dc_lanes = _mm_setr_epi16(static_cast<int16_t>(16 * dc[i][2 * s]), 0, 0, 0,
                                             kPair ? static_cast<int16_t>(16 * dc[i][2 * s + kPair]) : 0, 0, 0, 0);
      AddStripDistortions(d, vertical[s], horizontal[i], dc_lanes, sums);
    }
  for (int m = 0; m < 3; ++m)
    satd[m] = Xmm::Sum32(sums[m]) >> 1;  // every 4x4 sum is even
}

}  // namespace
}  // namespace wels

#endif  // CODEC_COMMON_SATD_BODY_H_
