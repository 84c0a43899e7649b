// The AVX forms: the 8x8-Hadamard SATD and the 16-wide multi-candidate SADs
// (three-candidate forms copy the third SAD into the fourth entry).
#include "codec/common/block_metrics.h"
#include "codec/common/sad_body.h"
#include "codec/common/satd_body.h"

namespace wels {

// Exposes the AVX entry points as thin wrappers, with the pixel arithmetic left to the shared SAD
// and SATD templates. Arguments pass through unchanged, so each function adds just its block size
// and row-loading policy. The multi-candidate functions come in pairs from one macro, which keeps
// their names and template sizes in step.
int32_t WelsSampleSatd16x16Hadamard8x8_avx(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b) {
  return Hadamard8x8Satd16x16(a, stride_a, b, stride_b);
}

// The candidates share one candidate_stride, and no stride is taken for src. The four-candidate
// form needs results on a 16-byte boundary; the assert checks this only in builds without NDEBUG.
#define WELS_AVX_FORM(W, H)                                                                                            \
  void WelsSampleSadTriple##W##x##H##_avx(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2, \
                                          intptr_t candidate_stride, int32_t* results) {                               \
    TripleSad<W, H, true, AlignedRows>(src, c0, c1, c2, candidate_stride, results);                                    \
  }                                                                                                                    \
  void WelsSampleSadQuad##W##x##H##_avx(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,   \
                                        const uint8_t* c3, intptr_t candidate_stride, int32_t* results) {              \
    assert(Aligned16(results));                                                                                        \
    QuadSad<W, H, AlignedRows>(src, c0, c1, c2, c3, candidate_stride, results);                                        \
  }
WELS_AVX_FORM(16, 16)
WELS_AVX_FORM(16, 8)
#undef WELS_AVX_FORM

}  // namespace wels
