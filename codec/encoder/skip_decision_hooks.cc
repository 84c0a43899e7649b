#include "codec/encoder/skip_decision_hooks.h"

namespace wels {

bool BackgroundSkipNever(sWelsEncCtx* /*context*/, SWelsMD* /*md*/, SSlice* /*slice*/, SMB* /*mb*/,
                         SMbCache* /*cache*/, bool* /*keep_skip*/) {
  return false;
}

bool ScreenSkipNever(sWelsEncCtx* /*context*/, SWelsMD* /*md*/, SSlice* /*slice*/, SMB* /*mb*/, SMbCache* /*cache*/) {
  return false;
}

}  // namespace wels
