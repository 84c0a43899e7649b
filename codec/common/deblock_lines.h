#ifndef CODEC_COMMON_DEBLOCK_LINES_H_
#define CODEC_COMMON_DEBLOCK_LINES_H_

// The loads and stores of the SIMD deblocking forms: the samples across an
// edge of 16 lines (luma, or Cb and Cr side by side) as eight byte rows
// p3..q3, one lane per line, handed to `filter(segment)` and written back.
// Included only by files built with SSSE3 or later enabled.

#include <string.h>
#include <tmmintrin.h>

#include "codec/common/sse2_helpers.h"

namespace wels {

// Internal linkage: the files built for different instruction sets each
// keep their own copy (a shared inline copy could be one compiled for a
// later set than the caller's).
namespace {

// The rows p3, p2, p1, p0, q0, q1, q2, q3 of 16 lines, one byte per line.
struct Segment {
  __m128i row[8];
  __m128i& p(int k) { return row[3 - k]; }
  __m128i& q(int k) { return row[4 + k]; }
};

// The four tc values at `tc`, one byte per line: entry i over lines
// 4i .. 4i + 3 (luma, `lines_each` 4), or over lines 2i and 2i + 1 of each
// chroma plane's eight (2).
__m128i TcBytes(const int8_t* tc, int lines_each) {
  const __m128i by_line = lines_each == 4 ? _mm_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3)
                                          : _mm_setr_epi8(0, 0, 1, 1, 2, 2, 3, 3, 0, 0, 1, 1, 2, 2, 3, 3);
  return _mm_shuffle_epi8(Load4Bytes(reinterpret_cast<const uint8_t*>(tc)), by_line);
}

__m128i LoadRow(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
void StoreRow(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// A horizontal edge of 16 luma lines: row k across the edge is one vector.
// Rows p2..q2 go back, or with kMiddleOnly (a filter that changes only
// p1..q1, the bS < 4 one) p1..q1 alone.
template <bool kMiddleOnly, typename Filter>
void LumaV(uint8_t* pix, int32_t stride, Filter filter) {
  Segment s;
  for (int k = 0; k < 8; ++k)
    s.row[k] = LoadRow(pix + (k - 4) * stride);
  filter(s);
  for (int k = kMiddleOnly ? 2 : 1; k < (kMiddleOnly ? 6 : 7); ++k)
    StoreRow(pix + (k - 4) * stride, s.row[k]);
}

// The 8 x 8 bytes at rows[0..7] transposed: result k holds columns 2k and
// 2k + 1 of the eight rows, 8 bytes each.
void Transpose8x8Bytes(const __m128i r[8], __m128i out[4]) {
  const __m128i t0 = _mm_unpacklo_epi8(r[0], r[1]), t1 = _mm_unpacklo_epi8(r[2], r[3]);
  const __m128i t2 = _mm_unpacklo_epi8(r[4], r[5]), t3 = _mm_unpacklo_epi8(r[6], r[7]);
  const __m128i u0 = _mm_unpacklo_epi16(t0, t1), u1 = _mm_unpackhi_epi16(t0, t1);
  const __m128i u2 = _mm_unpacklo_epi16(t2, t3), u3 = _mm_unpackhi_epi16(t2, t3);
  out[0] = _mm_unpacklo_epi32(u0, u2);
  out[1] = _mm_unpackhi_epi32(u0, u2);
  out[2] = _mm_unpacklo_epi32(u1, u3);
  out[3] = _mm_unpackhi_epi32(u1, u3);
}

// The eight samples p3..q3 of 16 rows at `pix` - 4 as a segment (the
// transposed load), and back (the transposed store, all eight samples).
void TransposeLoad(const uint8_t* pix, int32_t stride, Segment& s) {
  __m128i top[8], bottom[8], a[4], b[4];
  for (int y = 0; y < 8; ++y) {
    top[y] = Load8Bytes(pix - 4 + y * stride);
    bottom[y] = Load8Bytes(pix - 4 + (y + 8) * stride);
  }
  Transpose8x8Bytes(top, a);
  Transpose8x8Bytes(bottom, b);
  for (int k = 0; k < 4; ++k) {
    s.row[2 * k] = _mm_unpacklo_epi64(a[k], b[k]);
    s.row[2 * k + 1] = _mm_unpackhi_epi64(a[k], b[k]);
  }
}

void TransposeStore(uint8_t* pix, int32_t stride, const Segment& s) {
  __m128i low[8], high[8], a[4], b[4];
  for (int k = 0; k < 8; ++k) {
    low[k] = s.row[k];
    high[k] = _mm_srli_si128(s.row[k], 8);
  }
  Transpose8x8Bytes(low, a);
  Transpose8x8Bytes(high, b);
  for (int k = 0; k < 4; ++k) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(pix - 4 + (2 * k) * stride), a[k]);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(pix - 4 + (2 * k + 1) * stride), _mm_srli_si128(a[k], 8));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(pix - 4 + (2 * k + 8) * stride), b[k]);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(pix - 4 + (2 * k + 9) * stride), _mm_srli_si128(b[k], 8));
  }
}

