#ifndef CODEC_DECODER_SLICE_HEADER_TAIL_H_
#define CODEC_DECODER_SLICE_HEADER_TAIL_H_

// The slice-header fields after redundant_pic_cnt: reference counts, list
// modifications, weights, marking, entropy, QP and deblocking, and the
// scalable extension. Results as the slice_header.h codes, 11 and 12 from
// the reader.

#include <stdint.h>

#include "codec/decoder/decoder_context.h"

namespace wels {

int32_t ParseSliceHeaderTail(PWelsDecoderContext ctx, PBitStringAux bs, PNalUnit unit, bool extension);

int32_t ReadRefListModification(PBitStringAux bs, SSliceHeader* header);
int32_t ReadPredWeightTable(PBitStringAux bs, SSliceHeader* header);
int32_t ReadRefPicMarking(PBitStringAux bs, SSliceHeader* header, const SSps* sps, bool idr);
bool SetDefaultLayerSliceHeader(SSliceHeaderExt* header, const SNalUnitHeaderExt* nal);

}  // namespace wels

#endif  // CODEC_DECODER_SLICE_HEADER_TAIL_H_
