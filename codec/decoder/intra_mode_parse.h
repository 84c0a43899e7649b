#ifndef CODEC_DECODER_INTRA_MODE_PARSE_H_
#define CODEC_DECODER_INTRA_MODE_PARSE_H_

// The intra prediction modes of a macroblock (mb_pred of clause 7.3.5.1),
// read from the slice's bit reader or, in CABAC slices, its engine, checked
// against the neighbours and stored as the reconstruction's table indexes.

#include <stdint.h>

#include "codec/decoder/bit_reader.h"
#include "codec/decoder/mb_neighbours.h"

namespace wels {

struct SDecoderContext;

constexpr int32_t ERR_INTRA_NxN_MODE_INVALID = 0x7041C;

// 16 intra 4x4 modes, then the chroma mode; 0 or a failure.
int32_t ParseIntra4x4Modes(SDecoderContext* ctx, const SMbNeighbours* neighbours, int8_t* intra_cache,
                           PBitStringAux bs, PDqLayer layer);
// 4 intra 8x8 modes with the NxN availability flags, then the chroma mode.
int32_t ParseIntra8x8Modes(SDecoderContext* ctx, const SMbNeighbours* neighbours, int8_t* intra_cache,
                           PBitStringAux bs, PDqLayer layer);
// Checks the Intra16x16 mode (byte 7 of pIntraPredMode), reads the chroma mode.
int32_t ParseIntra16x16Mode(SDecoderContext* ctx, const SMbNeighbours* neighbours, PBitStringAux bs,
                            PDqLayer layer);

}  // namespace wels

#endif  // CODEC_DECODER_INTRA_MODE_PARSE_H_
