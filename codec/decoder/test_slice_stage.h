#ifndef CODEC_DECODER_TEST_SLICE_STAGE_H_
#define CODEC_DECODER_TEST_SLICE_STAGE_H_

// A scripted macroblock stage for the decoder's tests: a slice "decodes"
// every macroblock from its first one that no slice of the picture has
// taken, writing luma PatternLuma(frame_num, x, y) (chroma stays), and the
// stage records each slice it saw.

#include <string.h>

#include <utility>
#include <vector>

#include "codec/decoder/decoder_context.h"
#include "codec/decoder/slice_stage.h"

namespace wels_test {

inline uint8_t PatternLuma(int32_t frame_num, int32_t x, int32_t y) {
  return static_cast<uint8_t>(16 + 8 * (frame_num % 28) + x + 3 * y);
}

struct ScriptedSlice {
  int32_t frame_num;
  int32_t first_mb;
  int32_t slice_type;
};

class ScriptedSliceStage {
 public:
  ScriptedSliceStage() {
    current_ = this;
    table_ = {&DecodeSlice, &Construct, &Conceal};
  }
  ~ScriptedSliceStage() { current_ = nullptr; }
  ScriptedSliceStage(const ScriptedSliceStage&) = delete;
  ScriptedSliceStage& operator=(const ScriptedSliceStage&) = delete;

  const wels::SSliceStage* table() const { return &table_; }
  std::vector<ScriptedSlice>& slices() { return slices_; }
  int concealed() const { return concealed_; }
  // The slice of this frame_num leaves half of its macroblocks undecoded.
  void SetHalfSlice(int32_t frame_num) { half_frame_ = frame_num; }
  // A slice also stops before the next of these first macroblocks, as the
  // slices of a stream with several per picture do.
  void SetSliceStarts(std::vector<int32_t> firsts) { slice_starts_ = std::move(firsts); }
  // Pictures with missing macroblocks go to this concealment; concealed()
  // still counts the calls and concealed_mbs() keeps each picture's count.
  void ConcealWith(void (*conceal)(wels::SDecoderContext*)) { conceal_ = conceal; }
  const std::vector<int32_t>& concealed_mbs() const { return concealed_mbs_; }

 private:
  static int32_t DecodeSlice(wels::SDecoderContext* ctx, bool, wels::SNalUnit* nal) {
    const wels::SSliceHeader& h = nal->sSliceHeaderExt.sSliceHeader;
    current_->slices_.push_back({h.iFrameNum, h.iFirstMbInSlice, h.eSliceType});
    (void)ctx;
    return 0;
  }
  static int32_t Construct(wels::SDecoderContext* ctx) {
    wels::PDqLayer layer = ctx->pCurDqLayer;
    const wels::SSliceHeader& h = layer->sLayerSlice.sSliceHeaderExt.sSliceHeader;
    const int32_t width = layer->iMbWidth;
    int32_t total = width * layer->iMbHeight;
    if (h.iFrameNum == current_->half_frame_) total /= 2;
    for (int32_t first : current_->slice_starts_) {
      if (first > h.iFirstMbInSlice && first < total) total = first;
    }
    wels::PPicture pic = ctx->pDec;
    int32_t count = 0;
    for (int32_t mb = h.iFirstMbInSlice; mb < total; ++mb) {
      if (ctx->sMb.pSliceIdc[mb] != -1) break;
      ctx->sMb.pSliceIdc[mb] = h.iFirstMbInSlice;
      ctx->sMb.pMbCorrectlyDecodedFlag[mb] = true;
      ctx->sMb.pLumaQp[mb] = static_cast<int8_t>(h.iSliceQp);
      ctx->sMb.pMbType[mb] = h.eSliceType == wels::kSliceI ? wels::MB_TYPE_INTRA16x16 : wels::MB_TYPE_SKIP;
      memset(ctx->sMb.pRefIndex[0][mb], 0, 16);
      if (pic->pPlane[0] != nullptr) {
        const int32_t x = (mb % width) * 16, y = (mb / width) * 16;
        for (int32_t r = 0; r < 16; ++r) {
          for (int32_t c = 0; c < 16; ++c) {
            pic->pPlane[0][(y + r) * pic->iStride[0] + x + c] = PatternLuma(h.iFrameNum, x + c, y + r);
          }
        }
      }
      ++count;
    }
    layer->sLayerSlice.iMbCountInSlice = count;
    ctx->iTotalNumMbRec += count;
    return 0;
  }
  static void Conceal(wels::SDecoderContext* ctx) {
    ++current_->concealed_;
    if (current_->conceal_ != nullptr) {
      current_->conceal_(ctx);
    } else {
      ctx->pDec->iMbEcedNum = ctx->pDec->iMbNum - ctx->iTotalNumMbRec;
    }
    current_->concealed_mbs_.push_back(ctx->pDec->iMbEcedNum);
  }

  static inline ScriptedSliceStage* current_ = nullptr;
  wels::SSliceStage table_;
  std::vector<ScriptedSlice> slices_;
  int concealed_ = 0;
  int32_t half_frame_ = -1;
  std::vector<int32_t> slice_starts_;
  void (*conceal_)(wels::SDecoderContext*) = nullptr;
  std::vector<int32_t> concealed_mbs_;
};

}  // namespace wels_test

#endif  // CODEC_DECODER_TEST_SLICE_STAGE_H_
