#ifndef CODEC_ENCODER_SLICE_HEADER_H_
#define CODEC_ENCODER_SLICE_HEADER_H_

// The slice header: its values for the current picture, taken from the
// context, the layer and the coding parameters, and its two written forms,
// the plain header and the reduced header of a scalable extension slice
// (NAL type 20), with the reference list modification and the reference
// marking.

#include <stdint.h>

#include "codec/encoder/bs_writer.h"

namespace wels {

class IWelsParametersetStrategy;
struct SDqLayer;
struct SSlice;
struct SWelsSliceHeader;
struct SWelsSvcCodingParam;
struct sWelsEncCtx;

// Fills the slice's header for the context's current picture of layer
// context->uiDependencyId. The header's parameter sets, its requested
// reference count and its reference syntax are set beforehand.
void InitSliceHeader(sWelsEncCtx* context, const SDqLayer* layer, SSlice* slice, const SWelsSvcCodingParam* param);

using PWelsSliceHeaderWriteFunc = void (*)(sWelsEncCtx* context, SBsWriter* bs, const SDqLayer* layer,
                                           SSlice* slice, IWelsParametersetStrategy* strategy);
void WriteSliceHeaderAvc(sWelsEncCtx* context, SBsWriter* bs, const SDqLayer* layer, SSlice* slice,
                         IWelsParametersetStrategy* strategy);
void WriteSliceHeaderSvc(sWelsEncCtx* context, SBsWriter* bs, const SDqLayer* layer, SSlice* slice,
                         IWelsParametersetStrategy* strategy);
// The writers by the slice's header-form flag: plain, scalable extension.
extern const PWelsSliceHeaderWriteFunc kSliceHeaderWriters[2];

void WriteRefPicListModification(SBsWriter* bs, const SWelsSliceHeader* header);
// idr: the picture is an IDR picture.
void WriteDecRefPicMarking(SBsWriter* bs, const SWelsSliceHeader* header, bool idr);

// Whether the layer's current picture is an IDR picture: NAL type 5, or a
// scalable extension slice with its IDR flag.
bool IsIdrPicture(const SDqLayer* layer);

}  // namespace wels

#endif  // CODEC_ENCODER_SLICE_HEADER_H_
