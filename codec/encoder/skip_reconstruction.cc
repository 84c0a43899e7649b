/*
 * Turns a finished skip prediction into the reconstruction through the block copy kernels.
 */
#include "codec/encoder/skip_reconstruction.h"

#include <string.h>

#include "codec/encoder/dq_layer.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/macroblock.h"
#include "codec/encoder/slice.h"

namespace wels {

void ReconstructSkipMb(const SEncoderFuncList* funcs, const SDqLayer* layer, SMB* mb, const SMbCache* cache) {
  const SBlockCopyKernels& copy = funcs->sCopyFuncs;
  const uint8_t* pred = cache->pSkipMb;
  copy.pfBlockCopy16x16(cache->pDecMb[0], layer->iCsStride[0], pred, 16);
  // Chroma follows the 16 * 16 = 256 luma samples in the prediction buffer, and Cr starts 64
  // samples after Cb, at 320.
  copy.pfBlockCopy8x8(cache->pDecMb[1], layer->iCsStride[1], pred + 256, 8);
  copy.pfBlockCopy8x8(cache->pDecMb[2], layer->iCsStride[2], pred + 320, 8);
  memset(mb->pNonZeroCount, 0, 24);
}

}  // namespace wels
