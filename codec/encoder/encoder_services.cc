#include "codec/encoder/encoder_services.h"

#include "codec/common/trace.h"
#include "codec/encoder/cabac_engine.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/encoder_results.h"
#include "codec/encoder/inter_mb_decision.h"
#include "codec/encoder/mv_cost.h"
#include "codec/encoder/pre_process.h"
#include "codec/encoder/vaa_memory.h"

namespace wels {
namespace {

int32_t NotAvailable(sWelsEncCtx* context, const char* what) {
  WelsLogPrint(&context->sLogCtx, WELS_LOG_ERROR, "%s not available yet", what);
  return ENC_RETURN_MEMALLOCERR;
}

class BuiltEncoderServices : public IWelsEncoderServices {
 public:
  int32_t RequestMtResource(sWelsEncCtx* context, int32_t, int32_t, bool) override {
    return NotAvailable(context, "RequestMemorySvc(), slice threading is");
  }
  void JoinSliceThreads(sWelsEncCtx*) override {}
  void ReleaseMtResource(sWelsEncCtx*) override {}
  int32_t RequestVaa(sWelsEncCtx* context, int32_t mbs) override { return wels::RequestVaa(context, mbs); }
  void FreeVaa(sWelsEncCtx* context) override { wels::FreeVaa(context); }
  int32_t RequestFeatureSearchPreparation(sWelsEncCtx* context, SDqLayer*) override {
    return NotAvailable(context, "InitDqLayers(), the screen feature search is");
  }
  void FreeFeatureSearchPreparation(sWelsEncCtx*, SDqLayer*) override {}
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
