/*
 * Portable block-difference metrics: SAD, SATD, SSD and the SADs that compare one source block
 * with several candidates. Templates and small helpers in the unnamed namespace do the arithmetic,
 * and a macro wraps them into exported functions for each block size. Larger SATDs are sums of 4x4
 * ones, except the 16x16 form built on 8x8 Hadamard transforms. The functions share no state and
 * write only to their result arrays.
 */
#include "codec/common/block_metrics.h"

#include <stdlib.h>


namespace wels {
namespace {

// Address of row y. The stride is widened before the multiplication, so negative strides work and
// a large product does not overflow 32 bits.
inline const uint8_t* Row(const uint8_t* block, int32_t stride, int y) {
  return block + static_cast<intptr_t>(stride) * y;
}

template <int W, int H>
int32_t Sad(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b) {
  // The largest block, 16x16, reaches at most 256 * 255 = 65280, far inside 32 bits.
  int32_t sum = 0;
  for (int y = 0; y < H; ++y) {
    const uint8_t* ra = Row(a, stride_a, y);
    const uint8_t* rb = Row(b, stride_b, y);
    for (int x = 0; x < W; ++x)
      sum += abs(ra[x] - rb[x]);
  }
  return sum;
}

// The 4x4 SATD: half the magnitude sum of the Hadamard-transformed
// difference, which is always even.
int32_t Satd4x4(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b) {
  // Holds the differences after the horizontal transform, one row of four coefficients per block
  // row.
  int32_t d[4][4];
  for (int y = 0; y < 4; ++y) {
    const uint8_t* ra = Row(a, stride_a, y);
    const uint8_t* rb = Row(b, stride_b, y);
    const int32_t e0 = ra[0] - rb[0], e1 = ra[1] - rb[1], e2 = ra[2] - rb[2], e3 = ra[3] - rb[3];
    d[y][0] = e0 + e1 + e2 + e3;
    d[y][1] = e0 - e1 + e2 - e3;
    d[y][2] = e0 + e1 - e2 - e3;
    d[y][3] = e0 - e1 - e2 + e3;
  }
  int32_t sum = 0;
  // The vertical transform of each column; only magnitudes are needed, so the coefficients are
  // summed without being stored.
  for (int x = 0; x < 4; ++x) {
    sum += abs(d[0][x] + d[1][x] + d[2][x] + d[3][x]);
    sum += abs(d[0][x] - d[1][x] + d[2][x] - d[3][x]);
    sum += abs(d[0][x] + d[1][x] - d[2][x] - d[3][x]);
    sum += abs(d[0][x] - d[1][x] - d[2][x] + d[3][x]);
  }
  // As the sum is even, the added 1 never changes the result. A flat difference of 1 gives one
  // coefficient of 16 and fifteen zeros, so the SATD is 8 where the SAD is 16.
  return (sum + 1) >> 1;
}

template <int W, int H>
int32_t Satd(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b) {
  int32_t sum = 0;
  // Whole 4x4 tiles only, so W and H must be multiples of 4.
  for (int y = 0; y < H; y += 4)
    for (int x = 0; x < W; x += 4)
      sum += Satd4x4(Row(a, stride_a, y) + x, stride_a, Row(b, stride_b, y) + x, stride_b);
  return sum;
}

// In-place 8-point Sylvester Hadamard of v[0], v[step], ..., v[7 * step].
void Hadamard8(int32_t* v, int step) {
  // Three butterfly passes at distances 1, 2 and 4. The test on i picks the lower index of each
  // pair: at distance 2 the pairs are 0-2, 1-3, 4-6 and 5-7.
  for (int half = 1; half < 8; half *= 2)
    for (int i = 0; i < 8; ++i)
      if ((i & half) == 0) {
        // Both inputs are read before either is overwritten, which is what lets the transform run
        // in place.
        const int32_t p = v[i * step], q = v[(i + half) * step];
        v[i * step] = p + q;
        v[(i + half) * step] = p - q;
      }
}

// The magnitude sum of the 8x8 Hadamard transform of the difference.
int32_t Hadamard8x8Sum(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b) {
  int32_t d[64];
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      d[8 * y + x] = Row(a, stride_a, y)[x] - Row(b, stride_b, y)[x];
  // Each row is eight adjacent values, so the step is 1; in the column pass neighbours lie 8
  // apart.
  for (int i = 0; i < 8; ++i)
    Hadamard8(d + 8 * i, 1);  // rows
  for (int i = 0; i < 8; ++i)
    Hadamard8(d + i, 8);  // columns
  int32_t sum = 0;
  for (int32_t c : d)
    sum += abs(c);
  // Unscaled, unlike Satd4x4: a flat difference of 1 gives 64. The caller divides.
  return sum;
}

uint32_t Ssd4x4(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b) {
  uint32_t sum = 0;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const int32_t d = Row(a, stride_a, y)[x] - Row(b, stride_b, y)[x];
      // A square is at most 65025 and sixteen of them 1040400, so the sum also fits the signed
      // results it is later cast to.
      sum += static_cast<uint32_t>(d * d);
    }
  return sum;
}

// One 4x4 SSD per sub-block in raster order of the W x H block.
template <int W, int H>
void Ssd4x4Blocks(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b, int32_t* results) {
  for (int y = 0; y < H; y += 4)
    for (int x = 0; x < W; x += 4)
      *results++ = static_cast<int32_t>(Ssd4x4(Row(a, stride_a, y) + x, stride_a, Row(b, stride_b, y) + x, stride_b));
}

template <int W, int H>
void SadCross(const uint8_t* src, int32_t src_stride, const uint8_t* ref, int32_t ref_stride, int32_t* results) {
  // Order is up, down, left, right. The reference needs a readable sample beyond each edge of the
  // block; its centre position is not measured.
  results[0] = Sad<W, H>(src, src_stride, ref - ref_stride, ref_stride);
  results[1] = Sad<W, H>(src, src_stride, ref + ref_stride, ref_stride);
  results[2] = Sad<W, H>(src, src_stride, ref - 1, ref_stride);
  results[3] = Sad<W, H>(src, src_stride, ref + 1, ref_stride);
}

// The source of the multi-candidate kernels lies at a pitch of 16.
template <int W, int H>
int32_t SadAtPitch(const uint8_t* src, const uint8_t* candidate, intptr_t pitch) {
  // The source has no stride parameter: its rows must lie 16 bytes apart even for 4- and 8-wide
  // blocks. Only the candidate pitch varies.
  int32_t sum = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      sum += abs(src[16 * y + x] - candidate[pitch * y + x]);
  return sum;
}

template <int W, int H>
void SadTriple(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2, intptr_t pitch,
               int32_t* results) {
  // Three values are written and results[3] is left alone; the SIMD forms may differ there, so
  // callers must not rely on it.
  results[0] = SadAtPitch<W, H>(src, c0, pitch);
  results[1] = SadAtPitch<W, H>(src, c1, pitch);
  results[2] = SadAtPitch<W, H>(src, c2, pitch);
}

template <int W, int H>
void SadQuad(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2, const uint8_t* c3,
             intptr_t pitch, int32_t* results) {
  // The first three results are those of SadTriple; only the fourth candidate is added.
  SadTriple<W, H>(src, c0, c1, c2, pitch, results);
  results[3] = SadAtPitch<W, H>(src, c3, pitch);
}

}  // namespace

