#ifndef CODEC_ENCODER_RDOQ_H_
#define CODEC_ENCODER_RDOQ_H_

// Rate-distortion optimised quantisation of one block: the levels that
// minimise distortion plus lambda times the CABAC bits they cost in the
// slice's current context states. Quantises and scans the block, then hands
// it to the trellis kernel of its kind; a block whose only level is its
// first coefficient gets a single keep-or-drop decision instead.
//
// The bit costs are compile-time tables (cabac_bin_costs.h), so encoders
// built and running side by side share them without any set-up.

#include <stdint.h>

namespace wels {

struct SEncoderFuncList;

// Block categories: 0 luma DC, 1 luma AC, 2 luma 4x4, 3 chroma DC,
// 4 chroma AC, 5 luma 8x8.
constexpr int32_t kRdoqCategoryLuma8x8 = 5;

// One block. `cabac_states` are the slice's context states as the CABAC
// engine keeps them (2 x pStateIdx + valMPS by ctxIdx); `coefficients`
// are transform coefficients in storage order, replaced by the chosen
// levels (scan order is the writer's); ff and mf the rounding offsets and
// multipliers of the block's quantiser; `dequant` the dequantisation scale
// by position; `first` 1 for AC blocks. coefficients, ff and mf are 32-byte
// aligned, as the SIMD quantisers read them. With `quantised` the coefficients
// are levels in scan order already and `unquantised` holds the values they
// came from. -> the number of non-zero levels written (0: cleared).
int32_t WelsRdoqBlock(const SEncoderFuncList* funcs, const uint8_t* cabac_states, int16_t* coefficients,
                      const int16_t* ff, const int16_t* mf, const int32_t* dequant, int32_t category, uint32_t lambda,
                      int32_t first, bool quantised, const int16_t* unquantised, int32_t count);

// The single-coefficient decision: keep magnitude |q| or drop to |q| - 1 for
// the unquantised value x, dequantisation scale k, distortion weight w.
// flag_cost is the cost of the position's significance and last bins,
// first_state and rest_state the state codes of the first and the further
// coeff_abs_level_minus1 contexts. -> the chosen level with the sign of x.
int32_t RdoqSingleCoefficient(int32_t x, int32_t q, int32_t k, int32_t w, uint32_t lambda, uint32_t flag_cost,
                              uint8_t first_state, uint8_t rest_state);

// What coding coeff_abs_level_minus1 = n costs after its first bin, with
// the sign, from state code s in one context, in 1/256 bit (n = 0..14).
uint32_t RdoqLevelCost(int32_t n, uint8_t state_code);

}  // namespace wels

#endif  // CODEC_ENCODER_RDOQ_H_
