#ifndef CODEC_ENCODER_RC_FUNCS_H_
#define CODEC_ENCODER_RC_FUNCS_H_

// The rate control's slots of the function table, filled by mode, and the
// routines that fill them.

#include <stdint.h>

namespace wels {

struct SMB;
struct SSlice;
struct sWelsEncCtx;

struct SWelsRcFunc {
  void (*pfWelsRcPictureInit)(sWelsEncCtx* context, int64_t timestamp);
  void (*pfWelsRcFrameDelayJudge)(sWelsEncCtx* context, int64_t timestamp, int32_t layer);
  void (*pfWelsRcPictureInfoUpdate)(sWelsEncCtx* context, int32_t layer_bytes);
  void (*pfWelsRcMbInit)(sWelsEncCtx* context, SMB* mb, SSlice* slice);
  void (*pfWelsRcMbInfoUpdate)(sWelsEncCtx* context, SMB* mb, SSlice* slice);
  void (*pfWelsCheckSkipBasedMaxbr)(sWelsEncCtx* context, int64_t timestamp, int32_t layer);
  void (*pfWelsUpdateBufferWhenSkip)(sWelsEncCtx* context, int32_t layer);
  void (*pfWelsUpdateMaxBrWindowStatus)(sWelsEncCtx* context, int32_t layers, int64_t timestamp);
  bool (*pfWelsRcPostFrameSkipping)(sWelsEncCtx* context, int32_t layer);  // true discards the coded layer
  void (*pfWelsRcTlReinit)(sWelsEncCtx* context);
};

// Fills the context's slots for rc_mode: -1 off, 0 quality, 1 and 4
// bitrate, 2 delivery-driven, 3 timestamp; any other value as 0.
void WelsRcInitFuncPointers(sWelsEncCtx* context, int32_t rc_mode);
// The slots for WelsRcInitFuncPointers, then every layer's state: 0 or 1.
int32_t WelsRcInitModule(sWelsEncCtx* context, int32_t rc_mode);

// The picture and macroblock routines, and the skip and window routines.
void WelsRcPictureInit(sWelsEncCtx* context, int64_t timestamp);
// The QP of rate control off moved by the picture's temporal layer.
int32_t WelsRcTlQpOffset(const sWelsEncCtx* context, int32_t qp);
void WelsRcPictureInitDisable(sWelsEncCtx* context, int64_t timestamp);
void WelsRcPictureInitDelivery(sWelsEncCtx* context, int64_t timestamp);
void WelsRcMbInitGom(sWelsEncCtx* context, SMB* mb, SSlice* slice);
void WelsRcMbInitFixedQp(sWelsEncCtx* context, SMB* mb, SSlice* slice);
void WelsRcMbInfoUpdate(sWelsEncCtx* context, SMB* mb, SSlice* slice);
void WelsRcPictureInfoUpdate(sWelsEncCtx* context, int32_t layer_bytes);
void WelsRcPictureInfoUpdateTimeStamp(sWelsEncCtx* context, int32_t layer_bytes);
void WelsRcFrameDelayJudgeTimeStamp(sWelsEncCtx* context, int64_t timestamp, int32_t layer);
void WelsRcFrameSkipJudge(sWelsEncCtx* context, int64_t timestamp, int32_t layer);
void WelsRcSkipUpdate(sWelsEncCtx* context, int32_t layer);
void WelsRcUpdateMaxBrWindow(sWelsEncCtx* context, int32_t layers, int64_t timestamp);
void WelsRcTlReinit(sWelsEncCtx* context);
// A slice's share of the picture's target bits.
void WelsRcInitSliceTarget(SSlice* slice, int32_t bits_per_mb_x100);
// After the picture update: the predicted frame bits and the picture's log line.
void WelsRcFrameLog(sWelsEncCtx* context, int64_t timestamp, int32_t layer_bytes);
// Whether the frame is skipped for the rate (the judges of its layers, or of
// layer `did` with simulcast); a skip clears the layers' skip flags.
bool WelsRcSkipDecision(sWelsEncCtx* context, int64_t timestamp, int32_t layers, int32_t did);
// The frame's output time stamp from its input one and the last output.
int64_t WelsRcOutputTimeStamp(int64_t in, int64_t previous, float fps);
// The skip buffer's and the padding buffer's updates after a coded picture.
void WelsRcVbvUpdate(sWelsEncCtx* context);
void WelsRcUpdatePadding(sWelsEncCtx* context);

}  // namespace wels

#endif  // CODEC_ENCODER_RC_FUNCS_H_
