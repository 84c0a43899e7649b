#ifndef CODEC_ENCODER_ENCODER_CORE_H_
#define CODEC_ENCODER_ENCODER_CORE_H_

// What the encoder interface class asks of the encoder core: one encoder
// context with its coding parameters, per-layer statistics and rate-control
// values, and the operations on it. The interface class is the only caller.

#include <stdint.h>

#include <memory>

#include "codec/api/codec_app_def.h"
#include "codec/api/codec_def.h"
#include "codec/common/trace.h"
#include "codec/encoder/param_svc.h"

namespace wels {

// The rate control's values of one spatial layer that the statistics copy.
struct SLayerRateControl {
  int32_t iLastFrameQp;
  int32_t iAfterQp[4];
};

// The context fields the interface class reads and writes.
struct SEncoderCoreState {
  SWelsSvcCodingParam* pSvcParam;
  SWelsEncoderStatistics sStatistics[MAX_SPATIAL_LAYER_NUM];
  SLayerRateControl sRateControl[MAX_SPATIAL_LAYER_NUM];
  int64_t iStatisticsStartTs;
  int64_t iLastStatisticsLogTs;
  int32_t iStatisticsLogInterval;  // ms, 5000 after initialisation
  int64_t iLastTimeStamp;          // of the latest input picture
  bool bDeliveryFlag;
  int32_t iResolutionChangeState;
  int32_t iLayerFrameCounter[MAX_SPATIAL_LAYER_NUM];
  bool bLtrMarkedFrame;  // the current frame was marked long-term
};

class IEncoderCore {
 public:
  virtual ~IEncoderCore() = default;

  // Validates the parameters and builds the context: 0, else no context.
  virtual int32_t InitEncoderExt(const SWelsSvcCodingParam& param, SLogContext* log) = 0;
  // Frees the context; nothing without one.
  virtual void UninitEncoderExt() = 0;
  virtual bool HasContext() const = 0;
  // Valid while there is a context.
  virtual SEncoderCoreState* State() = 0;

  // 0; 1 without context or memory, 32 and 64 for bitstream overflows, 8
  // for a corrected result, other values the core's warnings.
  virtual int32_t EncodeExt(SWelsFrameBsInfo* out, const SWelsSourcePicture* picture) = 0;
  // 4 without context or record.
  virtual int32_t EncodeParameterSets(SWelsFrameBsInfo* out) = 0;
  virtual int32_t ForceCodingIDR(int32_t layer) = 0;
  virtual int32_t ParamAdjust(const SWelsSvcCodingParam& param) = 0;
  virtual void UpdateLayerMaxFrameRate() = 0;
  // Layer 0-3, or 4 for the total: 0 or 2.
  virtual int32_t SetLayerBitrate(int32_t layer) = 0;
  virtual void SetProfile(int32_t layer, int32_t profile) = 0;
  virtual void SetLevel(int32_t layer, int32_t level) = 0;
  virtual void SetNumRef(int32_t count) = 0;
  virtual int32_t ApplyLtrOption(bool enable, int32_t count) = 0;
  virtual void FilterLtrRecoveryRequest(SWelsLtrRecoverRequest* request) = 0;
  virtual void FilterLtrMarkingFeedback(SWelsLtrMarkingFeedback* feedback) = 0;
  virtual void RcInitFuncPointers(int32_t mode) = 0;
  // The current layer's temporal-layer weights and QP bounds again, after a
  // new weight table index in the parameters.
  virtual void RcInitTemporalLayerWeights() = 0;
  // Every spatial layer's rate control takes the QP range, then as above.
  virtual void SetRcQpRange(int32_t min_qp, int32_t max_qp) = 0;
  virtual void ApplyBitVaryRange(int32_t percentage) = 0;
  virtual void ApplyToolPreset(SWelsSvcCodingParam* param, int32_t preset) = 0;
  virtual bool HasPreprocessor() const = 0;
  // Non-zero when the change is not possible.
  virtual int32_t PreprocessChangeResolution(int32_t width, int32_t height) = 0;
};

// The core this build has.
std::unique_ptr<IEncoderCore> CreateEncoderCore();

}  // namespace wels

#endif  // CODEC_ENCODER_ENCODER_CORE_H_
