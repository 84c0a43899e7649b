#include "codec/decoder/slice_stage.h"

#include "codec/decoder/decoder_context.h"

namespace wels {

namespace {

int32_t DecodeSliceUnavailable(SDecoderContext* ctx, bool /*fresh_layer*/, SNalUnit* /*nal*/) {
  WelsLogPrint(&ctx->sLogCtx, WELS_LOG_ERROR, "WelsDecodeSlice(), macroblock decoding is not available yet");
  return ERR_SLICE_DECODING_UNAVAILABLE;
}

int32_t ConstructionUnavailable(SDecoderContext* ctx) {
  WelsLogPrint(&ctx->sLogCtx, WELS_LOG_ERROR,
               "WelsTargetSliceConstruction(), macroblock reconstruction is not available yet");
  return ERR_SLICE_DECODING_UNAVAILABLE;
}

void ConcealmentUnavailable(SDecoderContext* ctx) {
  WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING, "ConcealPicture(), error concealment is not available yet");
}

const SSliceStage kUnavailable = {DecodeSliceUnavailable, ConstructionUnavailable, ConcealmentUnavailable};

}  // namespace

const SSliceStage* DefaultSliceStage() { return &kUnavailable; }

}  // namespace wels
