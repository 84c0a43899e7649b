#ifndef CODEC_ENCODER_OPTION_SETTERS_H_
#define CODEC_ENCODER_OPTION_SETTERS_H_

// The run-time options that edit a running encoder's coding parameters with
// the corrections validation makes: the number of references, the frame
// rate, the bitrates and their vary range, the tool presets, and the
// long-term reference switch, which re-configures the encoder.

#include <stdint.h>

#include "codec/common/trace.h"

namespace wels {

struct SWelsSvcCodingParam;
struct sWelsEncCtx;

// A count outside 1..6 (camera) or 1..8 (screen) becomes -1, automatic.
void WelsCodecSetNumRef(SLogContext* log, SWelsSvcCodingParam* param, int32_t count);
// After fMaxFrameRate changed: every layer keeps its output-to-input ratio
// where that gives at least 6 frames a second.
void WelsUpdateLayerMaxFrameRate(SWelsSvcCodingParam* param);
// Layer 0..3 is checked against its level; 4 spreads iTargetBitrate over
// the layers in proportion to their bitrates. 0 or 2.
int32_t WelsCodecSetLayerBitrate(SLogContext* log, SWelsSvcCodingParam* param, int32_t layer);
// Caps every layer's maximum bitrate at `percentage` above its bitrate. 0 or 2.
int32_t WelsEncoderApplyBitVaryRange(SLogContext* log, SWelsSvcCodingParam* param, int32_t percentage);
// The coding tools of preset 0, 1, 2 or another; the stored preset again
// changes nothing.
void WelsApplyToolPreset(SWelsSvcCodingParam* param, int32_t preset);
// Long-term references on or off with the reference counts they need,
// through the parameter adjustment: its result.
int32_t WelsEncoderApplyLtrOption(sWelsEncCtx** context, bool enable);

}  // namespace wels

#endif  // CODEC_ENCODER_OPTION_SETTERS_H_
