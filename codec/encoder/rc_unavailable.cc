// The per-picture and per-macroblock rate control, frame skipping and the
// peak-rate windows are not built yet: each routine says so on the
// encoder's trace and changes nothing.

#include "codec/common/trace.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/rc_funcs.h"

namespace wels {

namespace {

void NotAvailable(sWelsEncCtx* context, const char* routine) {
  WelsLogPrint(&context->sLogCtx, WELS_LOG_ERROR, "%s(), rate control is not available yet", routine);
}

}  // namespace

void WelsRcPictureInit(sWelsEncCtx* context, int64_t) { NotAvailable(context, "WelsRcPictureInit"); }
void WelsRcPictureInitDelivery(sWelsEncCtx* context, int64_t) { NotAvailable(context, "WelsRcPictureInitDelivery"); }
void WelsRcMbInitGom(sWelsEncCtx* context, SMB*, SSlice*) { NotAvailable(context, "WelsRcMbInitGom"); }
void WelsRcMbInfoUpdate(sWelsEncCtx* context, SMB*, SSlice*) { NotAvailable(context, "WelsRcMbInfoUpdate"); }
void WelsRcPictureInfoUpdate(sWelsEncCtx* context, int32_t) { NotAvailable(context, "WelsRcPictureInfoUpdate"); }
void WelsRcPictureInfoUpdateTimeStamp(sWelsEncCtx* context, int32_t) {
  NotAvailable(context, "WelsRcPictureInfoUpdateTimeStamp");
}
void WelsRcFrameDelayJudgeTimeStamp(sWelsEncCtx* context, int64_t, int32_t) {
  NotAvailable(context, "WelsRcFrameDelayJudgeTimeStamp");
}
void WelsRcFrameSkipJudge(sWelsEncCtx* context, int64_t, int32_t) { NotAvailable(context, "WelsRcFrameSkipJudge"); }
void WelsRcSkipUpdate(sWelsEncCtx* context, int32_t) { NotAvailable(context, "WelsRcSkipUpdate"); }
void WelsRcUpdateMaxBrWindow(sWelsEncCtx* context, int32_t, int64_t) { NotAvailable(context, "WelsRcUpdateMaxBrWindow"); }
void WelsRcTlReinit(sWelsEncCtx* context) { NotAvailable(context, "WelsRcTlReinit"); }

}  // namespace wels
