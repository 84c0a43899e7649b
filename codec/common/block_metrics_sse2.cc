// The SSE2 block metrics: SADs, SSDs, SATDs, the 8x8-Hadamard SATD, the
// cross SADs and the multi-candidate SADs.
#include "codec/common/block_metrics.h"
#include "codec/common/sad_body.h"
#include "codec/common/satd_body.h"

namespace wels {

// Implements the SSE2 metrics by combining shared row templates with a few kernels written here.
// Larger SSD and quarter-SAD functions call the smaller ones at quadrant or half offsets, and
// their output order follows from those calls. The cross SADs compare a source block with the
// reference moved one row up or down and one column left or right. Their 16-wide forms share row
// loads between up and down, while narrower ones run four separate SADs. The cross results go out
// in a 16-byte store that requires an aligned array.
int32_t WelsSampleSad16x16_sse2(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b) {
  return BlockSad<16, 16, AlignedRows>(a, stride_a, b, stride_b);
}

int32_t WelsSampleSad16x8_sse2(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b) {
  return BlockSad<16, 8, AlignedRows>(a, stride_a, b, stride_b);
}

int32_t WelsSampleSad8x16_sse2(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b) {
  return BlockSad<8, 16>(a, stride_a, b, stride_b);
}

// A second block whose rows would cross a 64-byte line is read as aligned
// words.
int32_t WelsSampleSad8x8_sse2(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b) {
  // Just b is tested, since a is read the same way in either case from the caller's view. Callers
  // therefore pass the block at an arbitrary position as b.
  if (SplitsLine8(b))
    return SadSplit8<8>(a, stride_a, b, stride_b);
  return BlockSad<8, 8>(a, stride_a, b, stride_b);
}

void WelsSampleSadQuarters16x16_sse2(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b,
                                     int32_t* results) {
  // Quarters come out as top left, top right, bottom left, bottom right: q = 3 gives x = 8 and y =
  // 8. Each quarter makes its own line test, which matters because neighbours can differ. With b
  // at offset 52 the left quarter ends at byte 59, while the right one starts at 60 and crosses.
  for (int q = 0; q < 4; ++q) {
    const intptr_t x = 8 * (q & 1), y = 8 * (q >> 1);
    results[q] = WelsSampleSad8x8_sse2(a + y * stride_a + x, stride_a, b + y * stride_b + x, stride_b);
  }
}

void WelsSampleSsd4x4Blocks8x4_sse2(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b,
                                    int32_t* results) {
  __m128i sum = _mm_setzero_si128();
  for (int y = 0; y < 4; ++y) {
    // The stride is widened before the multiplication, so the row offset is computed at pointer
    // width and cannot overflow 32 bits.
    const __m128i d =
        Xmm::Difference<8>(a + static_cast<intptr_t>(stride_a) * y, b + static_cast<intptr_t>(stride_b) * y);
    sum = _mm_add_epi32(sum, _mm_madd_epi16(d, d));  // lanes 0, 1: left block; 2, 3: right
  }
  // Adds the two lanes of each block, leaving the totals in lanes 0 and 2. The shuffle then moves
  // them together, and the 8-byte store writes exactly two entries. Sums of 1, 2, 3, 4 become 3,
  // 2, 7, 4 and are stored as 3 and 7.
  const __m128i pairs = _mm_add_epi32(sum, _mm_srli_epi64(sum, 32));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(results), _mm_shuffle_epi32(pairs, _MM_SHUFFLE(3, 3, 2, 0)));
}

// A squared difference is at most 255 x 255: sixteen of them stay within 32
// bits.
uint32_t WelsSampleSsd4x4_sse2(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b) {
  __m128i sum = _mm_setzero_si128();
  for (int y = 0; y < 4; ++y) {
    const __m128i d =
        Xmm::Difference<4>(a + static_cast<intptr_t>(stride_a) * y, b + static_cast<intptr_t>(stride_b) * y);
    sum = _mm_add_epi32(sum, _mm_madd_epi16(d, d));
  }
  return static_cast<uint32_t>(Xmm::Sum32(sum));
}

