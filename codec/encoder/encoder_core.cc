// The encoder core behind the interface class: one context from the
// lifecycle, frames through the frame driver, options through the setters.

#include "codec/encoder/encoder_core.h"

#include "codec/encoder/encoder_context.h"
#include "codec/encoder/encoder_lifecycle.h"
#include "codec/encoder/encoder_results.h"
#include "codec/encoder/frame_driver.h"
#include "codec/encoder/ltr_marking.h"
#include "codec/encoder/option_setters.h"
#include "codec/encoder/param_set_output.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/param_validation.h"
#include "codec/encoder/pre_process.h"
#include "codec/encoder/rc_funcs.h"
#include "codec/encoder/rc_state.h"

namespace wels {
namespace {

// Adapts the core interface to free functions that work on one encoder context, which this class
// owns together with a parameter copy. InitEncoderExt sets up both, and later calls pass the
// context, or just its log and parameters, to the function doing the work. Most calls made without
// a context return an error code or do nothing. PreprocessChangeResolution has no such check, so
// HasPreprocessor must be true before it is called.
class EncoderCore : public IEncoderCore {
 public:
  ~EncoderCore() override { UninitEncoderExt(); }

  int32_t InitEncoderExt(const SWelsSvcCodingParam& param, SLogContext* log) override {
    // A repeated initialisation gives up the old context first, because context_ is about to be
    // filled again.
    UninitEncoderExt();
    // The functions below take a mutable pointer, so they get this member and the caller's const
    // record stays as it was.
    param_ = param;
    return WelsInitEncoderExt(&context_, &param_, log, nullptr);
  }
  void UninitEncoderExt() override { WelsUninitEncoderExt(&context_); }
  bool HasContext() const override { return context_ != nullptr; }
  // The pointer leads into the context itself, so fetch it again after any call that may free or
  // replace the context.
  SEncoderCoreState* State() override { return context_ != nullptr ? &context_->sCoreState : nullptr; }

  int32_t EncodeExt(SWelsFrameBsInfo* out, const SWelsSourcePicture* picture) override {
    if (context_ == nullptr) return ENC_RETURN_MEMALLOCERR;
    return WelsEncoderEncodeExt(context_, out, picture);
  }
  int32_t EncodeParameterSets(SWelsFrameBsInfo* out) override {
    // The code for a missing context differs by method: this one, EncodeExt and SetLayerBitrate
    // each return their own.
    if (context_ == nullptr) return ENC_RETURN_UNEXPECTED;
    return WelsEncoderEncodeParameterSets(context_, out);
  }
  // The wels:: qualifier is needed: the member of the same name hides the free function.
  int32_t ForceCodingIDR(int32_t layer) override { return wels::ForceCodingIDR(context_, layer); }
  int32_t ParamAdjust(const SWelsSvcCodingParam& param) override {
    param_ = param;
    // Passing the address of context_ lets the callee put another context in its place, as
    // ApplyLtrOption also does.
    return WelsEncoderParamAdjust(&context_, &param_);
  }
  void UpdateLayerMaxFrameRate() override {
    if (context_ != nullptr) WelsUpdateLayerMaxFrameRate(context_->pSvcParam);
  }
  int32_t SetLayerBitrate(int32_t layer) override {
    if (context_ == nullptr) return ENC_RETURN_UNSUPPORTED_PARA;
    return WelsCodecSetLayerBitrate(&context_->sLogCtx, context_->pSvcParam, layer);
  }
  void SetProfile(int32_t layer, int32_t profile) override {
    if (context_ != nullptr) WelsCodecSetProfile(&context_->sLogCtx, context_->pSvcParam, layer, profile);
  }
  void SetLevel(int32_t layer, int32_t level) override {
    if (context_ != nullptr) WelsCodecSetLevel(&context_->sLogCtx, context_->pSvcParam, layer, level);
  }
  void SetNumRef(int32_t count) override {
    if (context_ != nullptr) WelsCodecSetNumRef(&context_->sLogCtx, context_->pSvcParam, count);
  }
  // The count is ignored; only the switch is passed on.
  int32_t ApplyLtrOption(bool enable, int32_t) override {
    if (context_ == nullptr) return ENC_RETURN_MEMALLOCERR;
    return WelsEncoderApplyLtrOption(&context_, enable);
  }
  void FilterLtrRecoveryRequest(SWelsLtrRecoverRequest* request) override {
    if (context_ != nullptr && request != nullptr) FilterLTRRecoveryRequest(context_, request);
  }
  void FilterLtrMarkingFeedback(SWelsLtrMarkingFeedback* feedback) override {
    if (context_ != nullptr && feedback != nullptr) FilterLTRMarkingFeedback(context_, feedback);
  }
  void RcInitFuncPointers(int32_t mode) override {
    if (context_ != nullptr) WelsRcInitFuncPointers(context_, mode);
  }
  void RcInitTemporalLayerWeights() override {
    if (context_ != nullptr) WelsRcInitTemporalLayerWeights(context_);
  }
  void SetRcQpRange(int32_t min_qp, int32_t max_qp) override {
    if (context_ == nullptr) return;
    for (int32_t d = 0; d < context_->pSvcParam->iSpatialLayerNum; ++d) {
      context_->pWelsSvcRc[d].iMinQp = min_qp;
      context_->pWelsSvcRc[d].iMaxQp = max_qp;
    }
    // Runs once, after the loop, so that it sees the new range; with two spatial layers, entries 0
    // and 1 are written first.
    WelsRcInitTemporalLayerWeights(context_);
  }
  void ApplyBitVaryRange(int32_t percentage) override {
    if (context_ != nullptr) WelsEncoderApplyBitVaryRange(&context_->sLogCtx, context_->pSvcParam, percentage);
  }
  // Works on the caller's record alone, so it needs no context.
  void ApplyToolPreset(SWelsSvcCodingParam* param, int32_t preset) override { WelsApplyToolPreset(param, preset); }
  bool HasPreprocessor() const override { return context_ != nullptr && context_->pVPP != nullptr; }
  // Done in place: new parameter sets follow and the layers' coding
  // indexes start again.
  int32_t PreprocessChangeResolution(int32_t width, int32_t height) override {
    const int32_t result = context_->pVPP->ChangeResolution(context_, width, height);
    // A refused change leaves the parameter-set state and coding indexes untouched.
    if (result != 0) return result;
    context_->iParasetState = 1;
    // Covers the whole array, including entries beyond iSpatialLayerNum.
    for (SSpatialLayerInternal& layer : context_->pSvcParam->sLayerInternals) layer.iCodingIndex = 0;
    return 0;
  }

 private:
  SWelsSvcCodingParam param_{};
  // Null means not initialised, the state the checks above test for.
  sWelsEncCtx* context_ = nullptr;
};

}  // namespace

std::unique_ptr<IEncoderCore> CreateEncoderCore() { return std::make_unique<EncoderCore>(); }

}  // namespace wels
