#ifndef CODEC_DECODER_SLICE_STAGE_H_
#define CODEC_DECODER_SLICE_STAGE_H_

// The stages access-unit decoding hands a slice or a picture to: macroblock
// parsing and reconstruction of one slice, and concealment of a picture with
// missing macroblocks. The decoder context points at the table in use.

#include <stdint.h>

namespace wels {

struct SDecoderContext;
struct SNalUnit;

struct SSliceStage {
  // Parses the slice of nal into the current layer; fresh_layer: the first
  // slice of its dependency and quality layer. 0 or a result code.
  int32_t (*pfDecodeSlice)(SDecoderContext* ctx, bool fresh_layer, SNalUnit* nal);
  // Reconstructs the parsed slice into pDec and counts its macroblocks in
  // iTotalNumMbRec. 0 or a result code.
  int32_t (*pfTargetSliceConstruction)(SDecoderContext* ctx);
  // Fills the macroblocks of pDec that were not reconstructed.
  void (*pfConcealPicture)(SDecoderContext* ctx);
};

// Slice decoding and reconstruction, and concealment of the macroblocks a
// picture lacks.
const SSliceStage* DefaultSliceStage();

}  // namespace wels

#endif  // CODEC_DECODER_SLICE_STAGE_H_