void WelsSampleSsd4x4Blocks8x8_sse2(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b,
                                    int32_t* results) {
  // The first call fills entries 0 and 1 from the upper four rows, the second fills 2 and 3 from
  // the lower four.
  WelsSampleSsd4x4Blocks8x4_sse2(a, stride_a, b, stride_b, results);
  WelsSampleSsd4x4Blocks8x4_sse2(a + 4 * static_cast<intptr_t>(stride_a), stride_a,
                                 b + 4 * static_cast<intptr_t>(stride_b), stride_b, results + 2);
}

// Quadrant by quadrant, as the portable form orders them.
void WelsSampleSsd4x4Blocks16x16_sse2(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b,
                                      int32_t* results) {
  // Quadrant q owns entries 4q to 4q + 3, so the order is not a plain raster scan. The 4x4 block
  // at column 8, row 0 is entry 4, although it is third in its row.
  for (int q = 0; q < 4; ++q) {
    const intptr_t x = 8 * (q & 1), y = 8 * (q >> 1);
    WelsSampleSsd4x4Blocks8x8_sse2(a + y * stride_a + x, stride_a, b + y * stride_b + x, stride_b, results + 4 * q);
  }
}

void WelsSampleSsd4x4Blocks4x8_sse2(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b,
                                    int32_t* results) {
  // The upper block goes to entry 0 and the lower to entry 1. The cast to a signed value loses
  // nothing, as a 4x4 total is at most 16 x 65025 = 1040400.
  results[0] = static_cast<int32_t>(WelsSampleSsd4x4_sse2(a, stride_a, b, stride_b));
  results[1] = static_cast<int32_t>(WelsSampleSsd4x4_sse2(a + 4 * static_cast<intptr_t>(stride_a), stride_a,
                                                          b + 4 * static_cast<intptr_t>(stride_b), stride_b));
}

#define WELS_SATD_FORM(W, H)                                                                                       \
  int32_t WelsSampleSatd##W##x##H##_sse2(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b) { \
    return SatdXmm<W, H>(a, stride_a, b, stride_b);                                                                \
  }
WELS_SATD_FORM(16, 16)
WELS_SATD_FORM(16, 8)
WELS_SATD_FORM(8, 16)
WELS_SATD_FORM(8, 8)
WELS_SATD_FORM(4, 4)
#undef WELS_SATD_FORM

int32_t WelsSampleSatd16x16Hadamard8x8_sse2(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b) {
  return Hadamard8x8Satd16x16(a, stride_a, b, stride_b);
}

namespace {

// The up, down, left and right totals in one aligned 16-byte store.
inline void StoreCross(__m128i up, __m128i down, __m128i left, __m128i right, int32_t* results) {
  assert(Aligned16(results));
  // Each input holds two partial sums in its 64-bit halves. Pairing low halves with low and high
  // with high lets one addition finish two directions. With up as 100 and 20 and down as 7 and 3,
  // the lanes become 120, 0, 10, 0.
  const __m128i up_down = _mm_add_epi32(_mm_unpacklo_epi64(up, down), _mm_unpackhi_epi64(up, down));
  const __m128i left_right = _mm_add_epi32(_mm_unpacklo_epi64(left, right), _mm_unpackhi_epi64(left, right));
  // The shuffles bring lanes 0 and 2 together, and the unpack joins both pairs in the order up,
  // down, left, right.
  _mm_store_si128(reinterpret_cast<__m128i*>(results),
                  _mm_unpacklo_epi64(_mm_shuffle_epi32(up_down, _MM_SHUFFLE(3, 1, 2, 0)),
                                     _mm_shuffle_epi32(left_right, _MM_SHUFFLE(3, 1, 2, 0))));
}

// 16-wide blocks: each reference row is loaded once for the up and the down
// candidate (row r is row r + 1 of up and row r - 1 of down).
template <int H>
void CrossSad16(const uint8_t* src, intptr_t src_stride, const uint8_t* ref, intptr_t ref_stride, int32_t* results) {
  __m128i source[H];
  // Source rows are kept in registers or on the stack because all four directions use them. They
  // go through AlignedRows, but the reference needs UnalignedRows: ref - 1 and ref + 1 cannot both
  // lie on a 16-byte boundary.
  for (int y = 0; y < H; ++y)
    source[y] = AlignedRows::Load16(src + src_stride * y);
  __m128i up = _mm_setzero_si128(), down = up, left = up, right = up;
  // Runs from the row above the block to the row below it, so both must be readable. The two
  // conditions keep the source index in range: r = -1 serves up alone, and r = H serves down
  // alone. For H = 16 this takes 18 reference loads instead of 32.
  for (int r = -1; r <= H; ++r) {
    const __m128i row = UnalignedRows::Load16(ref + ref_stride * r);
    if (r + 1 < H)
      up = _mm_add_epi32(up, _mm_sad_epu8(source[r + 1], row));
    if (r >= 1)
      down = _mm_add_epi32(down, _mm_sad_epu8(source[r - 1], row));
  }
  for (int y = 0; y < H; ++y) {
    // The left load covers columns -1 to 14 and the right one columns 1 to 16, so the reference
    // needs a readable column on either side of the block.
    left = _mm_add_epi32(left, _mm_sad_epu8(source[y], UnalignedRows::Load16(ref + ref_stride * y - 1)));
    right = _mm_add_epi32(right, _mm_sad_epu8(source[y], UnalignedRows::Load16(ref + ref_stride * y + 1)));
  }
  StoreCross(up, down, left, right, results);
}

// Narrower blocks: two or four rows per register.
template <int W, int H>
void CrossSad(const uint8_t* src, intptr_t src_stride, const uint8_t* ref, intptr_t ref_stride, int32_t* results) {
  assert(Aligned16(results));
  // The argument order sets the result order, and it must match StoreCross so that callers read
  // the same layout at every block size.
  const __m128i sads = _mm_setr_epi32(BlockSad<W, H>(src, src_stride, ref - ref_stride, ref_stride),
                                      BlockSad<W, H>(src, src_stride, ref + ref_stride, ref_stride),
                                      BlockSad<W, H>(src, src_stride, ref - 1, ref_stride),
                                      BlockSad<W, H>(src, src_stride, ref + 1, ref_stride));
  _mm_store_si128(reinterpret_cast<__m128i*>(results), sads);
}

}  // namespace

