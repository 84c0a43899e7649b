#ifndef CODEC_DECODER_CAVLC_MB_H_
#define CODEC_DECODER_CAVLC_MB_H_

// The macroblock layer of CAVLC slices (clauses 7.3.4 mb_skip_run and 7.3.5
// macroblock_layer): one call per macroblock position fills the current
// layer's arrays for reconstruction and says when the slice data ends.

#include <stdint.h>

#include "codec/decoder/nal_unit.h"

namespace wels {

struct SDecoderContext;

constexpr int32_t ERR_MB_TYPE = 0x7040C;
constexpr int32_t ERR_MB_SKIP_RUN = 0x7040D;
constexpr int32_t ERR_CBP = 0x70414;
constexpr int32_t ERR_QP_DELTA = 0x70404;
constexpr int32_t ERR_BASE_MODE = 0x50428;
constexpr int32_t ERR_SLICE_DATA_OVERRUN = 0x72724;

int32_t WelsDecodeMbCavlcISlice(SDecoderContext* ctx, SNalUnit* nal, bool* end_of_slice);
int32_t WelsDecodeMbCavlcPSlice(SDecoderContext* ctx, SNalUnit* nal, bool* end_of_slice);

}  // namespace wels

#endif  // CODEC_DECODER_CAVLC_MB_H_