// Defines the five per-size functions by pasting W and H into their names: (16, 8) yields
// WelsSampleSad16x8_c, WelsSampleSatd16x8_c and the Cross, Triple and Quad forms. The names must
// match the header's declarations.
#define WELS_SIZE_FORMS(W, H)                                                                                          \
  int32_t WelsSampleSad##W##x##H##_c(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b) {         \
    return Sad<W, H>(a, stride_a, b, stride_b);                                                                        \
  }                                                                                                                    \
  int32_t WelsSampleSatd##W##x##H##_c(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b) {        \
    return Satd<W, H>(a, stride_a, b, stride_b);                                                                       \
  }                                                                                                                    \
  void WelsSampleSadCross##W##x##H##_c(const uint8_t* src, int32_t src_stride, const uint8_t* ref, int32_t ref_stride, \
                                       int32_t* results) {                                                             \
    SadCross<W, H>(src, src_stride, ref, ref_stride, results);                                                         \
  }                                                                                                                    \
  void WelsSampleSadTriple##W##x##H##_c(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,   \
                                        intptr_t candidate_stride, int32_t* results) {                                 \
    SadTriple<W, H>(src, c0, c1, c2, candidate_stride, results);                                                       \
  }                                                                                                                    \
  void WelsSampleSadQuad##W##x##H##_c(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,     \
                                      const uint8_t* c3, intptr_t candidate_stride, int32_t* results) {                \
    SadQuad<W, H>(src, c0, c1, c2, c3, candidate_stride, results);                                                     \
  }

