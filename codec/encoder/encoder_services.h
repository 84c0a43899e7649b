#ifndef CODEC_ENCODER_ENCODER_SERVICES_H_
#define CODEC_ENCODER_ENCODER_SERVICES_H_

// What an encoder instance's set-up and teardown ask of the encoder's other
// stages: the slice-thread resources, the per-frame analysis record, the screen feature-search
// preparation, the motion-vector cost table, the entropy-coder cost tables
// and the pre-processing object. The memory set-up and the lifecycle call
// them at fixed points; each stage keeps its own records' layout.
//
// The default services are the built stages themselves; tests hand in
// their own to make one stage fail or to count its calls.

#include <stdint.h>

#include "codec/encoder/function_table.h"

namespace wels {

struct SDqLayer;
struct SSlice;
struct SWelsSliceBs;
struct sWelsEncCtx;

class IWelsEncoderServices {
 public:
  virtual ~IWelsEncoderServices() = default;

  // With more than one slice thread: their resources for frames of
  // frame_bytes and slices of slice_bytes. 0 or 1.
  virtual int32_t RequestMtResource(sWelsEncCtx* context, int32_t frame_bytes, int32_t slice_bytes,
                                    bool size_limited) = 0;
  // Joins the slice threads that were started.
  virtual void JoinSliceThreads(sWelsEncCtx* context) = 0;
  virtual void ReleaseMtResource(sWelsEncCtx* context) = 0;
  // What a slice task asks of those resources: the slot's bitstream buffer
  // behind the slice's writer, the slice's units written out into the
  // frame (*size their bytes) and, after a re-balancing, the slice's
  // macroblocks renumbered. Each 0 or the failure's code.
  virtual int32_t AttachThreadBsBuffer(sWelsEncCtx* context, int32_t thread_index, SSlice* slice) = 0;
  virtual int32_t WriteSliceBs(sWelsEncCtx* context, SWelsSliceBs* slice_bs, int32_t slice_index, int32_t* size) = 0;
  virtual int32_t UpdateSliceMbMap(SDqLayer* layer, int32_t slice_index) = 0;

  // The per-frame analysis record and its arrays for mbs macroblocks: 0 or 1.
  virtual int32_t RequestVaa(sWelsEncCtx* context, int32_t mbs) = 0;
  virtual void FreeVaa(sWelsEncCtx* context) = 0;

  // Screen content: the top layer's feature-search preparation. 0 or 1.
  virtual int32_t RequestFeatureSearchPreparation(sWelsEncCtx* context, SDqLayer* layer) = 0;
  virtual void FreeFeatureSearchPreparation(sWelsEncCtx* context, SDqLayer* layer) = 0;

  // Fills the context's motion-vector difference cost table: 0 or 1.
  virtual int32_t FillMvdCostTable(sWelsEncCtx* context) = 0;
  // The CABAC context tables, and with trellis quantisation its cost
  // tables: 0 or 1.
  virtual int32_t InitEntropyTables(sWelsEncCtx* context) = 0;

  // The pre-processing object and its spatial pictures: 0, 1 when the
  // object cannot be made, else the pictures' failure code.
  virtual int32_t CreatePreprocess(sWelsEncCtx* context) = 0;
  virtual void DestroyPreprocess(sWelsEncCtx* context) = 0;

  // The ordinary inter decision of P-slice macroblocks; null only from test
  // services (P slices then fail).
  virtual PInterMdFunc InterMbDecision() = 0;
};

// The services of this build; lives as long as the process.
IWelsEncoderServices* DefaultEncoderServices();

}  // namespace wels

#endif  // CODEC_ENCODER_ENCODER_SERVICES_H_
