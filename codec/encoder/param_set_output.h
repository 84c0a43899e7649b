#ifndef CODEC_ENCODER_PARAM_SET_OUTPUT_H_
#define CODEC_ENCODER_PARAM_SET_OUTPUT_H_

// The sequence and picture parameter sets of an encoder as NAL units of the
// frame output: which records are written, in which layer descriptions, and
// when the strategy moves the ids on. Each unit is written into the raw
// access unit, then encapsulated at the end of the frame's Annex B output.
//
// The layer writers take the description to fill (its bitstream and length
// pointers set by the caller) and aim the next description at what follows.

#include <stdint.h>

#include "codec/api/codec_def.h"

namespace wels {

struct sWelsEncCtx;

// One SPS (type 7) or PPS (type 8) unit; *bytes its encapsulated length.
// The encapsulation's result.
int32_t WelsWriteSpsNal(sWelsEncCtx* context, int32_t sps_index, int32_t* bytes);
int32_t WelsWritePpsNal(sWelsEncCtx* context, int32_t pps_index, int32_t* bytes);
// Every SPS, subset SPS and PPS (only the PPS while iParasetState is not
// 0), lengths into consecutive entries of nal_lengths: 0, 4 without a
// context or strategy, or a unit's failure.
int32_t WelsWriteParameterSets(sWelsEncCtx* context, int32_t* nal_lengths, int32_t* nal_count, int32_t* bytes);

// The parameter sets ahead of a picture of `frame_type`, into *layer and on;
// *layer_count and *bytes grow with what is written.
// Constant and increasing ids: one description; an IDR moves every layer's
// IDR picture id on.
int32_t WelsWriteParasetLayer(sWelsEncCtx* context, int32_t spatial_pictures, SLayerBsInfo** layer,
                              int32_t* layer_count, int32_t* bytes, int32_t frame_type);
// Simulcast: the layer's SPS and its PPS, one description each; 1 past the
// frame's description count.
int32_t WelsWriteSimulcastParaset(sWelsEncCtx* context, int32_t spatial_id, SLayerBsInfo** layer,
                                  int32_t* layer_count, int32_t* bytes, int32_t frame_type);
// Listing strategies: every SPS, then every PPS, per spatial picture; 4
// past the frame's description count.
int32_t WriteSavcParaset(sWelsEncCtx* context, int32_t spatial_pictures, SLayerBsInfo** layer, int32_t* layer_count,
                         int32_t* bytes, int32_t frame_type);

// Parameter sets without a picture, as the frame output of one description:
// 0, 4 for null arguments, or the writer's failure.
int32_t WelsEncoderEncodeParameterSets(sWelsEncCtx* context, SWelsFrameBsInfo* out);

}  // namespace wels

#endif  // CODEC_ENCODER_PARAM_SET_OUTPUT_H_
