#ifndef CODEC_ENCODER_FRAME_DRIVER_H_
#define CODEC_ENCODER_FRAME_DRIVER_H_

// One source picture into every coded layer: pre-processing, the frame
// type, per layer the references, slice headers, slices, deblocking,
// reference update, the reconstruction dump and PSNR, and the layer's NAL
// units into the frame output record.

#include <stdint.h>

namespace wels {

struct SLayerBsInfo;
struct SWelsFrameBsInfo;
struct SWelsSourcePicture;
struct sWelsEncCtx;

// 0 (the output tells whether anything was coded); 1 for a null context, a
// failed pre-processing or too many layer descriptions; 2 for a layer
// description overflow; 4 for an unexpected state; 8 after a reference or
// pre-processing failure (the next picture is an IDR); or a failing NAL or
// slice step's code (32 and 64 are bitstream overflows).
int32_t WelsEncoderEncodeExt(sWelsEncCtx* context, SWelsFrameBsInfo* out, const SWelsSourcePicture* source);

// The frame type of the layer (IDR, P, or 4 for a skip) and the parameter
// sets ahead of it; *temporal_id the picture's temporal id.
int32_t PrepareEncoderFrame(sWelsEncCtx* context, SLayerBsInfo** layer_out, int32_t spatial_pictures, int32_t did,
                            uint8_t* temporal_id, int32_t* layer_count, int32_t* frame_size, int64_t timestamp);

// The slices of one partition of a size-limited picture, macroblocks
// first_mb..end_mb, from slice first_slice on in steps of the thread count;
// *nal_count grows by the units written into `info`. 0, 1 when the slice
// records cannot grow, or the failing step's code.
int32_t WelsCodeOnePicPartition(sWelsEncCtx* context, SWelsFrameBsInfo* frame, SLayerBsInfo* info, int32_t* nal_count,
                                int32_t first_mb, int32_t end_mb, int32_t first_slice);

// The next picture of layer `did` (simulcast) or of every layer is an IDR:
// 0, 1 for a null context.
int32_t ForceCodingIDR(sWelsEncCtx* context, int32_t did);

// A rate control's padding request cut to what the raw buffer and the
// frame's output can take (0 without room): a small picture at a high rate
// asks for more filler than its buffers hold, which must not fail the frame.
int32_t PaddingThatFits(const sWelsEncCtx* context, int32_t bytes);

// One filler unit of `bytes` 0xFF bytes: 0, or 32 when the raw buffer or the
// NAL list is full. *written its encapsulated length.
int32_t WelsWritePaddingNal(sWelsEncCtx* context, int32_t bytes, int32_t* written);

}  // namespace wels

#endif  // CODEC_ENCODER_FRAME_DRIVER_H_
