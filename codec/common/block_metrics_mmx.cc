// The block metrics selected by CPU_FEATURE_MMXEX, written on XMM registers
// (every x86-64 processor has SSE2): no MMX state is left in use. Among them
// the line-aware 8-wide forms, which read a candidate whose rows would cross
// a 64-byte line as the two aligned 8-byte words holding each row.
#include "codec/common/block_metrics.h"
#include "codec/common/sad_body.h"

namespace wels {
namespace {

// Provides the MMXEX-level SADs for single and multiple candidates, adding a choice of read method
// for 8-wide blocks near a 64-byte line. SadCache64 makes that choice for one candidate: BlockSad
// when its rows fit, SadSplit8 when they would cross. The Cache64 functions for one candidate call
// it directly. Those for three or four first test the candidates together and use it just when at
// least one crosses. The choice rests on the first row's address, and a pitch that is a multiple
// of 64 gives the later rows the same offset within a line.
template <int H>
int32_t SadCache64(const uint8_t* src, intptr_t src_pitch, const uint8_t* candidate, intptr_t pitch) {
  if (!SplitsLine8(candidate))
    return BlockSad<8, H>(src, src_pitch, candidate, pitch);
  return SadSplit8<H>(src, src_pitch, candidate, pitch);
}

}  // namespace

int32_t WelsSampleSad4x4_mmx(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b) {
  return BlockSad<4, 4>(a, stride_a, b, stride_b);
}

// W and H are both pasted into the function name and passed as template arguments, so a name
// cannot disagree with the size it measures. The source has no stride parameter, while the
// candidates share candidate_stride.
#define WELS_MMX_MULTI(W, H)                                                                                           \
  void WelsSampleSadTriple##W##x##H##_mmx(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2, \
                                          intptr_t candidate_stride, int32_t* results) {                               \
    TripleSad<W, H, false, UnalignedRows>(src, c0, c1, c2, candidate_stride, results);                                 \
  }                                                                                                                    \
  void WelsSampleSadQuad##W##x##H##_mmx(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,   \
                                        const uint8_t* c3, intptr_t candidate_stride, int32_t* results) {              \
    QuadSad<W, H, UnalignedRows>(src, c0, c1, c2, c3, candidate_stride, results);                                      \
  }

// The 16-wide forms here pass UnalignedRows, whereas the SSE2 and AVX forms of the same sizes pass
// AlignedRows.
WELS_MMX_MULTI(16, 16)
WELS_MMX_MULTI(16, 8)
WELS_MMX_MULTI(8, 16)
WELS_MMX_MULTI(8, 8)
WELS_MMX_MULTI(4, 4)
WELS_MMX_MULTI(8, 4)
WELS_MMX_MULTI(4, 8)
#undef WELS_MMX_MULTI

int32_t WelsSampleSad8x8Cache64_mmx(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b) {
  // Only the second block is tested for a line crossing, so the candidate belongs in b. With b at
  // offset 60 in a line, a row spans bytes 60 to 67 and is read from the aligned words at 56 and
  // 64. At offset 56 it ends at byte 63 and takes the plain path.
  return SadCache64<8>(a, stride_a, b, stride_b);
}

int32_t WelsSampleSad8x16Cache64_mmx(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b) {
  return SadCache64<16>(a, stride_a, b, stride_b);
}

// With no candidate crossing a line the call goes to the plain MMX form;
// otherwise each candidate is measured by the line-safe SAD.
#define WELS_CACHE64_MMX(W, H)                                                                                     \
  void WelsSampleSadTriple##W##x##H##Cache64_mmx(const uint8_t* src, const uint8_t* c0, const uint8_t* c1,         \
                                                 const uint8_t* c2, intptr_t candidate_stride, int32_t* results) { \
    if (!SplitsLine8(c0) && !SplitsLine8(c1) && !SplitsLine8(c2))                                                  \
      return WelsSampleSadTriple##W##x##H##_mmx(src, c0, c1, c2, candidate_stride, results);                       \
    results[0] = SadCache64<H>(src, 16, c0, candidate_stride);                                                     \
    results[1] = SadCache64<H>(src, 16, c1, candidate_stride);                                                     \
    results[2] = SadCache64<H>(src, 16, c2, candidate_stride);                                                     \
  }                                                                                                                \
  void WelsSampleSadQuad##W##x##H##Cache64_mmx(const uint8_t* src, const uint8_t* c0, const uint8_t* c1,           \
                                               const uint8_t* c2, const uint8_t* c3, intptr_t candidate_stride,    \
                                               int32_t* results) {                                                 \
    if (!SplitsLine8(c0) && !SplitsLine8(c1) && !SplitsLine8(c2) && !SplitsLine8(c3))                              \
      return WelsSampleSadQuad##W##x##H##_mmx(src, c0, c1, c2, c3, candidate_stride, results);                     \
    results[0] = SadCache64<H>(src, 16, c0, candidate_stride);                                                     \
    results[1] = SadCache64<H>(src, 16, c1, candidate_stride);                                                     \
    results[2] = SadCache64<H>(src, 16, c2, candidate_stride);                                                     \
    results[3] = SadCache64<H>(src, 16, c3, candidate_stride);                                                     \
  }

// One crossing candidate sends the whole group down the separate path, where SadCache64 tests each
// again, so those that fit still use BlockSad. The source stride is given there as 16, the spacing
// the source rows must have. On that path the three-candidate form writes three entries and leaves
// a fourth untouched. The macro passes H alone to SadCache64, whose width is fixed at 8, so it
// suits only 8-wide sizes.
WELS_CACHE64_MMX(8, 16)
WELS_CACHE64_MMX(8, 8)
#undef WELS_CACHE64_MMX

}  // namespace wels