// Seven sizes by five metrics make 35 functions, so a search for one of their full names finds no
// definition here.
WELS_SIZE_FORMS(16, 16)
WELS_SIZE_FORMS(16, 8)
WELS_SIZE_FORMS(8, 16)
WELS_SIZE_FORMS(8, 8)
WELS_SIZE_FORMS(4, 4)
WELS_SIZE_FORMS(8, 4)
WELS_SIZE_FORMS(4, 8)
#undef WELS_SIZE_FORMS

int32_t WelsSampleSatd16x16Hadamard8x8_c(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b) {
  int32_t sum = 0;
  for (int q = 0; q < 4; ++q) {
    // q counts the 8x8 quadrants in raster order: (0, 0), (8, 0), (0, 8), (8, 8).
    const int x = 8 * (q & 1), y = 8 * (q >> 1);
    sum += Hadamard8x8Sum(Row(a, stride_a, y) + x, stride_a, Row(b, stride_b, y) + x, stride_b);
  }
  // Rounded once over the total, not per quadrant. A flat difference of 1 gives 4 * 64 = 256, then
  // 258 >> 2 = 64.
  return (sum + 2) >> 2;
}

uint32_t WelsSampleSsd4x4_c(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b) {
  return Ssd4x4(a, stride_a, b, stride_b);
}

void WelsSampleSadQuarters16x16_c(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b,
                                  int32_t* results) {
  // One 8x8 SAD per quadrant: top left, top right, bottom left, bottom right.
  for (int q = 0; q < 4; ++q) {
    const int x = 8 * (q & 1), y = 8 * (q >> 1);
    results[q] = Sad<8, 8>(Row(a, stride_a, y) + x, stride_a, Row(b, stride_b, y) + x, stride_b);
  }
}

void WelsSampleSsd4x4Blocks16x16_c(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b,
                                   int32_t* results) {
  for (int q = 0; q < 4; ++q) {
    const int x = 8 * (q & 1), y = 8 * (q >> 1);
    // Results are grouped by quadrant, not in raster order of the 16x16 block: index 2 is the
    // sub-block at (0, 4), and index 4 the one at (8, 0).
    Ssd4x4Blocks<8, 8>(Row(a, stride_a, y) + x, stride_a, Row(b, stride_b, y) + x, stride_b, results + 4 * q);
  }
}

void WelsSampleSsd4x4Blocks8x8_c(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b,
                                 int32_t* results) {
  Ssd4x4Blocks<8, 8>(a, stride_a, b, stride_b, results);
}

void WelsSampleSsd4x4Blocks8x4_c(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b,
                                 int32_t* results) {
  // Two results, left then right.
  Ssd4x4Blocks<8, 4>(a, stride_a, b, stride_b, results);
}

void WelsSampleSsd4x4Blocks4x8_c(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b,
                                 int32_t* results) {
  // Two results, top then bottom.
  Ssd4x4Blocks<4, 8>(a, stride_a, b, stride_b, results);
}

}  // namespace wels
