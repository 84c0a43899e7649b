/*
 * Supplies an encoder core that keeps no state: initialisation and the other calls that return a
 * code answer with a non-zero one, and the void calls do nothing.
 */
#include "codec/encoder/encoder_core.h"

namespace wels {
namespace {

// Until the encoder core is built: every initialisation fails with a log
// line, so no encoder ever gets a context.
class UnavailableEncoderCore : public IEncoderCore {
 public:
  int32_t InitEncoderExt(const SWelsSvcCodingParam&, SLogContext* log) override {
    WelsLogPrint(log, WELS_LOG_ERROR, "WelsInitEncoderExt(), the H.264 encoder core is not available yet");
    return 1;
  }
  // Does nothing, as initialisation acquires nothing, so it may follow a failed one or be
  // repeated.
  void UninitEncoderExt() override {}
  // Agrees with State(), which returns null: a caller that tests this first does not reach the
  // null pointer.
  bool HasContext() const override { return false; }
  SEncoderCoreState* State() override { return nullptr; }
  // The frame info is left unwritten, so the result must be tested before reading it.
  int32_t EncodeExt(SWelsFrameBsInfo*, const SWelsSourcePicture*) override { return 1; }
  int32_t EncodeParameterSets(SWelsFrameBsInfo*) override { return 4; }
  int32_t ForceCodingIDR(int32_t) override { return 1; }
  int32_t ParamAdjust(const SWelsSvcCodingParam&) override { return 1; }
  void UpdateLayerMaxFrameRate() override {}
  int32_t SetLayerBitrate(int32_t) override { return 2; }
  void SetProfile(int32_t, int32_t) override {}
  void SetLevel(int32_t, int32_t) override {}
  void SetNumRef(int32_t) override {}
  int32_t ApplyLtrOption(bool, int32_t) override { return 1; }
  void FilterLtrRecoveryRequest(SWelsLtrRecoverRequest*) override {}
  void FilterLtrMarkingFeedback(SWelsLtrMarkingFeedback*) override {}
  void RcInitFuncPointers(int32_t) override {}
  void RcInitTemporalLayerWeights() override {}
  void ApplyBitVaryRange(int32_t) override {}
  void ApplyToolPreset(SWelsSvcCodingParam*, int32_t) override {}
  bool HasPreprocessor() const override { return false; }
  int32_t PreprocessChangeResolution(int32_t, int32_t) override { return 1; }
};

}  // namespace

// Each call makes a new object, which the caller owns through the returned pointer.
std::unique_ptr<IEncoderCore> CreateEncoderCore() { return std::make_unique<UnavailableEncoderCore>(); }

}  // namespace wels
