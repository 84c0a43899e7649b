#ifndef CODEC_DECODER_CABAC_MB_H_
#define CODEC_DECODER_CABAC_MB_H_

// The macroblock layer of CABAC slices (clause 7.3.5 macroblock_layer with
// the CABAC parsing of clause 9.3): one call per macroblock fills the current
// layer's arrays for reconstruction and says whether end_of_slice_flag was 1.

#include <stdint.h>

#include "codec/decoder/nal_unit.h"

namespace wels {

struct SDecoderContext;

// One macroblock of an I slice: 0 or the first failure (0x7040C mb_type,
// 0x70404 QP delta, the mode checks', the engine's).
int32_t WelsDecodeMbCabacISlice(SDecoderContext* ctx, SNalUnit* nal, bool* end_of_slice);
// One macroblock of a P slice, skipped, inter or intra: the same failures
// and those of the inter part (0x70410 sub_mb_type, 0x70413 reference).
int32_t WelsDecodeMbCabacPSlice(SDecoderContext* ctx, SNalUnit* nal, bool* end_of_slice);

}  // namespace wels

#endif  // CODEC_DECODER_CABAC_MB_H_
