#ifndef CODEC_DECODER_NAL_PARSING_H_
#define CODEC_DECODER_NAL_PARSING_H_

// NAL unit headers, access-unit boundaries, and the parameter sets of a
// stream stored into the decoder. Refusals leave decoding-state bits in the
// context's iErrorCode; the unit is then ignored and decoding goes on.

#include <stdint.h>

#include "codec/decoder/decoder_context.h"

namespace wels {

// Reads the header of one NAL unit (rbsp: header byte and payload, emulation
// prevention removed) into header. The payload, or null on refusal. consumed
// grows by the trailing zero bytes, the header byte and, for types 14 and 20,
// the 3 extension bytes. Coded slices take a record of the access-unit list;
// the units before a slice that starts a new access unit are marked ready.
uint8_t* ParseNalHeader(PWelsDecoderContext ctx, SNalUnitHeader* header, uint8_t* rbsp, int32_t rbsp_len,
                        uint8_t* src_nal, int32_t src_len, int32_t* consumed);

// The current slice starts a new access unit after prev; sps is cur's SPS.
bool IsNewAccessUnit(PWelsDecoderContext ctx, const SNalUnit* cur, const SNalUnit* prev, const SSps* sps);
// The same test against the saved header of the last decoded access unit.
bool IsNewAccessUnitVsSaved(const SNalUnitHeaderExt* prev_nal, const SNalUnitHeaderExt* cur_nal,
                            const SSliceHeader* prev_slice, const SSliceHeader* cur_slice);
// The NAL unit is IDR, or its layer decodes with another SPS than sps.
bool StartsNewSequence(PWelsDecoderContext ctx, const SNalUnit* nal, const SSps* sps);

// The slice header of the newest record of the access-unit list, read up to
// redundant_pic_cnt: the fields the access-unit boundaries depend on.
// extension: the slice uses the scalable syntax (type 20).
int32_t ParseSliceHeaderSyntaxs(PWelsDecoderContext ctx, PBitStringAux bs, bool extension);

// An SPS, subset SPS or PPS payload (the type is ctx->sCurNalHead's) stored
// by the replacement rules; other types are ignored. 0 or the parser's
// result, after which iErrorCode holds DecodeStatusBitstreamError with
// concealment on, DecodeStatusNoParamSets with it off.
int32_t ParseNonVclNal(PWelsDecoderContext ctx, uint8_t* rbsp, int32_t rbsp_len, uint8_t* src_nal,
                       int32_t src_len);
int32_t ParseSps(PWelsDecoderContext ctx, PBitStringAux bs, int32_t* width, int32_t* height, uint8_t* src_nal,
                 int32_t src_len);
int32_t ParsePps(PWelsDecoderContext ctx, PBitStringAux bs, uint8_t* src_nal, int32_t src_len);
// Replacing the slot now would change the SPS of data still to be decoded.
bool IsSpsInUse(PWelsDecoderContext ctx, int32_t slot, bool subset);

}  // namespace wels

#endif  // CODEC_DECODER_NAL_PARSING_H_
