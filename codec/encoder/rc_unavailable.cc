// Frame skipping, the peak-rate windows and padding are not built yet: each
// routine says so on the encoder's trace and changes nothing.

#include "codec/common/trace.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/rc_funcs.h"

namespace wels {

namespace {

void NotAvailable(sWelsEncCtx* context, const char* routine) {
  WelsLogPrint(&context->sLogCtx, WELS_LOG_ERROR, "%s(), rate control is not available yet", routine);
}

}  // namespace

void WelsRcFrameDelayJudgeTimeStamp(sWelsEncCtx* context, int64_t, int32_t) {
  NotAvailable(context, "WelsRcFrameDelayJudgeTimeStamp");
}
void WelsRcFrameSkipJudge(sWelsEncCtx* context, int64_t, int32_t) { NotAvailable(context, "WelsRcFrameSkipJudge"); }
void WelsRcSkipUpdate(sWelsEncCtx* context, int32_t) { NotAvailable(context, "WelsRcSkipUpdate"); }
void WelsRcVbvUpdate(sWelsEncCtx* context) { NotAvailable(context, "WelsRcVbvUpdate"); }
void WelsRcUpdatePadding(sWelsEncCtx* context) { NotAvailable(context, "WelsRcUpdatePadding"); }
void WelsRcUpdateMaxBrWindow(sWelsEncCtx* context, int32_t, int64_t) { NotAvailable(context, "WelsRcUpdateMaxBrWindow"); }

}  // namespace wels
