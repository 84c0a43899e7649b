#ifndef CODEC_DECODER_TEST_DECODER_H_
#define CODEC_DECODER_TEST_DECODER_H_

// A decoder context with its allocator, parameters, access-unit list and a
// captured trace, for tests that feed it NAL units one by one.

#include <stdlib.h>
#include <string.h>

#include <memory>
#include <vector>

#include "codec/decoder/decoder_context.h"
#include "codec/decoder/decoder_memory.h"
#include "codec/decoder/nal_parsing.h"
#include "codec/decoder/test_trace.h"

namespace wels_test {

class TestDecoder {
 public:
  explicit TestDecoder(int concealment = wels::ERROR_CON_DISABLE)
      : ctx_(static_cast<wels::SDecoderContext*>(calloc(1, sizeof(wels::SDecoderContext)))) {
    param_.eErrorConMethod = concealment;
    param_.uiTargetDqLayer = 255;
    ctx_->pParam = &param_;
    ctx_->pAllocator = &memory_;
    ctx_->sLogCtx = *trace_.log();
    ctx_->bTraceFrameErrors = true;
    ctx_->bAvcBased = true;
    ctx_->iFrameNum = ctx_->iLastRefFrameNum = -1;
    wels::SParameterSetStore& sets = ctx_->sParamSets;
    sets.sPpsErrorIgnored.iLastInvalidId = sets.sSpsErrorIgnored.iLastInvalidId =
        sets.sSubsetSpsErrorIgnored.iLastInvalidId = -1;
    wels::CreateNalUnitList(&ctx_->pAccessUnitList, 32, &memory_);
  }
  ~TestDecoder() { wels::DestroyNalUnitList(&ctx_->pAccessUnitList, &memory_); }
  TestDecoder(const TestDecoder&) = delete;
  TestDecoder& operator=(const TestDecoder&) = delete;

  wels::SDecoderContext* ctx() { return ctx_.get(); }
  wels::SDecodingParam* param() { return &param_; }
  CapturedTrace& trace() { return trace_; }
  wels::NalUnitList* list() { return ctx_->pAccessUnitList; }

  // One NAL unit (header byte and RBSP) through header parsing and, for a
  // parameter set, into the store; the payload or null.
  uint8_t* Feed(std::vector<uint8_t> unit) {
    units_.push_back(std::move(unit));
    std::vector<uint8_t>& bytes = units_.back();
    const int32_t len = static_cast<int32_t>(bytes.size());
    int32_t consumed = 0;
    uint8_t* payload =
        wels::ParseNalHeader(ctx(), &ctx_->sCurNalHead, bytes.data(), len, bytes.data(), len, &consumed);
    const int32_t type = ctx_->sCurNalHead.eNalUnitType;
    if (payload != nullptr && (type == 7 || type == 8 || type == 15)) {
      last_set_result_ = wels::ParseNonVclNal(ctx(), payload, len - consumed, bytes.data(), len);
    }
    return payload;
  }
  int32_t last_set_result() const { return last_set_result_; }

  // Takes a ready access unit off the list as decoding would: its units leave
  // the list, the later ones move up, and its layer decodes with its SPS from
  // then on. The number of units it held, or 0 when none is ready.
  uint32_t TakeAccessUnit() {
    wels::NalUnitList* list = ctx_->pAccessUnitList;
    if (!ctx_->bAccessUnitReady && !(at_end_ && list->uiHandedOut > 0)) return 0;
    const uint32_t count = ctx_->bAccessUnitReady ? list->uiLast + 1 : list->uiHandedOut;
    const wels::SNalUnit* last = list->ppUnits[count - 1];
    ctx_->sParamSets.pActiveSpsOfLayer[last->sNalHeaderExt.uiDependencyId] =
        last->sSliceHeaderExt.sSliceHeader.pSps;
    std::vector<wels::PNalUnit> units(list->ppUnits, list->ppUnits + list->uiHandedOut);
    for (uint32_t i = 0; i < list->uiHandedOut; ++i) list->ppUnits[i] = units[(i + count) % units.size()];
    list->uiHandedOut -= count;
    list->uiLast = 0;
    ctx_->bAccessUnitReady = false;
    return count;
  }
  // The end of the stream completes what the list holds.
  void SetAtEnd() { at_end_ = true; }

 private:
  struct Free {
    void operator()(wels::SDecoderContext* p) const { free(p); }
  };
  wels::CMemoryAlign memory_{16};
  wels::SDecodingParam param_ = {};
  CapturedTrace trace_;
  std::unique_ptr<wels::SDecoderContext, Free> ctx_;
  std::vector<std::vector<uint8_t>> units_;  // the stored sets' bytes stay where the store saw them
  int32_t last_set_result_ = 0;
  bool at_end_ = false;
};

// A decoder context opened and closed the way the decoder object does it:
// defaults, the parameter record from the context's allocator, kernels and
// static memory.
class OpenedDecoder {
 public:
  OpenedDecoder() : OpenedDecoder(DefaultParam()) {}
  explicit OpenedDecoder(const wels::SDecodingParam& param)
      : ctx_(static_cast<wels::SDecoderContext*>(calloc(1, sizeof(wels::SDecoderContext)))) {
    ctx_->pAllocator = &memory_;
    wels::SetDecoderDefaults(ctx(), trace_.trace());
    ctx_->pParam = static_cast<wels::SDecodingParam*>(memory_.AllocAlignedZeroed(sizeof(param), "SDecodingParam"));
    apply_result_ = wels::ApplyDecodingParam(ctx(), &param);
    open_result_ = wels::InitDecoderContext(ctx(), trace_.trace());
  }
  ~OpenedDecoder() { wels::CloseDecoder(ctx()); }
  OpenedDecoder(const OpenedDecoder&) = delete;
  OpenedDecoder& operator=(const OpenedDecoder&) = delete;

  static wels::SDecodingParam DefaultParam(int concealment = wels::ERROR_CON_DISABLE) {
    wels::SDecodingParam param = {};
    param.eErrorConMethod = concealment;
    param.uiTargetDqLayer = 255;
    return param;
  }
  wels::SDecoderContext* ctx() { return ctx_.get(); }
  wels::CMemoryAlign* memory() { return &memory_; }
  CapturedTrace& trace() { return trace_; }
  int32_t apply_result() const { return apply_result_; }
  int32_t open_result() const { return open_result_; }

 private:
  struct Free {
    void operator()(wels::SDecoderContext* p) const { free(p); }
  };
  wels::CMemoryAlign memory_{16};
  CapturedTrace trace_;
  std::unique_ptr<wels::SDecoderContext, Free> ctx_;
  int32_t apply_result_ = 0;
  int32_t open_result_ = 0;
};

}  // namespace wels_test

#endif  // CODEC_DECODER_TEST_DECODER_H_
