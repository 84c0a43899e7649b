/*
 * Ties the three stage functions into one constant table with static lifetime, so callers have
 * nothing to free.
 */
#include "codec/decoder/slice_stage.h"

#include "codec/decoder/decoder_context.h"
#include "codec/decoder/error_concealment.h"
#include "codec/decoder/slice_decode.h"

namespace wels {

namespace {

const SSliceStage kDecoderStage = {WelsDecodeSlice, WelsTargetSliceConstruction, ConcealPicture};

}  // namespace

const SSliceStage* DefaultSliceStage() { return &kDecoderStage; }

}  // namespace wels
