#ifndef CODEC_ENCODER_PARAM_VALIDATION_H_
#define CODEC_ENCODER_PARAM_VALIDATION_H_

// Validation of the coding parameters. It corrects rather than refuses: it
// clamps values, fills in derived ones and turns off tools that cannot be
// combined, logging each correction; it fails only where no correction is
// defined, leaving the corrections made so far in place. Results: 0, 2 for
// an unsupported or impossible setting, 16 for invalid input.

#include <stdint.h>

#include "codec/api/codec_app_def.h"
#include "codec/common/trace.h"
#include "codec/encoder/param_svc.h"

namespace wels {

// The full validation, ending with ParamValidation; 16 for a null record.
int32_t ParamValidationExt(SLogContext* log, SWelsSvcCodingParam* param);
// The rules that do not depend on the layers' slice arguments, ending with
// the reference-frame count.
int32_t ParamValidation(SLogContext* log, SWelsSvcCodingParam* param);

// Checks and completes a fixed-slice-count argument for a width x height
// layer; it may turn the layer into a single slice. 0 or 2.
int32_t SliceArgumentValidationFixedSliceMode(SLogContext* log, SSliceArgument* argument, int32_t rc_mode,
                                              int32_t width, int32_t height);

// Stores a layer's profile, turning values the layer cannot use into ones it can.
void WelsCodecSetProfile(SLogContext* log, SWelsSvcCodingParam* param, int32_t layer, int32_t profile);
// Stores a layer's level when it is a defined level_idc, else 0.
void WelsCodecSetLevel(SLogContext* log, SWelsSvcCodingParam* param, int32_t layer, int32_t level);

// The layer's bitrate against its level: fills or raises the maximum
// bitrate's level. 0 or 2.
int32_t WelsCheckLayerLevelBitrate(SLogContext* log, SSpatialLayerConfig* layer, int32_t layer_index);
// Long-term reference count and the number of reference frames the
// temporal and long-term settings need. 0.
int32_t WelsCheckRefFrameLimitation(SLogContext* log, SWelsSvcCodingParam* param);

}  // namespace wels

#endif  // CODEC_ENCODER_PARAM_VALIDATION_H_
