// The task manager and its slice tasks are not built yet: an encoder with
// more than one slice thread cannot be set up and says so.

#include "codec/common/trace.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/task_manage.h"

namespace wels {

IWelsTaskManage* CreateTaskManage(sWelsEncCtx* context) {
  if (context != nullptr)
    WelsLogPrint(&context->sLogCtx, WELS_LOG_ERROR, "CreateTaskManage(), the slice tasks are not available yet");
  return nullptr;
}

}  // namespace wels
