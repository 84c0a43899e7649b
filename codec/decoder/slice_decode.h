#ifndef CODEC_DECODER_SLICE_DECODE_H_
#define CODEC_DECODER_SLICE_DECODE_H_

// The two passes over a slice's macroblocks: parsing into the layer's
// arrays, then reconstruction into the picture followed by deblocking.

#include <stdint.h>

#include "codec/decoder/nal_unit.h"

namespace wels {

struct SDecoderContext;

// A CABAC slice that asks for inter-layer prediction.
constexpr int32_t ERR_SLICE_CABAC_INTER_LAYER = 4;

// Results of the reconstruction pass.
constexpr int32_t ERR_RECON_LAYER_WIDTH = 10017;
constexpr int32_t ERR_RECON_MB = 10018;
constexpr int32_t ERR_RECON_MB_COUNT = 10019;

// 0, 4 (inter-layer prediction with CABAC) or the first failure of a
// macroblock parser or of the CABAC engine's start.
int32_t WelsDecodeSlice(SDecoderContext* ctx, bool fresh_layer, SNalUnit* nal);
// 0, 10017, 10018 or 10019.
int32_t WelsTargetSliceConstruction(SDecoderContext* ctx);

}  // namespace wels

#endif  // CODEC_DECODER_SLICE_DECODE_H_
