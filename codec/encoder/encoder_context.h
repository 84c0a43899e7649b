#ifndef CODEC_ENCODER_ENCODER_CONTEXT_H_
#define CODEC_ENCODER_ENCODER_CONTEXT_H_

// The block of one encoder instance: every buffer and every state of the
// encoder hangs off it. Its first member is the trace context, so the
// context is the log context of every encoder message.

#include <stdint.h>

#include "codec/api/codec_app_def.h"
#include "codec/common/trace.h"

namespace wels {

class CMemoryAlign;
struct SDqLayer;
struct SEncoderFuncList;
struct SWelsSvcCodingParam;

struct sWelsEncCtx {
  SLogContext sLogCtx;
  SWelsSvcCodingParam* pSvcParam;  // the validated copy of the caller's record
  CMemoryAlign* pMemAlign;         // every buffer of the instance comes from it
  SEncoderFuncList* pFuncList;
  SDqLayer* ppDqLayerList[MAX_SPATIAL_LAYER_NUM];
  SDqLayer* pCurDqLayer;  // the layer being coded
};

}  // namespace wels

#endif  // CODEC_ENCODER_ENCODER_CONTEXT_H_
