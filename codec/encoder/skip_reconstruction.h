#ifndef CODEC_ENCODER_SKIP_RECONSTRUCTION_H_
#define CODEC_ENCODER_SKIP_RECONSTRUCTION_H_

// The reconstruction of a skipped macroblock: its skip prediction becomes
// the reconstruction and it has no coefficients.

#include <stdint.h>

namespace wels {

struct SDqLayer;
struct SEncoderFuncList;
struct SMB;
struct SMbCache;

// Copies the cache's skip prediction (16x16 luma, then the 8x8 Cb and Cr
// blocks) to the macroblock's place in the reconstruction and zeroes its 24
// non-zero counts.
void ReconstructSkipMb(const SEncoderFuncList* funcs, const SDqLayer* layer, SMB* mb, const SMbCache* cache);

}  // namespace wels

#endif  // CODEC_ENCODER_SKIP_RECONSTRUCTION_H_
