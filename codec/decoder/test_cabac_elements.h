#ifndef CODEC_DECODER_TEST_CABAC_ELEMENTS_H_
#define CODEC_DECODER_TEST_CABAC_ELEMENTS_H_

// A harness for the CABAC element decoders' tests: a decoder context and
// layer around one macroblock, and the bin writer coding the bins a test
// expects on the contexts it expects.

#include <stdlib.h>
#include <string.h>

#include <initializer_list>
#include <vector>

#include "codec/decoder/cabac_engine.h"
#include "codec/decoder/decoder_context.h"
#include "codec/decoder/mb_neighbours.h"
#include "codec/decoder/test_cabac_writer.h"
#include "gtest/gtest.h"

namespace wels_test {

// A decoder context whose contexts all start at one middle state, so that
// every decision moves the context it used; the writer codes the expected
// bins on its own copy, and equal copies afterwards prove that the element
// read the same bins on the same contexts. The current macroblock is (1, 1)
// of a 2-wide layer: left 2, top 1.
class Elements {
 public:
  Elements() : ctx_(static_cast<wels::SDecoderContext*>(calloc(1, sizeof(wels::SDecoderContext)))) {
    ctx_->pParam = &param_;
    ctx_->pCabacDecEngine = &engine_;
    ctx_->pCurDqLayer = &layer_;
    ctx_->eSliceType = wels::kSliceP;
    layer_.iMbWidth = 2;
    layer_.iMbHeight = 2;
    layer_.iMbX = layer_.iMbY = 1;
    layer_.iMbXyIndex = 3;
    layer_.pBitStringAux = &bs_;
    layer_.pMbType = mb_type_;
    layer_.pLumaQp = luma_qp_;
    layer_.pChromaQp = chroma_qp_;
    layer_.pNzc = nzc_;
    layer_.pCbfDc = cbf_dc_;
    layer_.pbTS = bypass_;
    sps_.uiChromaFormatIdc = 1;
    layer_.pSps = &sps_;
    layer_.pPps = &pps_;
    for (wels::SCabacCtx& c : ctx_->sCabacCtx) c = {20, 0};
    writer_ctxs_.assign(ctx_->sCabacCtx, ctx_->sCabacCtx + wels::kCabacCtxCount);
  }
  ~Elements() { free(ctx_); }
  Elements(const Elements&) = delete;
  Elements& operator=(const Elements&) = delete;

  wels::SDecoderContext* ctx() { return ctx_; }
  wels::SDecodingParam* param() { return &param_; }
  wels::DqLayer* layer() { return &layer_; }
  CabacBinWriter* writer() { return &writer_; }
  void Bin(int ctx_idx, uint32_t bin) { writer_.Decision(&writer_ctxs_[ctx_idx], bin); }
  void Bins(int ctx_idx, std::initializer_list<uint32_t> bins) {
    for (uint32_t b : bins) Bin(ctx_idx, b);
  }

  // Ends the writer's data (with `pcm` bytes after an I_PCM terminate when
  // given) and starts the engine on it.
  void Start(const std::vector<uint8_t>* pcm = nullptr, int after_pcm_bytes = -1) {
    if (pcm != nullptr) {
      writer_.PcmBytes(*pcm);
      if (after_pcm_bytes < 0) {
        Bin(0, 0);
        writer_.Terminate(1);
      }
    } else {
      writer_.Terminate(1);
    }
    bytes_ = writer_.Bytes();
    if (after_pcm_bytes >= 0) bytes_.resize(bytes_.size() + after_pcm_bytes, 0x80);
    ASSERT_EQ(0, wels::DecInitBits(&bs_, bytes_.data(), static_cast<int32_t>(bytes_.size() * 8)));
    ASSERT_EQ(0, wels::CabacEngineFromBs(&engine_, &bs_));
  }
  // The decoder's contexts equal the writer's.
  bool SameContexts() const {
    return memcmp(writer_ctxs_.data(), ctx_->sCabacCtx, sizeof(ctx_->sCabacCtx)) == 0;
  }
  int Consumed() const { return static_cast<int>(engine_.pBufCur - bytes_.data()); }

  uint16_t mb_type_[4] = {};
  int8_t luma_qp_[4] = {};
  int8_t chroma_qp_[4][2] = {};
  int8_t nzc_[4][24] = {};
  uint16_t cbf_dc_[4] = {};
  bool bypass_[4][16] = {};

 private:
  wels::SDecoderContext* ctx_;
  wels::SCabacDecEngine engine_ = {};
  wels::SDecodingParam param_ = {};
  wels::DqLayer layer_ = {};
  wels::SSps sps_ = {};
  wels::SPps pps_ = {};
  wels::SBitStringAux bs_ = {};
  std::vector<wels::SCabacCtx> writer_ctxs_;
  CabacBinWriter writer_;
  std::vector<uint8_t> bytes_;
};

inline wels::SMbNeighbours Neighbours(int left_type, int top_type, uint8_t left_cbp = 0, uint8_t top_cbp = 0) {
  wels::SMbNeighbours n = {};
  n.iLeftAvail = left_type != 0;
  n.iTopAvail = top_type != 0;
  n.iLeftType = left_type;
  n.iTopType = top_type;
  n.iLeftCbp = left_cbp;
  n.iTopCbp = top_cbp;
  return n;
}

}  // namespace wels_test

#endif  // CODEC_DECODER_TEST_CABAC_ELEMENTS_H_
