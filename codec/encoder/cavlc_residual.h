#ifndef CODEC_ENCODER_CAVLC_RESIDUAL_H_
#define CODEC_ENCODER_CAVLC_RESIDUAL_H_

// One CAVLC residual block (residual_block_cavlc): coeff_token, trailing-one
// signs, levels, total_zeros and the zero runs.

#include <stdint.h>

#include "codec/encoder/bs_writer.h"
#include "codec/encoder/coefficient_scan.h"

namespace wels {

// levels in scan order, `max_coeffs` of them (16, 15 or 4 for chroma DC),
// written with neighbour count nc (-1: chroma DC). 0, or 64 when a level is
// beyond the 12-bit escape (nothing is rolled back then).
int32_t WelsWriteBlockResidualCavlc(PCavlcParamCalFunc run_extractor, const int16_t* levels, int32_t max_coeffs,
                                    int32_t nc, SBsWriter* bs);

}  // namespace wels

#endif  // CODEC_ENCODER_CAVLC_RESIDUAL_H_
