// The SSE3 multi-candidate SADs, installed only with a 64-byte line: the
// candidate rows are read with LDDQU.
#include <pmmintrin.h>

#include "codec/common/block_metrics.h"
#include "codec/common/sad_body.h"

namespace wels {
namespace {

// Handed to TripleSad and QuadSad as the candidate-row loader; the source block keeps AlignedRows,
// so src must be 16-byte aligned while the candidates may start anywhere.
struct LddquRows {
  static __m128i Load16(const uint8_t* p) { return _mm_lddqu_si128(reinterpret_cast<const __m128i*>(p)); }
};

}  // namespace

// The false argument is true in the SSSE3 triples, which also fill the fourth result entry. No
// source stride is taken: the caller passes one for the candidates alone, shared by all of them.
#define WELS_SSE3_FORM(W, H)                                                                                          \
  void WelsSampleSadTriple##W##x##H##_sse3(const uint8_t* src, const uint8_t* c0, const uint8_t* c1,                  \
                                           const uint8_t* c2, intptr_t candidate_stride, int32_t* results) {          \
    TripleSad<W, H, false, AlignedRows, LddquRows>(src, c0, c1, c2, candidate_stride, results);                       \
  }                                                                                                                   \
  void WelsSampleSadQuad##W##x##H##_sse3(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2, \
                                         const uint8_t* c3, intptr_t candidate_stride, int32_t* results) {            \
    QuadSad<W, H, AlignedRows, LddquRows>(src, c0, c1, c2, c3, candidate_stride, results);                            \
  }
// LddquRows has only a 16-byte load, so the widths stamped out here are 16.
WELS_SSE3_FORM(16, 16)
WELS_SSE3_FORM(16, 8)
#undef WELS_SSE3_FORM

}  // namespace wels
