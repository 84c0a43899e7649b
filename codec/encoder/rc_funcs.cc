/*
 * Binds the encoder's rate control calls to the routines of one mode. WelsRcInitModule fills the
 * context's function table and then sets up the state of the layers, returning that second step's
 * result. Modes -1 and 2 share the fixed-QP macroblock routine and take empty update routines, so
 * they learn nothing from the coded bits. The other modes share the picture and
 * group-of-macroblocks routines and differ in their accounting and skip slots.
 */
#include "codec/encoder/rc_funcs.h"

#include "codec/encoder/encoder_context.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/rc_state.h"

namespace wels {

namespace {

void PictureUpdateNone(sWelsEncCtx* /*context*/, int32_t /*layer_bytes*/) {}
void MbUpdateNone(sWelsEncCtx* /*context*/, SMB* /*mb*/, SSlice* /*slice*/) {}
bool KeepCodedLayer(sWelsEncCtx* /*context*/, int32_t /*layer*/) { return false; }

}  // namespace

void WelsRcInitFuncPointers(sWelsEncCtx* context, int32_t rc_mode) {
  SWelsRcFunc& f = context->pFuncList->sWelsRcFunc;
  // Clears what an earlier mode set; a slot the new mode does not fill stays null.
  f = SWelsRcFunc{};
  f.pfWelsRcTlReinit = WelsRcTlReinit;
  switch (rc_mode) {
    case -1:
      f.pfWelsRcPictureInit = WelsRcPictureInitDisable;
      f.pfWelsRcPictureInfoUpdate = PictureUpdateNone;
      f.pfWelsRcMbInit = WelsRcMbInitFixedQp;
      f.pfWelsRcMbInfoUpdate = MbUpdateNone;
      return;
    case 2:
      f.pfWelsRcPictureInit = WelsRcPictureInitDelivery;
      f.pfWelsRcPictureInfoUpdate = PictureUpdateNone;
      f.pfWelsRcMbInit = WelsRcMbInitFixedQp;
      f.pfWelsRcMbInfoUpdate = MbUpdateNone;
      return;
    case 3:
      f.pfWelsRcPictureInit = WelsRcPictureInit;
      f.pfWelsRcFrameDelayJudge = WelsRcFrameDelayJudgeTimeStamp;
      f.pfWelsRcPictureInfoUpdate = WelsRcPictureInfoUpdateTimeStamp;
      f.pfWelsRcMbInit = WelsRcMbInitGom;
      f.pfWelsRcMbInfoUpdate = WelsRcMbInfoUpdate;
      return;
    default:
      f.pfWelsRcPictureInit = WelsRcPictureInit;
      f.pfWelsRcPictureInfoUpdate = WelsRcPictureInfoUpdate;
      f.pfWelsRcMbInit = WelsRcMbInitGom;
      f.pfWelsRcMbInfoUpdate = WelsRcMbInfoUpdate;
      f.pfWelsCheckSkipBasedMaxbr = WelsRcFrameSkipJudge;
      f.pfWelsUpdateBufferWhenSkip = WelsRcSkipUpdate;
      f.pfWelsUpdateMaxBrWindowStatus = WelsRcUpdateMaxBrWindow;
      // The only modes that fill this slot, with a routine that never discards the layer.
      if (rc_mode == 1 || rc_mode == 4) f.pfWelsRcPostFrameSkipping = KeepCodedLayer;
      return;
  }
}

int32_t WelsRcInitModule(sWelsEncCtx* context, int32_t rc_mode) {
  WelsRcInitFuncPointers(context, rc_mode);
  return WelsRcInitLayers(context);
}

}  // namespace wels
