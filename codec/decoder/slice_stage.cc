#include "codec/decoder/slice_stage.h"

#include "codec/decoder/decoder_context.h"
#include "codec/decoder/error_concealment.h"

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

const SSliceStage kUnavailable = {DecodeSliceUnavailable, ConstructionUnavailable, ConcealPicture};

}  // namespace

const SSliceStage* DefaultSliceStage() { return &kUnavailable; }

}  // namespace wels
