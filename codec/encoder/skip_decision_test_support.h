#ifndef CODEC_ENCODER_SKIP_DECISION_TEST_SUPPORT_H_
#define CODEC_ENCODER_SKIP_DECISION_TEST_SUPPORT_H_

// For tests that need P pictures without a search: a decision that skips
// every macroblock at vector 0, and this build's services with a decision
// of the test's choice.

#include <stdint.h>

#include "codec/encoder/dq_layer.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/encoder_services.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/macroblock.h"
#include "codec/encoder/picture.h"
#include "codec/encoder/skip_reconstruction.h"
#include "codec/encoder/slice.h"

namespace wels_test {

using namespace wels;

// Every macroblock of a P slice a P_Skip at vector 0, which is what the
// skip prediction of neighbours at vector 0 gives, so the stream stays
// decodable.
inline void SkipAtZeroVector(sWelsEncCtx* context, SWelsMD*, SSlice*, SMB* mb, SMbCache* cache) {
  const SDqLayer* layer = context->pCurDqLayer;
  const SPicture* ref = context->pRefList0[0];
  const SBlockCopyKernels& copy = context->pFuncList->sCopyFuncs;
  const int32_t x = 16 * mb->iMbCol, y = 16 * mb->iMbRow;
  copy.pfBlockCopy16x16(cache->pSkipMb, 16, ref->pData[0] + y * ref->iLineSize[0] + x, ref->iLineSize[0]);
  copy.pfBlockCopy8x8(cache->pSkipMb + 256, 8, ref->pData[1] + y / 2 * ref->iLineSize[1] + x / 2, ref->iLineSize[1]);
  copy.pfBlockCopy8x8(cache->pSkipMb + 320, 8, ref->pData[2] + y / 2 * ref->iLineSize[2] + x / 2, ref->iLineSize[2]);
  mb->uiMbType = MB_TYPE_SKIP;
  mb->uiCbp = 0;
  for (int32_t i = 0; i < 16; ++i) mb->sMv[i] = SMVUnitXY{0, 0};
  for (int32_t i = 0; i < 4; ++i) mb->pRefIndex[i] = 0;
  ReconstructSkipMb(context->pFuncList, layer, mb, cache);
}

// This build's services with the test's skip decision for P slices.
class SkipDecisionServices : public IWelsEncoderServices {
 public:
  int32_t RequestMtResource(sWelsEncCtx* c, int32_t f, int32_t s, bool l) override {
    return base_->RequestMtResource(c, f, s, l);
  }
  void JoinSliceThreads(sWelsEncCtx* c) override { base_->JoinSliceThreads(c); }
  void ReleaseMtResource(sWelsEncCtx* c) override { base_->ReleaseMtResource(c); }
  int32_t AttachThreadBsBuffer(sWelsEncCtx* c, int32_t t, wels::SSlice* s) override {
    return base_->AttachThreadBsBuffer(c, t, s);
  }
  int32_t WriteSliceBs(sWelsEncCtx* c, wels::SWelsSliceBs* b, int32_t i, int32_t* n) override {
    return base_->WriteSliceBs(c, b, i, n);
  }
  int32_t UpdateSliceMbMap(SDqLayer* l, int32_t i) override { return base_->UpdateSliceMbMap(l, i); }
  int32_t RequestVaa(sWelsEncCtx* c, int32_t mbs) override { return base_->RequestVaa(c, mbs); }
  void FreeVaa(sWelsEncCtx* c) override { base_->FreeVaa(c); }
  int32_t RequestFeatureSearchPreparation(sWelsEncCtx* c, SDqLayer* l) override {
    return base_->RequestFeatureSearchPreparation(c, l);
  }
  void FreeFeatureSearchPreparation(sWelsEncCtx* c, SDqLayer* l) override { base_->FreeFeatureSearchPreparation(c, l); }
  int32_t FillMvdCostTable(sWelsEncCtx* c) override { return base_->FillMvdCostTable(c); }
  int32_t InitEntropyTables(sWelsEncCtx* c) override { return base_->InitEntropyTables(c); }
  int32_t CreatePreprocess(sWelsEncCtx* c) override { return base_->CreatePreprocess(c); }
  void DestroyPreprocess(sWelsEncCtx* c) override { base_->DestroyPreprocess(c); }
  PInterMdFunc InterMbDecision() override { return decision; }
  PInterMdFunc decision = SkipAtZeroVector;

 private:
  IWelsEncoderServices* base_ = DefaultEncoderServices();
};

}  // namespace wels_test

#endif  // CODEC_ENCODER_SKIP_DECISION_TEST_SUPPORT_H_
