#ifndef CODEC_ENCODER_SKIP_DECISION_HOOKS_H_
#define CODEC_ENCODER_SKIP_DECISION_HOOKS_H_

// The skip decisions that run before a P macroblock's own decision, as the
// function table holds them, and the forms installed when their tool is off.

#include <stdint.h>

namespace wels {

struct SDqLayer;
struct SMB;
struct SMbCache;
struct SSlice;
struct SWelsMD;
struct sWelsEncCtx;

// (context, mode decision, slice, macroblock, macroblock cache, in/out
// keep-skip flag) -> true when the macroblock was decided as background
typedef bool (*PBackgroundSkipFunc)(sWelsEncCtx* context, SWelsMD* md, SSlice* slice, SMB* mb, SMbCache* cache,
                                    bool* keep_skip);
// (context, mode decision, slice, macroblock, macroblock cache) -> true when
// the macroblock was coded as a static or scrolled block
typedef bool (*PScreenSkipFunc)(sWelsEncCtx* context, SWelsMD* md, SSlice* slice, SMB* mb, SMbCache* cache);

// (layer, macroblock, zero-motion flag, slice type) after each macroblock
typedef void (*PStoreMbQpFunc)(SDqLayer* layer, SMB* mb, bool zero_motion, int32_t slice_type);

// A background macroblock of a P slice whose chroma barely differs from the
// collocated reference is coded at zero motion through the background path.
// Neighbours that are background clear *keep_skip.
bool WelsBackgroundSkip(sWelsEncCtx* context, SWelsMD* md, SSlice* slice, SMB* mb, SMbCache* cache,
                        bool* keep_skip);
// The QP later skip checks compare against: the reference's at this place
// for a macroblock without residual at zero motion in a P picture, else its
// own; a background macroblock becomes a P_Skip.
void WelsStoreMbQp(SDqLayer* layer, SMB* mb, bool zero_motion, int32_t slice_type);

// Screen content: a macroblock whose four 8x8 blocks the analysis found
// unchanged (or moved by the scroll) with equal chroma in the kept source
// is coded at that vector without search, as a P_Skip where the skip
// vector agrees and the reference QP allows, else as a P16x16.
bool WelsScreenSkip(sWelsEncCtx* context, SWelsMD* md, SSlice* slice, SMB* mb, SMbCache* cache);

// Without background detection: never background.
bool BackgroundSkipNever(sWelsEncCtx* context, SWelsMD* md, SSlice* slice, SMB* mb, SMbCache* cache,
                         bool* keep_skip);
// Without screen-content scene-change detection: never a static block.
bool ScreenSkipNever(sWelsEncCtx* context, SWelsMD* md, SSlice* slice, SMB* mb, SMbCache* cache);

}  // namespace wels

#endif  // CODEC_ENCODER_SKIP_DECISION_HOOKS_H_
