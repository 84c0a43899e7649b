#ifndef CODEC_ENCODER_SVC_ENCODER_H_
#define CODEC_ENCODER_SVC_ENCODER_H_

// The encoder behind ISVCEncoder: it translates the caller's parameter
// records into coding parameters, checks them, runs the option tables, hands
// each picture to the encoder core, turns the core's results into interface
// results and logs per-layer statistics at an interval.

#include <stdint.h>

#include <memory>

#include "codec/api/codec_api.h"
#include "codec/common/trace.h"
#include "codec/encoder/encoder_core.h"

namespace wels {

class CWelsH264SVCEncoder : public ISVCEncoder {
 public:
  explicit CWelsH264SVCEncoder(std::unique_ptr<IEncoderCore> core);
  ~CWelsH264SVCEncoder() override;
  CWelsH264SVCEncoder(const CWelsH264SVCEncoder&) = delete;
  CWelsH264SVCEncoder& operator=(const CWelsH264SVCEncoder&) = delete;

  int Initialize(const SWelsEncParamBase* param) override;
  int InitializeExt(const SWelsEncParamExt* param) override;
  int GetDefaultParams(SWelsEncParamExt* param) override;
  int Uninitialize() override;
  int EncodeFrame(const SWelsSourcePicture* picture, SWelsFrameBsInfo* out) override;
  int EncodeParameterSets(SWelsFrameBsInfo* out) override;
  int ForceIntraFrame(bool idr, int layer) override;
  int SetOption(EWelsEncoderOption id, void* value) override;
  int GetOption(EWelsEncoderOption id, void* value) override;

  virtual int EncodeFrameInternal(const SWelsSourcePicture* picture, SWelsFrameBsInfo* out);

  WelsTrace* trace() { return trace_.get(); }

 private:
  int InitializeInternal(SWelsSvcCodingParam* param);
  int SetOptionValue(EWelsEncoderOption id, void* value);
  void UpdateStatistics(const SWelsFrameBsInfo* out, int64_t elapsed_ms);
  void LogEncoderStatistics(int64_t timestamp, int32_t highest_layer);
  void DumpParameters(const SWelsEncParamExt& param);
  int SetParameterRecord(const SWelsSvcCodingParam& translated, const char* option_name);
  int SetSpsPpsIdStrategy(int32_t strategy);
  int SetResolution(const SResolution& size);
  SLogContext* log() { return trace_->log_context(); }
  SWelsSvcCodingParam* param() { return core_->State()->pSvcParam; }

  std::unique_ptr<IEncoderCore> core_;
  std::unique_ptr<WelsTrace> trace_;
  int32_t max_picture_width_ = 0;
  int32_t max_picture_height_ = 0;
  int32_t csp_internal_ = 0;  // ENCODER_OPTION_DATAFORMAT: only stored and reported
  bool initialized_ = false;
};

// The extended record's defaults.
void FillDefaultParams(SWelsEncParamExt* param);
// Fresh coding parameters from a caller's record, over the defaults.
void TranslateParamExt(const SWelsEncParamExt& in, SWelsSvcCodingParam* out);
void TranslateParamBase(const SWelsEncParamBase& in, SWelsSvcCodingParam* out);

}  // namespace wels

#endif  // CODEC_ENCODER_SVC_ENCODER_H_
