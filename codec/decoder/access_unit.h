#ifndef CODEC_DECODER_ACCESS_UNIT_H_
#define CODEC_DECODER_ACCESS_UNIT_H_

// The access unit gathered in the NAL unit list: its preparation (the
// missing-IDR rule), its decoding into a picture, the output of that
// picture with its crop, reference marking, and the decoder statistics.

#include <stdint.h>

#include "codec/api/codec_def.h"
#include "codec/decoder/decoder_context.h"

namespace wels {

// Result codes of access-unit decoding.
constexpr int32_t ERR_AU_MISSING_IDR = 16;
constexpr int32_t ERR_AU_NO_PICTURE = 1010;
constexpr int32_t ERR_AU_NOT_OUTPUT = 10021;
constexpr int32_t ERR_AU_PARSE_PENDING = 10022;
constexpr int32_t ERR_AU_PARSE_ERRORS = 10023;
constexpr int32_t ERR_AU_FMO = 0x50401;
constexpr int32_t ERR_AU_FRAME_GAP = 0x50432;
constexpr int32_t ERR_AU_SLICE_SIZE = 4;  // a slice of another picture size

// List bookkeeping.
int32_t UpdateAccessUnit(PWelsDecoderContext ctx);
int32_t PrepareAccessUnit(PWelsDecoderContext ctx);
void EndAccessUnit(PWelsDecoderContext ctx);
void ShiftAccessUnitList(NalUnitList* list);
void DropAccessUnit(NalUnitList* list);

// Decodes the access unit waiting in the list; the output planes and
// record take the picture when it is output.
int32_t DecodeAccessUnit(PWelsDecoderContext ctx, uint8_t** dst, SWelsDecBufferInfo* info);
int32_t DecodeCurrentAccessUnit(PWelsDecoderContext ctx, uint8_t** dst, SWelsDecBufferInfo* info);
int32_t DecodeFrameConstruction(PWelsDecoderContext ctx, uint8_t** dst, SWelsDecBufferInfo* info);
// After every NAL unit: decodes a waiting access unit at a boundary and
// finishes a picture left incomplete.
void FinishPictureAtBoundary(PWelsDecoderContext ctx, uint8_t** dst, SWelsDecBufferInfo* info);
// Moves parameter sets waiting in the spare slots into place.
void ApplyPendingParameterSets(PWelsDecoderContext ctx);

void UpdateDecoderStatistics(PWelsDecoderContext ctx, bool output);
void ResetDecoderStatistics(SDecoderStatistics* stats);

}  // namespace wels

#endif  // CODEC_DECODER_ACCESS_UNIT_H_
