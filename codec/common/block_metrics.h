/*
 * Declares the block-difference kernels that are called through per-size function pointers. The
 * portable forms define the values; the SIMD forms must reproduce them, so a caller may swap one
 * for another as long as the alignment and pitch rules of the chosen form hold. Single comparisons
 * take a stride for each block, while the multi-candidate SADs fix the source pitch at 16 and
 * share one pitch among the candidates. EBlockSizeIndex ties a block size to its place in the
 * arrays of such pointers.
 */
#ifndef CODEC_COMMON_BLOCK_METRICS_H_
#define CODEC_COMMON_BLOCK_METRICS_H_

// Block-difference metrics of motion search, mode decision and picture analysis:
// SAD, SSD, SATD and the multi-candidate SADs, one entry per block size.
// Every form returns the portable form's values. Strides are sign-extended
// by every form. The three-candidate forms may write a fourth value: callers
// pass 16-byte aligned arrays of four results to every multi-candidate form.

#include <stdint.h>

namespace wels {

// Index of the seven block sizes (width x height) in every per-size array.
enum EBlockSizeIndex {
  // The values are array positions, so changing one moves the entry that each per-size array is
  // read at.
  BLOCK_16x16 = 0,
  // Width comes first: this is the wide half of a 16x16 block, and BLOCK_8x16 is the tall one.
  BLOCK_16x8 = 1,
  BLOCK_8x16 = 2,
  BLOCK_8x8 = 3,
  // 4x4 stands before the larger 8x4 and 4x8, so a higher index does not always mean a smaller
  // block.
  BLOCK_4x4 = 4,
  BLOCK_8x4 = 5,
  BLOCK_4x8 = 6,
  // The number of sizes, for dimensioning arrays and bounding loops; it is not a valid index. A
  // new size goes before it and raises it.
  BLOCK_SIZE_ALL = 7
};

// (first block, its stride, second block, its stride) -> SAD, SATD
typedef int32_t (*PSampleSadSatdCostFunc)(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b);
// (first block, its stride, second block, its stride) -> SSD of one 4x4 block
typedef uint32_t (*PSampleSsd4x4Func)(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b);
// (first block, its stride, second block, its stride, one result per sub-block)
typedef void (*PSampleSubBlockCostFunc)(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b,
                                        int32_t* results);
// (source block, its stride, reference, its stride, four results: one row
// up, one row down, one column left, one column right)
typedef void (*PSampleSadCrossFunc)(const uint8_t* src, int32_t src_stride, const uint8_t* ref, int32_t ref_stride,
                                    int32_t* results);
// (source block at pitch 16, candidates 0..2, candidate pitch, 16-byte
// aligned array of four results)
typedef void (*PSampleSadTripleFunc)(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                                     intptr_t candidate_stride, int32_t* results);
// (source block at pitch 16, candidates 0..3, candidate pitch, 16-byte
// aligned array of four results)
typedef void (*PSampleSadQuadFunc)(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                                   const uint8_t* c3, intptr_t candidate_stride, int32_t* results);

// Portable forms, by block size.
int32_t WelsSampleSad16x16_c(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b);
// Sums 128 absolute differences, so the result is at most 32640. Both blocks may have any
// alignment and their own stride, negative ones included.
int32_t WelsSampleSad16x8_c(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b);
// Covers the same number of samples as 16x8, but as 16 rows of 8, so it reaches twice as many rows
// of each plane.
int32_t WelsSampleSad8x16_c(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b);
// At most 64 * 255 = 16320. The four 8x8 SADs of a 16x16 block add up exactly to its 16x16 SAD.
int32_t WelsSampleSad8x8_c(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b);
// Reads four bytes in each of four rows; the result is at most 4080.
int32_t WelsSampleSad4x4_c(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b);
// Two 4x4 blocks side by side, as width precedes height in these names.
int32_t WelsSampleSad8x4_c(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b);
// Two 4x4 blocks one above the other.
int32_t WelsSampleSad4x8_c(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b);
// The sum of sixteen 4x4 SATDs, each halved before it is added. A flat difference of 1 gives 16 *
// 8 = 128, where the SAD gives 256.
int32_t WelsSampleSatd16x16_c(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b);
// Eight 4x4 SATDs. As no transform crosses a 4x4 border, the upper and lower 16x8 results add up
// to the 16x16 one.
int32_t WelsSampleSatd16x8_c(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b);
// Also eight 4x4 SATDs, so the left and right 8x16 results add up to the 16x16 one.
int32_t WelsSampleSatd8x16_c(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b);
// Four 4x4 SATDs, not one 8x8 transform; only WelsSampleSatd16x16Hadamard8x8_c uses the larger
// transform.
int32_t WelsSampleSatd8x8_c(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b);
// The unit of the SATDs above: the magnitudes of a 4x4 Hadamard transform of the difference,
// summed and halved. A single sample that differs by 1 gives sixteen coefficients of magnitude 1,
// so 8.
int32_t WelsSampleSatd4x4_c(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b);
// Two 4x4 SATDs, left and right.
int32_t WelsSampleSatd8x4_c(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b);
// Two 4x4 SATDs, upper and lower.
int32_t WelsSampleSatd4x8_c(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b);
// Four 8x8 transforms, their magnitudes summed and then divided by 4 with rounding. The scale is
// not that of WelsSampleSatd16x16_c: a flat difference of 1 gives 64 here and 128 there, so costs
// from the two must not be compared with each other.
int32_t WelsSampleSatd16x16Hadamard8x8_c(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b);
// The sum of sixteen squared differences, at most 1040400. A flat difference of 3 gives 16 * 9 =
// 144. The result is unsigned, unlike the other metrics.
uint32_t WelsSampleSsd4x4_c(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b);
// Four 8x8 SADs in the order top left, top right, bottom left, bottom right. One call replaces
// four, and the sum of the results is the 16x16 SAD.
void WelsSampleSadQuarters16x16_c(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b,
                                  int32_t* results);
// Sixteen 4x4 SSDs, so results needs room for 16 values. They come quadrant by quadrant: 0 to 3
// cover the top left 8x8, 4 to 7 the top right, 8 to 11 the bottom left and 12 to 15 the bottom
// right.
void WelsSampleSsd4x4Blocks16x16_c(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b,
                                   int32_t* results);
// Four results in raster order, the same order that each quadrant has in the 16x16 form.
void WelsSampleSsd4x4Blocks8x8_c(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b,
                                 int32_t* results);
// Two results, left sub-block first.
void WelsSampleSsd4x4Blocks8x4_c(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b,
                                 int32_t* results);
// Two results, upper sub-block first.
void WelsSampleSsd4x4Blocks4x8_c(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b,
                                 int32_t* results);
// Compares the source with the reference moved by one sample in four directions. It reads rows -1
// to 16 and columns -1 to 16 around ref, so a block at the picture edge needs padding there. The
// SAD at ref itself is not among the results.
void WelsSampleSadCross16x16_c(const uint8_t* src, int32_t src_stride, const uint8_t* ref, int32_t ref_stride,
                               int32_t* results);
// Reads reference rows -1 to 8 and columns -1 to 16.
void WelsSampleSadCross16x8_c(const uint8_t* src, int32_t src_stride, const uint8_t* ref, int32_t ref_stride,
                              int32_t* results);
// Reads reference rows -1 to 16 and columns -1 to 8.
void WelsSampleSadCross8x16_c(const uint8_t* src, int32_t src_stride, const uint8_t* ref, int32_t ref_stride,
                              int32_t* results);
// Reads one sample beyond each edge of the 8x8 reference block. Up and down follow the sign of
// ref_stride: with a negative stride, result 0 is the row at the higher address.
void WelsSampleSadCross8x8_c(const uint8_t* src, int32_t src_stride, const uint8_t* ref, int32_t ref_stride,
                             int32_t* results);
// The border matters most here in proportion: the four shifted blocks together touch 32 reference
// samples for a block of 16.
void WelsSampleSadCross4x4_c(const uint8_t* src, int32_t src_stride, const uint8_t* ref, int32_t ref_stride,
                             int32_t* results);
// Same order of results as the larger sizes, over reference rows -1 to 4.
void WelsSampleSadCross8x4_c(const uint8_t* src, int32_t src_stride, const uint8_t* ref, int32_t ref_stride,
                             int32_t* results);
// Same order of results, over reference rows -1 to 8 and columns -1 to 4.
void WelsSampleSadCross4x8_c(const uint8_t* src, int32_t src_stride, const uint8_t* ref, int32_t ref_stride,
                             int32_t* results);
// Takes no source stride: source rows must lie 16 bytes apart, so a block in a picture plane has
// to be copied to such a buffer first. The candidates can be unrelated positions, but they share
// one pitch.
void WelsSampleSadTriple16x16_c(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                                intptr_t candidate_stride, int32_t* results);
// Reads 8 source rows, 128 consecutive bytes at the fixed pitch.
void WelsSampleSadTriple16x8_c(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                               intptr_t candidate_stride, int32_t* results);
// The source pitch stays 16 although the block is 8 wide; the other 8 bytes of each source row are
// not read.
void WelsSampleSadTriple8x16_c(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                               intptr_t candidate_stride, int32_t* results);
// An 8x8 part of a 16-wide source buffer can be passed by pointing into it, for instance at offset
// 8 * 16 + 8 = 136 for the bottom right quarter.
void WelsSampleSadTriple8x8_c(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                              intptr_t candidate_stride, int32_t* results);
// Here source row y starts at byte 16 * y, not at 4 * y: a tightly packed 4x4 block would give
// wrong sums.
void WelsSampleSadTriple4x4_c(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                              intptr_t candidate_stride, int32_t* results);
// This portable form stores exactly three results and does not touch the fourth element.
void WelsSampleSadTriple8x4_c(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                              intptr_t candidate_stride, int32_t* results);
// Reads 8 source rows of 4 bytes, the last of them at offset 112.
void WelsSampleSadTriple4x8_c(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                              intptr_t candidate_stride, int32_t* results);
// Results 0 to 3 follow the order of c0 to c3. The first three equal what the three-candidate form
// returns for the same pointers.
void WelsSampleSadQuad16x16_c(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                              const uint8_t* c3, intptr_t candidate_stride, int32_t* results);
// Each result equals a separate 16x8 SAD of the source against that candidate.
void WelsSampleSadQuad16x8_c(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                             const uint8_t* c3, intptr_t candidate_stride, int32_t* results);
// The same candidate may be passed more than once; it then simply gets the same result each time.
void WelsSampleSadQuad8x16_c(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                             const uint8_t* c3, intptr_t candidate_stride, int32_t* results);
// The candidate pitch is an intptr_t, where the single SADs take 32-bit strides; it may be
// negative for bottom-up planes.
void WelsSampleSadQuad8x8_c(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                            const uint8_t* c3, intptr_t candidate_stride, int32_t* results);
// Results are always 32-bit, even for this size, where no SAD exceeds 4080.
void WelsSampleSadQuad4x4_c(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                            const uint8_t* c3, intptr_t candidate_stride, int32_t* results);
// Reads 4 rows of 8 bytes from the source and from each of the four candidates.
void WelsSampleSadQuad8x4_c(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                            const uint8_t* c3, intptr_t candidate_stride, int32_t* results);
// Reads 8 rows of 4 bytes from the source and from each of the four candidates.
void WelsSampleSadQuad4x8_c(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                            const uint8_t* c3, intptr_t candidate_stride, int32_t* results);

// SIMD forms. The first block of the 16x16 and 16x8 SSE2 SADs and the
// source of the 16-wide multi-candidate forms (but AVX2's) are 16-byte
// aligned; the line-aware SSSE3 forms take a candidate pitch that is a
// multiple of 16. The _mmx forms run on XMM registers and leave the x87
// state clean.
int32_t WelsSampleSad4x4_mmx(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b);
// Only the first block is bound to 16-byte alignment, so the arguments are not interchangeable
// although a SAD is symmetric: the aligned block has to be a.
int32_t WelsSampleSad16x16_sse2(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b);
// The same bound as the 16x16 form: a aligned, b anywhere.
int32_t WelsSampleSad16x8_sse2(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b);
// The 8-wide SADs are outside the alignment bound of the 16-wide ones.
int32_t WelsSampleSad8x16_sse2(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b);
int32_t WelsSampleSad8x8_sse2(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b);
// Must keep the portable order of quadrants, since callers read the results by position.
void WelsSampleSadQuarters16x16_sse2(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b,
                                     int32_t* results);
// Two results, left then right, as in the portable form.
void WelsSampleSsd4x4Blocks8x4_sse2(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b,
                                    int32_t* results);
uint32_t WelsSampleSsd4x4_sse2(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b);
// Fills 16 values in the portable form's quadrant order, not in raster order of the whole block.
void WelsSampleSsd4x4Blocks16x16_sse2(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b,
                                      int32_t* results);
void WelsSampleSsd4x4Blocks8x8_sse2(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b,
                                    int32_t* results);
// Two results, upper then lower.
void WelsSampleSsd4x4Blocks4x8_sse2(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b,
                                    int32_t* results);
// SATD has SSE2 and SSE4.1 forms for five sizes. 8x4 and 4x8 have no SIMD SATD declared here, so
// their table entries can only be portable.
int32_t WelsSampleSatd16x16_sse2(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b);
int32_t WelsSampleSatd16x8_sse2(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b);
int32_t WelsSampleSatd8x16_sse2(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b);
int32_t WelsSampleSatd8x8_sse2(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b);
int32_t WelsSampleSatd4x4_sse2(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b);
// Same five sizes and same values as the SSE2 set.
int32_t WelsSampleSatd16x16_sse41(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b);
int32_t WelsSampleSatd16x8_sse41(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b);
int32_t WelsSampleSatd8x16_sse41(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b);
int32_t WelsSampleSatd8x8_sse41(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b);
int32_t WelsSampleSatd4x4_sse41(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b);
// AVX2 covers four sizes only; for 4x4 the SSE4.1 form is the newest one declared.
int32_t WelsSampleSatd16x16_avx2(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b);
int32_t WelsSampleSatd16x8_avx2(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b);
int32_t WelsSampleSatd8x16_avx2(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b);
int32_t WelsSampleSatd8x8_avx2(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b);
// Must round as the portable form does, once over the sum of all four quadrants; rounding each
// quadrant could change the result.
int32_t WelsSampleSatd16x16Hadamard8x8_sse2(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b);
int32_t WelsSampleSatd16x16Hadamard8x8_avx(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b);
// Five sizes have an SSE2 cross form; 8x4 and 4x8 have only the portable one. The one-sample
// border around ref is needed here too.
void WelsSampleSadCross16x16_sse2(const uint8_t* src, int32_t src_stride, const uint8_t* ref, int32_t ref_stride,
                                  int32_t* results);
void WelsSampleSadCross16x8_sse2(const uint8_t* src, int32_t src_stride, const uint8_t* ref, int32_t ref_stride,
                                 int32_t* results);
void WelsSampleSadCross8x16_sse2(const uint8_t* src, int32_t src_stride, const uint8_t* ref, int32_t ref_stride,
                                 int32_t* results);
void WelsSampleSadCross8x8_sse2(const uint8_t* src, int32_t src_stride, const uint8_t* ref, int32_t ref_stride,
                                int32_t* results);
void WelsSampleSadCross4x4_sse2(const uint8_t* src, int32_t src_stride, const uint8_t* ref, int32_t ref_stride,
                                int32_t* results);
// Being 16 wide, this needs an aligned source in spite of its _mmx name.
void WelsSampleSadTriple16x16_mmx(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                                  intptr_t candidate_stride, int32_t* results);
void WelsSampleSadQuad16x16_mmx(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                                const uint8_t* c3, intptr_t candidate_stride, int32_t* results);
void WelsSampleSadTriple16x8_mmx(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                                 intptr_t candidate_stride, int32_t* results);
void WelsSampleSadQuad16x8_mmx(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                               const uint8_t* c3, intptr_t candidate_stride, int32_t* results);
// The 8-wide forms are free of the source alignment bound, but the result array must still be
// 16-byte aligned with room for four values.
void WelsSampleSadTriple8x16_mmx(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                                 intptr_t candidate_stride, int32_t* results);
void WelsSampleSadQuad8x16_mmx(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                               const uint8_t* c3, intptr_t candidate_stride, int32_t* results);
void WelsSampleSadTriple8x8_mmx(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                                intptr_t candidate_stride, int32_t* results);
void WelsSampleSadQuad8x8_mmx(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                              const uint8_t* c3, intptr_t candidate_stride, int32_t* results);
// The _mmx forms are the only SIMD multi-candidate SADs for 4x4; the SSE2 set below has none.
void WelsSampleSadTriple4x4_mmx(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                                intptr_t candidate_stride, int32_t* results);
void WelsSampleSadQuad4x4_mmx(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                              const uint8_t* c3, intptr_t candidate_stride, int32_t* results);
void WelsSampleSadTriple8x4_mmx(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                                intptr_t candidate_stride, int32_t* results);
void WelsSampleSadQuad8x4_mmx(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                              const uint8_t* c3, intptr_t candidate_stride, int32_t* results);
// Like 4x4, 4x8 has no multi-candidate form beyond _mmx.
void WelsSampleSadTriple4x8_mmx(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                                intptr_t candidate_stride, int32_t* results);
void WelsSampleSadQuad4x8_mmx(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                              const uint8_t* c3, intptr_t candidate_stride, int32_t* results);
// The SSE2 set covers the 16-wide and 8-wide sizes. The 16-wide ones need the source on a 16-byte
// boundary; the candidates may lie anywhere.
void WelsSampleSadTriple16x16_sse2(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                                   intptr_t candidate_stride, int32_t* results);
void WelsSampleSadQuad16x16_sse2(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                                 const uint8_t* c3, intptr_t candidate_stride, int32_t* results);
void WelsSampleSadTriple16x8_sse2(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                                  intptr_t candidate_stride, int32_t* results);
void WelsSampleSadQuad16x8_sse2(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                                const uint8_t* c3, intptr_t candidate_stride, int32_t* results);
void WelsSampleSadTriple8x16_sse2(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                                  intptr_t candidate_stride, int32_t* results);
void WelsSampleSadQuad8x16_sse2(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                                const uint8_t* c3, intptr_t candidate_stride, int32_t* results);
void WelsSampleSadTriple8x8_sse2(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                                 intptr_t candidate_stride, int32_t* results);
void WelsSampleSadQuad8x8_sse2(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                               const uint8_t* c3, intptr_t candidate_stride, int32_t* results);
void WelsSampleSadTriple8x4_sse2(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                                 intptr_t candidate_stride, int32_t* results);
void WelsSampleSadQuad8x4_sse2(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                               const uint8_t* c3, intptr_t candidate_stride, int32_t* results);
// From SSE3 on, the plain multi-candidate forms exist only for 16x16 and 16x8; the narrower sizes
// stay with SSE2 or _mmx.
void WelsSampleSadTriple16x16_sse3(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                                   intptr_t candidate_stride, int32_t* results);
void WelsSampleSadQuad16x16_sse3(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                                 const uint8_t* c3, intptr_t candidate_stride, int32_t* results);
void WelsSampleSadTriple16x8_sse3(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                                  intptr_t candidate_stride, int32_t* results);
void WelsSampleSadQuad16x8_sse3(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                                const uint8_t* c3, intptr_t candidate_stride, int32_t* results);
// Unlike the Cache64 forms below, this one is not line-aware.
void WelsSampleSadTriple16x16_ssse3(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                                    intptr_t candidate_stride, int32_t* results);
void WelsSampleSadQuad16x16_ssse3(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                                  const uint8_t* c3, intptr_t candidate_stride, int32_t* results);
void WelsSampleSadTriple16x8_ssse3(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                                   intptr_t candidate_stride, int32_t* results);
void WelsSampleSadQuad16x8_ssse3(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                                 const uint8_t* c3, intptr_t candidate_stride, int32_t* results);
// AVX keeps the 16-byte source bound of the older 16-wide forms.
void WelsSampleSadTriple16x16_avx(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                                  intptr_t candidate_stride, int32_t* results);
void WelsSampleSadQuad16x16_avx(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                                const uint8_t* c3, intptr_t candidate_stride, int32_t* results);
void WelsSampleSadTriple16x8_avx(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                                 intptr_t candidate_stride, int32_t* results);
void WelsSampleSadQuad16x8_avx(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                               const uint8_t* c3, intptr_t candidate_stride, int32_t* results);
// The AVX2 forms alone among the 16-wide ones accept a source at any address. The aligned result
// array is still required.
void WelsSampleSadTriple16x16_avx2(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                                   intptr_t candidate_stride, int32_t* results);
void WelsSampleSadQuad16x16_avx2(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                                 const uint8_t* c3, intptr_t candidate_stride, int32_t* results);
void WelsSampleSadTriple16x8_avx2(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                                  intptr_t candidate_stride, int32_t* results);
void WelsSampleSadQuad16x8_avx2(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                                const uint8_t* c3, intptr_t candidate_stride, int32_t* results);
// Line-aware forms: candidates whose first row would straddle a 64-byte line
// are read from aligned addresses only.
void WelsSampleSadTriple16x16Cache64_ssse3(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                                           intptr_t candidate_stride, int32_t* results);
// A 16-byte row straddles a line when it starts at offset 49 to 63 of the 64 bytes; at offset 48
// it still fits. A candidate pitch that is a multiple of 16 keeps each row at the same offset
// within its 16 bytes.
void WelsSampleSadQuad16x16Cache64_ssse3(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                                         const uint8_t* c3, intptr_t candidate_stride, int32_t* results);
// The single-candidate counterpart: b plays the candidate, so it is stride_b that must be a
// multiple of 16.
int32_t WelsSampleSad16x16Cache64_ssse3(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b);
void WelsSampleSadTriple16x8Cache64_ssse3(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                                          intptr_t candidate_stride, int32_t* results);
void WelsSampleSadQuad16x8Cache64_ssse3(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                                        const uint8_t* c3, intptr_t candidate_stride, int32_t* results);
// The pitch rule applies to stride_b here too, so this form cannot stand in for the SSE2 SAD at an
// arbitrary stride.
int32_t WelsSampleSad16x8Cache64_ssse3(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b);
// For 8-byte rows the straddling offsets are 57 to 63; a row at offset 56 ends exactly at the
// line's end.
void WelsSampleSadTriple8x16Cache64_mmx(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                                        intptr_t candidate_stride, int32_t* results);
void WelsSampleSadQuad8x16Cache64_mmx(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                                      const uint8_t* c3, intptr_t candidate_stride, int32_t* results);
// Carries the _mmx suffix, so the multiple-of-16 pitch rule of the SSSE3 line-aware forms is not
// stated for it.
int32_t WelsSampleSad8x16Cache64_mmx(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b);
void WelsSampleSadTriple8x8Cache64_mmx(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                                       intptr_t candidate_stride, int32_t* results);
void WelsSampleSadQuad8x8Cache64_mmx(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                                     const uint8_t* c3, intptr_t candidate_stride, int32_t* results);
// Returns the same value as WelsSampleSad8x8_c; line awareness changes only how the candidate
// bytes are fetched.
int32_t WelsSampleSad8x8Cache64_mmx(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b);

}  // namespace wels

#endif  // CODEC_COMMON_BLOCK_METRICS_H_
