#ifndef CODEC_ENCODER_ENCODER_LIFECYCLE_H_
#define CODEC_ENCODER_ENCODER_LIFECYCLE_H_

// An encoder instance from a parameter record to a running context, its
// re-configuration (in place, or by stopping and starting it again with the
// statistics and IDR picture ids kept) and its teardown.

#include <stdint.h>

#include "codec/common/trace.h"

namespace wels {

class IWelsEncoderServices;
struct SWelsSvcCodingParam;
struct SavedParamSetLists;
struct sWelsEncCtx;

// Validates and corrects `param` in place and builds the context: 0 with
// *context set; otherwise *context is null and the result is 1 (null
// arguments, memory), the validation code, 16 (frame rates the GOP cannot
// decimate to) or the failing step's code. `saved` (may be null) seeds a
// listing id strategy; `services` null takes the default services.
int32_t WelsInitEncoderExt(sWelsEncCtx** context, SWelsSvcCodingParam* param, SLogContext* log,
                           const SavedParamSetLists* saved, IWelsEncoderServices* services = nullptr);
// Stops the slice threads, frees everything; *context is null afterwards.
void WelsUninitEncoderExt(sWelsEncCtx** context);
// Puts `param` (validated in place) in force: 0; the validation code; 2 for
// a usage-type change (the encoder stays as it was); 1 for null arguments
// or a failed re-initialisation, which leaves *context null.
int32_t WelsEncoderParamAdjust(sWelsEncCtx** context, SWelsSvcCodingParam* param);

}  // namespace wels

#endif  // CODEC_ENCODER_ENCODER_LIFECYCLE_H_