void WelsSampleSadCross16x16_sse2(const uint8_t* src, int32_t src_stride, const uint8_t* ref, int32_t ref_stride,
                                  int32_t* results) {
  // The strides widen to intptr_t in the call, which keeps the offset for row -1 a proper negative
  // value at pointer width.
  CrossSad16<16>(src, src_stride, ref, ref_stride, results);
}

void WelsSampleSadCross16x8_sse2(const uint8_t* src, int32_t src_stride, const uint8_t* ref, int32_t ref_stride,
                                 int32_t* results) {
  CrossSad16<8>(src, src_stride, ref, ref_stride, results);
}

#define WELS_CROSS_FORM(W, H)                                                                         \
  void WelsSampleSadCross##W##x##H##_sse2(const uint8_t* src, int32_t src_stride, const uint8_t* ref, \
                                          int32_t ref_stride, int32_t* results) {                     \
    CrossSad<W, H>(src, src_stride, ref, ref_stride, results);                                        \
  }
// These sizes reach the reference through BlockSad, with one full pass over the source block per
// direction.
WELS_CROSS_FORM(8, 16)
WELS_CROSS_FORM(8, 8)
WELS_CROSS_FORM(4, 4)
#undef WELS_CROSS_FORM

#define WELS_MULTI_FORM(W, H, LOAD)                                                                                   \
  void WelsSampleSadTriple##W##x##H##_sse2(const uint8_t* src, const uint8_t* c0, const uint8_t* c1,                  \
                                           const uint8_t* c2, intptr_t candidate_stride, int32_t* results) {          \
    TripleSad<W, H, false, LOAD>(src, c0, c1, c2, candidate_stride, results);                                         \
  }                                                                                                                   \
  void WelsSampleSadQuad##W##x##H##_sse2(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2, \
                                         const uint8_t* c3, intptr_t candidate_stride, int32_t* results) {            \
    QuadSad<W, H, LOAD>(src, c0, c1, c2, c3, candidate_stride, results);                                              \
  }
WELS_MULTI_FORM(16, 16, AlignedRows)
WELS_MULTI_FORM(16, 8, AlignedRows)
WELS_MULTI_FORM(8, 16, UnalignedRows)
WELS_MULTI_FORM(8, 8, UnalignedRows)
WELS_MULTI_FORM(8, 4, UnalignedRows)
#undef WELS_MULTI_FORM

}  // namespace wels
