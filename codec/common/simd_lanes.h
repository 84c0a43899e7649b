#ifndef CODEC_COMMON_SIMD_LANES_H_
#define CODEC_COMMON_SIMD_LANES_H_

// The 16-bit lane operations of the transform butterflies for 128-bit
// registers and, in files built for AVX2, for 256-bit registers, where each
// 128-bit half carries its own block. The butterflies are written once over
// these, so the SSE2 and AVX2 forms run the same arithmetic.

#include <emmintrin.h>
#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace wels {

// Internal linkage: the files built for different instruction sets each
// keep their own copy (a shared inline copy could be one compiled for a
// later set than the caller's).
namespace {

struct Lanes128 {
  using V = __m128i;
  static V Add(V a, V b) { return _mm_add_epi16(a, b); }
  static V Sub(V a, V b) { return _mm_sub_epi16(a, b); }
  template <int kShift>
  static V Sra(V a) { return _mm_srai_epi16(a, kShift); }
  static V UnpackLo16(V a, V b) { return _mm_unpacklo_epi16(a, b); }
  static V UnpackHi16(V a, V b) { return _mm_unpackhi_epi16(a, b); }
  static V UnpackLo32(V a, V b) { return _mm_unpacklo_epi32(a, b); }
  static V UnpackHi32(V a, V b) { return _mm_unpackhi_epi32(a, b); }
  static V UnpackLo64(V a, V b) { return _mm_unpacklo_epi64(a, b); }
  static V UnpackHi64(V a, V b) { return _mm_unpackhi_epi64(a, b); }
  static V High64(V a) { return _mm_srli_si128(a, 8); }
};

#if defined(__AVX2__)
struct Lanes256 {
  using V = __m256i;
  static V Add(V a, V b) { return _mm256_add_epi16(a, b); }
  static V Sub(V a, V b) { return _mm256_sub_epi16(a, b); }
  template <int kShift>
  static V Sra(V a) { return _mm256_srai_epi16(a, kShift); }
  static V UnpackLo16(V a, V b) { return _mm256_unpacklo_epi16(a, b); }
  static V UnpackHi16(V a, V b) { return _mm256_unpackhi_epi16(a, b); }
  static V UnpackLo32(V a, V b) { return _mm256_unpacklo_epi32(a, b); }
  static V UnpackHi32(V a, V b) { return _mm256_unpackhi_epi32(a, b); }
  static V UnpackLo64(V a, V b) { return _mm256_unpacklo_epi64(a, b); }
  static V UnpackHi64(V a, V b) { return _mm256_unpackhi_epi64(a, b); }
  static V High64(V a) { return _mm256_srli_si256(a, 8); }
};
#endif

// Four rows of four lanes (in the low 64 bits of each 128-bit half)
// transposed: register k then holds element k of every row.
template <class L>
inline void Transpose4x4(typename L::V r[4]) {
  const auto ab = L::UnpackLo16(r[0], r[1]);
  const auto cd = L::UnpackLo16(r[2], r[3]);
  const auto low = L::UnpackLo32(ab, cd);
  const auto high = L::UnpackHi32(ab, cd);
  r[0] = low;
  r[1] = L::High64(low);
  r[2] = high;
  r[3] = L::High64(high);
}

// Eight rows of eight lanes transposed (per 128-bit half).
template <class L>
inline void Transpose8x8(typename L::V r[8]) {
  const auto a0 = L::UnpackLo16(r[0], r[1]), a1 = L::UnpackHi16(r[0], r[1]);
  const auto a2 = L::UnpackLo16(r[2], r[3]), a3 = L::UnpackHi16(r[2], r[3]);
  const auto a4 = L::UnpackLo16(r[4], r[5]), a5 = L::UnpackHi16(r[4], r[5]);
  const auto a6 = L::UnpackLo16(r[6], r[7]), a7 = L::UnpackHi16(r[6], r[7]);
  const auto b0 = L::UnpackLo32(a0, a2), b1 = L::UnpackHi32(a0, a2);
  const auto b2 = L::UnpackLo32(a1, a3), b3 = L::UnpackHi32(a1, a3);
  const auto b4 = L::UnpackLo32(a4, a6), b5 = L::UnpackHi32(a4, a6);
  const auto b6 = L::UnpackLo32(a5, a7), b7 = L::UnpackHi32(a5, a7);
  r[0] = L::UnpackLo64(b0, b4);
  r[1] = L::UnpackHi64(b0, b4);
  r[2] = L::UnpackLo64(b1, b5);
  r[3] = L::UnpackHi64(b1, b5);
  r[4] = L::UnpackLo64(b2, b6);
  r[5] = L::UnpackHi64(b2, b6);
  r[6] = L::UnpackLo64(b3, b7);
  r[7] = L::UnpackHi64(b3, b7);
}

// The H.264 4x4 inverse butterfly across four registers.
template <class L>
inline void InverseButterfly4(typename L::V c[4]) {
  const auto e0 = L::Add(c[0], c[2]);
  const auto e1 = L::Sub(c[0], c[2]);
  const auto e2 = L::Sub(L::template Sra<1>(c[1]), c[3]);
  const auto e3 = L::Add(c[1], L::template Sra<1>(c[3]));
  c[0] = L::Add(e0, e3);
  c[1] = L::Add(e1, e2);
  c[2] = L::Sub(e1, e2);
  c[3] = L::Sub(e0, e3);
}

// The H.264 4x4 forward butterfly across four registers.
template <class L>
inline void ForwardButterfly4(typename L::V e[4]) {
  const auto s03 = L::Add(e[0], e[3]);
  const auto d03 = L::Sub(e[0], e[3]);
  const auto s12 = L::Add(e[1], e[2]);
  const auto d12 = L::Sub(e[1], e[2]);
  e[0] = L::Add(s03, s12);
  e[1] = L::Add(L::Add(d03, d03), d12);
  e[2] = L::Sub(s03, s12);
  e[3] = L::Sub(d03, L::Add(d12, d12));
}

// The 8x8 forward transform across eight registers, with its floor shifts.
template <class L>
inline void ForwardButterfly8(typename L::V s[8]) {
  const auto a0 = L::Add(s[0], s[7]), a1 = L::Add(s[1], s[6]);
  const auto a2 = L::Add(s[2], s[5]), a3 = L::Add(s[3], s[4]);
  const auto a4 = L::Sub(s[0], s[7]), a5 = L::Sub(s[1], s[6]);
  const auto a6 = L::Sub(s[2], s[5]), a7 = L::Sub(s[3], s[4]);
  const auto b0 = L::Add(a0, a3), b1 = L::Add(a1, a2);
  const auto b2 = L::Sub(a0, a3), b3 = L::Sub(a1, a2);
  auto three_halves = [](typename L::V v) { return L::Add(v, L::template Sra<1>(v)); };
  const auto b4 = L::Add(L::Add(a5, a6), three_halves(a4));
  const auto b5 = L::Sub(L::Sub(a4, a7), three_halves(a6));
  const auto b6 = L::Sub(L::Add(a4, a7), three_halves(a5));
  const auto b7 = L::Add(L::Sub(a5, a6), three_halves(a7));
  s[0] = L::Add(b0, b1);
  s[4] = L::Sub(b0, b1);
  s[2] = L::Add(b2, L::template Sra<1>(b3));
  s[6] = L::Sub(L::template Sra<1>(b2), b3);
  s[1] = L::Add(b4, L::template Sra<2>(b7));
  s[7] = L::Sub(L::template Sra<2>(b4), b7);
  s[3] = L::Add(b5, L::template Sra<2>(b6));
  s[5] = L::Sub(b6, L::template Sra<2>(b5));
}

// H.264 clause 8.5.13.2 across eight registers.
template <class L>
inline void InverseButterfly8(typename L::V y[8]) {
  const auto a0 = L::Add(y[0], y[4]);
  const auto a2 = L::Sub(y[0], y[4]);
  const auto a4 = L::Sub(L::template Sra<1>(y[2]), y[6]);
  const auto a6 = L::Add(y[2], L::template Sra<1>(y[6]));
  const auto b0 = L::Add(a0, a6), b2 = L::Add(a2, a4);
  const auto b4 = L::Sub(a2, a4), b6 = L::Sub(a0, a6);
  const auto a1 = L::Sub(L::Sub(L::Sub(y[5], y[3]), y[7]), L::template Sra<1>(y[7]));
  const auto a3 = L::Sub(L::Sub(L::Add(y[1], y[7]), y[3]), L::template Sra<1>(y[3]));
  const auto a5 = L::Add(L::Add(L::Sub(y[7], y[1]), y[5]), L::template Sra<1>(y[5]));
  const auto a7 = L::Add(L::Add(L::Add(y[3], y[5]), y[1]), L::template Sra<1>(y[1]));
  const auto b1 = L::Add(a1, L::template Sra<2>(a7));
  const auto b7 = L::Sub(a7, L::template Sra<2>(a1));
  const auto b3 = L::Add(a3, L::template Sra<2>(a5));
  const auto b5 = L::Sub(L::template Sra<2>(a3), a5);
  y[0] = L::Add(b0, b7);
  y[1] = L::Add(b2, b5);
  y[2] = L::Add(b4, b3);
  y[3] = L::Add(b6, b1);
  y[4] = L::Sub(b6, b1);
  y[5] = L::Sub(b4, b3);
  y[6] = L::Sub(b2, b5);
  y[7] = L::Sub(b0, b7);
}

}  // namespace
}  // namespace wels

#endif  // CODEC_COMMON_SIMD_LANES_H_
