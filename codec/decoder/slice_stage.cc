#include "codec/decoder/slice_stage.h"

#include "codec/decoder/decoder_context.h"
#include "codec/decoder/slice_decode.h"

namespace wels {

namespace {

void ConcealmentUnavailable(SDecoderContext* ctx) {
  WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING, "ConcealPicture(), error concealment is not available yet");
}

const SSliceStage kCavlcStage = {WelsDecodeSlice, WelsTargetSliceConstruction, ConcealmentUnavailable};

}  // namespace

const SSliceStage* DefaultSliceStage() { return &kCavlcStage; }

}  // namespace wels
