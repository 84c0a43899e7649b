#include "codec/encoder/encoder_services.h"

#include "codec/common/memory_align.h"
#include "codec/common/trace.h"
#include "codec/encoder/cabac_engine.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/encoder_results.h"
#include "codec/encoder/inter_mb_decision.h"
#include "codec/encoder/mv_cost.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/pre_process.h"
#include "codec/encoder/screen_feature_storage.h"
#include "codec/encoder/slice_threading.h"
#include "codec/encoder/vaa_memory.h"

namespace wels {
namespace {

// The top layer's preparation record with its feature buffer, sized for
// the layer as its reference pictures' storages are.
int32_t RequestScreenFeaturePreparation(sWelsEncCtx* context, SDqLayer* layer) {
  CMemoryAlign* m = context->pMemAlign;
  const SSpatialLayerConfig& config = context->pSvcParam->sSpatialLayers[context->pSvcParam->iSpatialLayerNum - 1];
  auto* preparation = static_cast<SFeatureSearchPreparation*>(
      m->AllocAlignedZeroed(sizeof(SFeatureSearchPreparation), "pFeatureSearchPreparation"));
  if (preparation == nullptr) return ENC_RETURN_MEMALLOCERR;
  layer->pFeatureSearchPreparation = preparation;
  const int32_t ret =
      RequestFeatureSearchBuffer(m, config.iVideoWidth, config.iVideoHeight, kScreenFeatureMode, preparation);
  if (ret != ENC_RETURN_SUCCESS) {
    WelsLogPrint(&context->sLogCtx, WELS_LOG_WARNING, "InitDqLayers(), RequestFeatureSearchPreparation failed(%d)!", ret);
  }
  return ret;
}

void FreeScreenFeaturePreparation(sWelsEncCtx* context, SDqLayer* layer) {
  CMemoryAlign* m = context->pMemAlign;
  ReleaseFeatureSearchBuffer(m, &layer->pFeatureSearchPreparation->pFeatureOfBlock);
  m->FreeAligned(layer->pFeatureSearchPreparation, "pFeatureSearchPreparation");
  layer->pFeatureSearchPreparation = nullptr;
}

class BuiltEncoderServices : public IWelsEncoderServices {
 public:
  int32_t RequestMtResource(sWelsEncCtx* context, int32_t, int32_t slice_bytes, bool size_limited) override {
    return InitSliceThreading(&context, context->pSvcParam, slice_bytes, size_limited);
  }
  void JoinSliceThreads(sWelsEncCtx*) override {}
  void ReleaseMtResource(sWelsEncCtx* context) override { UninitSliceThreading(&context); }
  int32_t AttachThreadBsBuffer(sWelsEncCtx* context, int32_t thread_index, SSlice* slice) override {
    return wels::AttachThreadBsBuffer(context, thread_index, slice);
  }
  int32_t WriteSliceBs(sWelsEncCtx* context, SWelsSliceBs* slice_bs, int32_t slice_index, int32_t* size) override {
    return wels::WriteSliceBs(context, slice_bs, slice_index, size);
  }
  int32_t UpdateSliceMbMap(SDqLayer* layer, int32_t slice_index) override {
    return wels::UpdateSliceMbMap(layer, slice_index);
  }
  int32_t RequestVaa(sWelsEncCtx* context, int32_t mbs) override { return wels::RequestVaa(context, mbs); }
  void FreeVaa(sWelsEncCtx* context) override { wels::FreeVaa(context); }
  int32_t RequestFeatureSearchPreparation(sWelsEncCtx* context, SDqLayer* layer) override {
    return RequestScreenFeaturePreparation(context, layer);
  }
  void FreeFeatureSearchPreparation(sWelsEncCtx* context, SDqLayer* layer) override {
    FreeScreenFeaturePreparation(context, layer);
  }
  int32_t FillMvdCostTable(sWelsEncCtx* context) override {
    WelsMvdCostInit(context->pMvdCostTable, context->iMvdCostEntries);
    return ENC_RETURN_SUCCESS;
  }
  int32_t InitEntropyTables(sWelsEncCtx* context) override {
    context->pCabacInitTable = &CabacSharedInitTable();
    return ENC_RETURN_SUCCESS;
  }
  // A failure of the pictures answers ENC_RETURN_UNEXPECTED, so that the
  // caller can tell it from the object's.
  int32_t CreatePreprocess(sWelsEncCtx* context) override {
    context->pVPP = CWelsPreProcess::Create(context);
    if (context->pVPP == nullptr) return ENC_RETURN_MEMALLOCERR;
    context->pScreenRefSource = context->pVPP->ScreenRefSource();
    if (context->pVPP->AllocSpatialPictures(context, context->pSvcParam) != 0) return ENC_RETURN_UNEXPECTED;
    return ENC_RETURN_SUCCESS;
  }
  void DestroyPreprocess(sWelsEncCtx* context) override {
    if (context->pVPP == nullptr) return;
    context->pVPP->FreeSpatialPictures(context);
    delete context->pVPP;
    context->pVPP = nullptr;
    context->pScreenRefSource = nullptr;
  }
  PInterMdFunc InterMbDecision() override { return MdInterMb; }
};

}  // namespace

IWelsEncoderServices* DefaultEncoderServices() {
  static BuiltEncoderServices services;
  return &services;
}

}  // namespace wels