// A vertical edge of 16 luma rows.
template <typename Filter>
void LumaH(uint8_t* pix, int32_t stride, Filter filter) {
  Segment s;
  TransposeLoad(pix, stride, s);
  filter(s);
  TransposeStore(pix, stride, s);
}

// A horizontal chroma edge: lanes 0..7 Cb, 8..15 Cr; rows p1..q1 only.
template <typename Filter>
void ChromaV(uint8_t* cb, uint8_t* cr, int32_t stride, Filter filter) {
  Segment s;
  for (int k = 2; k < 6; ++k)
    s.row[k] = _mm_unpacklo_epi64(Load8Bytes(cb + (k - 4) * stride), Load8Bytes(cr + (k - 4) * stride));
  s.row[0] = s.row[1] = s.row[6] = s.row[7] = _mm_setzero_si128();
  filter(s);
  for (int k = 3; k < 5; ++k) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(cb + (k - 4) * stride), s.row[k]);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(cr + (k - 4) * stride), _mm_srli_si128(s.row[k], 8));
  }
}

// A vertical chroma edge: p1, p0, q0, q1 of each of the 8 rows of both
// planes (lanes 0..7 Cb, 8..15 Cr), transposed in registers; p0 and q0 go
// back as one 2-byte store per row.
template <typename Filter>
void ChromaH(uint8_t* cb, uint8_t* cr, int32_t stride, Filter filter) {
  // Four rows of four samples per register; the shuffle gathers sample k of
  // the four rows into dword k.
  const __m128i by_sample = _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
  __m128i quads[4];
  for (int g = 0; g < 4; ++g) {
    const uint8_t* plane = g < 2 ? cb : cr;
    const int row = 4 * (g % 2);
    const __m128i rows = _mm_setr_epi32(
        _mm_cvtsi128_si32(Load4Bytes(plane + row * stride - 2)), _mm_cvtsi128_si32(Load4Bytes(plane + (row + 1) * stride - 2)),
        _mm_cvtsi128_si32(Load4Bytes(plane + (row + 2) * stride - 2)), _mm_cvtsi128_si32(Load4Bytes(plane + (row + 3) * stride - 2)));
    quads[g] = _mm_shuffle_epi8(rows, by_sample);
  }
  // Dword k of quads[g] holds sample k of lines 4g .. 4g + 3: a 4x4 dword transpose.
  const __m128i t0 = _mm_unpacklo_epi32(quads[0], quads[1]), t1 = _mm_unpackhi_epi32(quads[0], quads[1]);
  const __m128i t2 = _mm_unpacklo_epi32(quads[2], quads[3]), t3 = _mm_unpackhi_epi32(quads[2], quads[3]);
  Segment s;
  s.row[2] = _mm_unpacklo_epi64(t0, t2);  // p1
  s.row[3] = _mm_unpackhi_epi64(t0, t2);  // p0
  s.row[4] = _mm_unpacklo_epi64(t1, t3);  // q0
  s.row[5] = _mm_unpackhi_epi64(t1, t3);  // q1
  s.row[0] = s.row[1] = s.row[6] = s.row[7] = _mm_setzero_si128();
  filter(s);
  alignas(16) uint16_t pairs[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(pairs), _mm_unpacklo_epi8(s.row[3], s.row[4]));
  _mm_store_si128(reinterpret_cast<__m128i*>(pairs + 8), _mm_unpackhi_epi8(s.row[3], s.row[4]));
  for (int y = 0; y < 8; ++y) {
    memcpy(cb + y * stride - 1, &pairs[y], 2);
    memcpy(cr + y * stride - 1, &pairs[8 + y], 2);
  }
}

}  // namespace
}  // namespace wels

#endif  // CODEC_COMMON_DEBLOCK_LINES_H_
