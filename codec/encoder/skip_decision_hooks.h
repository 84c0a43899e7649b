#ifndef CODEC_ENCODER_SKIP_DECISION_HOOKS_H_
#define CODEC_ENCODER_SKIP_DECISION_HOOKS_H_

// The skip decisions that run before a P macroblock's own decision, as the
// function table holds them, and the forms installed when their tool is off.

#include <stdint.h>

namespace wels {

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

// Without background detection: never background.
bool BackgroundSkipNever(sWelsEncCtx* context, SWelsMD* md, SSlice* slice, SMB* mb, SMbCache* cache,
                         bool* keep_skip);
// Without screen-content scene-change detection: never a static block.
bool ScreenSkipNever(sWelsEncCtx* context, SWelsMD* md, SSlice* slice, SMB* mb, SMbCache* cache);

}  // namespace wels

#endif  // CODEC_ENCODER_SKIP_DECISION_HOOKS_H_
