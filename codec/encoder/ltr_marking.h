#ifndef CODEC_ENCODER_LTR_MARKING_H_
#define CODEC_ENCODER_LTR_MARKING_H_

// Long-term references in a closed loop with the receiver: which
// temporal-layer-0 picture is marked long-term and the marking operations of
// its slice headers, the receiver's marking feedback and recovery requests,
// and the long-term list after every intra and temporal-layer-0 P picture.

#include <stdint.h>

#include "codec/api/codec_def.h"

namespace wels {

class IWelsLtrMarking;
struct sWelsEncCtx;

// The marking of camera and screen content over the context; null when the
// heap is exhausted.
IWelsLtrMarking* NewLtrMarking(sWelsEncCtx* context);

// Runs on the caller's thread inside the option call. False only for a
// layer index out of range; requests that cannot be served ask for an IDR
// picture when the receiver allows one.
bool FilterLTRRecoveryRequest(sWelsEncCtx* context, const SWelsLtrRecoverRequest* request);
void FilterLTRMarkingFeedback(sWelsEncCtx* context, const SWelsLtrMarkingFeedback* feedback);

// Whether frame number a comes after b in the wrapping order of frame
// numbers below max_frame_num.
bool FrameNumLater(int64_t a, int64_t b, int64_t max_frame_num);

}  // namespace wels

#endif  // CODEC_ENCODER_LTR_MARKING_H_
