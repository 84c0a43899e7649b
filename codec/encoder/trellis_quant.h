#ifndef CODEC_ENCODER_TRELLIS_QUANT_H_
#define CODEC_ENCODER_TRELLIS_QUANT_H_

// CABAC trellis quantisation: refines a block's plain quantised levels by
// also trying the next smaller magnitude of each, keeping the choice of
// least distortion plus lambda times the CABAC bits under exact level
// contexts. Every form gives the same levels. The kernels keep about 4.5 KB
// on the stack; callers pass a last index at or above the first and a
// non-zero level there.

#include <stdint.h>

namespace wels {

// (dequantisation factors by position, scan index -> position, lambda2,
// scan index of the last non-zero level, coefficients before quantisation
// by position, quantised levels in scan order, levels by position (signs
// in, chosen levels out), significance context states, last context
// states, the first eight and the last two abs-level context states, the
// kernel's own argument: 4x4 first scan index, DC highest scan index, 8x8
// significance-table offset) -> 1 when a level is left, 0 when zeroed
typedef int32_t (*PTrellisQuantFunc)(const int32_t* unquant, const uint8_t* scan, uint32_t lambda2, int32_t last,
                                     const int16_t* orig, const int16_t* quant, int16_t* dct,
                                     const uint8_t* sig_states, const uint8_t* last_states,
                                     const uint8_t* level_states_0_7, const uint8_t* level_states_8_9,
                                     int32_t argument);

struct STrellisQuantKernels {
  PTrellisQuantFunc pfTrellisQuant4x4;
  PTrellisQuantFunc pfTrellisQuant8x8;
  // Luma DC (16 levels) or chroma DC (4 levels).
  PTrellisQuantFunc pfTrellisQuantDc;
};

// The portable forms (so that word 0 finds a kernel), then the SSE2 forms
// under CPU_FEATURE_SSE2 and the SSSE3 forms under CPU_FEATURE_SSSE3.
void WelsInitTrellisQuantFuncs(STrellisQuantKernels* kernels, uint32_t cpu_features);

// The one step in which the forms differ: the scores of the eight nodes
// after a level, total[k] = score[k] + dist[k] + ((rate[k] * lambda2) >> 4)
// in 64-bit wrapping arithmetic. Exposed for the harness that checks each
// form against that rule.
typedef void (*PTrellisTotalsFunc)(const uint64_t score[8], const uint32_t rate[8], const uint64_t dist[8],
                                   uint32_t lambda2, uint64_t total[8]);

#define WELS_TRELLIS_FORMS(suffix)                                                                              \
  int32_t WelsTrellisQuant4x4_##suffix(const int32_t*, const uint8_t*, uint32_t, int32_t, const int16_t*,     \
                                       const int16_t*, int16_t*, const uint8_t*, const uint8_t*, const uint8_t*, \
                                       const uint8_t*, int32_t);                                               \
  int32_t WelsTrellisQuant8x8_##suffix(const int32_t*, const uint8_t*, uint32_t, int32_t, const int16_t*,     \
                                       const int16_t*, int16_t*, const uint8_t*, const uint8_t*, const uint8_t*, \
                                       const uint8_t*, int32_t);                                               \
  int32_t WelsTrellisQuantDc_##suffix(const int32_t*, const uint8_t*, uint32_t, int32_t, const int16_t*,      \
                                      const int16_t*, int16_t*, const uint8_t*, const uint8_t*, const uint8_t*,  \
                                      const uint8_t*, int32_t);                                                 \
  void WelsTrellisTotals_##suffix(const uint64_t*, const uint32_t*, const uint64_t*, uint32_t, uint64_t*);
WELS_TRELLIS_FORMS(c)
WELS_TRELLIS_FORMS(sse2)
WELS_TRELLIS_FORMS(ssse3)
#undef WELS_TRELLIS_FORMS

}  // namespace wels

#endif  // CODEC_ENCODER_TRELLIS_QUANT_H_
