#ifndef CODEC_ENCODER_FRAME_TYPE_H_
#define CODEC_ENCODER_FRAME_TYPE_H_

// Whether a spatial layer's picture of the current frame becomes an IDR, a
// P picture or a skip; the NAL type, slice type, nal_ref_idc, frame_num and
// picture order count that type gives; and the emptying of the frame output
// before an access unit.

#include <stdint.h>

namespace wels {

struct sWelsEncCtx;

// videoFrameTypeIDR, videoFrameTypeP or, with skip_request set and no IDR
// due, videoFrameTypeSkip. prepared_layers: the spatial pictures prepared
// for this input frame. An IDR resets the layer's coding index.
int32_t DecideFrameType(sWelsEncCtx* context, int32_t prepared_layers, int32_t layer, int32_t skip_request);

// IDR, I and P pictures set the picture's NAL values and step the layer's
// counters; other types change nothing.
void SetPictureTypeAndCounters(sWelsEncCtx* context, int32_t frame_type, int32_t layer);

// After a reference picture frame_num moves on, wrapping at the active SPS's
// MaxFrameNum; the reference flag is cleared either way.
void AdvanceFrameNum(sWelsEncCtx* context, int32_t layer);
// Undoes AdvanceFrameNum for a dropped picture; the flag is left as it is.
void RollBackFrameNum(sWelsEncCtx* context, int32_t layer);

// The frame's Annex B position, NAL count and layer index back to 0 and the
// bit writer at the start of the raw buffer.
void ResetFrameOutput(sWelsEncCtx* context);

}  // namespace wels

#endif  // CODEC_ENCODER_FRAME_TYPE_H_
