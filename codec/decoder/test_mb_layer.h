/*
 * Wires a zeroed DqLayer, its SPS, PPS and a picture into the context of a TestDecoder, so the
 * CAVLC macroblock parsers can run with no NAL units fed. Start loads a bit string and slice
 * state, At selects a macroblock, and Mb parses it from the current bit position. Layer, context
 * and picture are shared by these calls, so what a test changes through the accessors stays in
 * force for the next parse.
 */
#ifndef CODEC_DECODER_TEST_MB_LAYER_H_
#define CODEC_DECODER_TEST_MB_LAYER_H_

// A decoder layer of w x h macroblocks with its per-macroblock arrays and
// picture, for tests and benchmarks that parse or filter macroblocks
// without a stream around them.

#include <string.h>

#include <string>
#include <vector>

#include "codec/decoder/cavlc_mb.h"
#include "codec/decoder/decoder_context.h"
#include "codec/decoder/intra_pred.h"
#include "codec/decoder/level_limits.h"
#include "codec/decoder/mb_layer_common.h"
#include "codec/decoder/picture.h"
#include "codec/decoder/test_bits.h"
#include "codec/decoder/test_decoder.h"

namespace wels {

// A layer of w x h macroblocks with its arrays and picture, whose
// macroblocks the tests parse from bit strings.
class MbHarness {
 public:
  explicit MbHarness(int32_t w = 2, int32_t h = 2, int concealment = ERROR_CON_DISABLE) : dec_(concealment) {
    ctx_ = dec_.ctx();
    const int32_t n = w * h;
    // These structs have no initialisers, so they are cleared before any field is set.
    memset(&sps_, 0, sizeof(sps_));
    memset(&pps_, 0, sizeof(pps_));
    memset(&layer_, 0, sizeof(layer_));
    sps_.uiProfileIdc = 66;
    sps_.uiChromaFormatIdc = 1;
    sps_.uiTotalMbCount = n;
    sps_.iMbWidth = w;
    sps_.pSLevelLimits = LevelLimitsOf(30, false);
    pps_.uiNumSliceGroups = 1;
    layer_.pSps = &sps_;
    layer_.pPps = &pps_;
    NoteChromaQps(&layer_);
    layer_.iMbWidth = w;
    layer_.iMbHeight = h;
    Alloc(&layer_.pMbType, n);
    Alloc(&layer_.pSliceIdc, n);
    // Only entry 0 of the motion and reference arrays is allocated; any other entry stays null
    // from the memset.
    Alloc(&layer_.pMv[0], n);
    Alloc(&layer_.pMvd[0], n);
    Alloc(&layer_.pRefIndex[0], n);
    Alloc(&layer_.pRefPic, n);
    Alloc(&layer_.pNoSubMbPartSizeLessThan8x8Flag, n);
    Alloc(&layer_.pTransformSize8x8Flag, n);
    Alloc(&layer_.pLumaQp, n);
    Alloc(&layer_.pChromaQp, n);
    Alloc(&layer_.pCbp, n);
    Alloc(&layer_.pNzc, n);
    Alloc(&layer_.pCbfDc, n);
    Alloc(&layer_.pbTS, n);
    Alloc(&layer_.pResidualPredFlag, n);
    Alloc(&layer_.pInterPredictionDoneFlag, n);
    Alloc(&layer_.pScaledTCoeff, n);
    Alloc(&layer_.pIntraPredMode, n);
    Alloc(&layer_.pIntra4x4FinalMode, n);
    Alloc(&layer_.pIntraNxNAvailFlag, n);
    Alloc(&layer_.pChromaPredMode, n);
    Alloc(&layer_.pSubMbType, n);
    Alloc(&layer_.pMbCorrectlyDecodedFlag, n);
    Alloc(&layer_.pMbRefConcealedFlag, n);
    // A macroblock covers 16 x 16 luma samples, so the default 2 x 2 layer gets a 32 x 32 picture.
    pic_ = CreatePicture(ctx_, 16 * w, 16 * h);
    layer_.pDec = pic_;
    ctx_->pDec = pic_;
    ctx_->pCurDqLayer = &layer_;
    ctx_->pFillIntraModeCacheFunc = FillIntraModeCache;
    ctx_->pMapNxNNeighToSampleFunc = MapNxNAvail;
    ctx_->pMap16x16NeighToSampleFunc = Map16x16Avail;
    InitPredTables(ctx_, 0);
    InitBlockFuncs(ctx_, 0);
    slice().iRefCount = 1;
  }
  ~MbHarness() {
    // The arrays and the picture go back to the allocator here, while dec_, which holds both
    // allocator and context, is still alive.
    for (void* p : owned_) dec_.ctx()->pAllocator->FreeAligned(p, "test");
    DestroyPicture(pic_, ctx_->pAllocator);
  }

  // Holds a reference, so assigning to slice().iRefCount writes uiRefCount[0] in the layer's
  // header although slice() returns a temporary.
  struct SliceHeaderFields {
    int32_t& iRefCount;
  };
  SSliceHeaderExt& ext() { return layer_.sLayerSlice.sSliceHeaderExt; }
  SliceHeaderFields slice() { return SliceHeaderFields{ext().sSliceHeader.uiRefCount[0]}; }
  SDecoderContext* ctx() { return ctx_; }
  DqLayer& layer() { return layer_; }
  SSps& sps() { return sps_; }
  SPps& pps() { return pps_; }
  PPicture pic() { return pic_; }
  wels_test::CapturedTrace& trace() { return dec_.trace(); }

  // Starts a slice of `type` at QP `qp` over `bits` with its stop bit.
  void Start(int32_t type, const std::string& bits, int32_t qp = 26, int32_t extra_stop_bits = 0) {
    bytes_ = wels_test::Bits(bits + "1");
    bytes_.resize(bytes_.size() + 8, 0);
    int32_t count = 1;
    // Counts only the digits, as Bits does, plus one for the stop bit: "1 011" gives 5. The eight
    // zero bytes appended above stay outside this length unless extra_stop_bits extends it.
    for (char c : bits) count += c == '0' || c == '1';
    DecInitBits(&bs_, bytes_.data(), count + extra_stop_bits);
    layer_.pBitStringAux = &bs_;
    ext().sSliceHeader.eSliceType = type;
    ctx_->eSliceType = type;
    layer_.sLayerSlice.iLastMbQp = qp;
    layer_.sLayerSlice.iSkipRun = -1;
    for (int32_t i = 0; i < layer_.iMbWidth * layer_.iMbHeight; ++i) layer_.pSliceIdc[i] = 0;
    At(0);
  }
  // Raster order: in a layer 2 wide, macroblock 3 is at x 1, y 1. The bit reader is not moved, so
  // successive macroblocks can be parsed from one string.
  void At(int32_t mb) {
    layer_.iMbXyIndex = mb;
    layer_.iMbX = mb % layer_.iMbWidth;
    layer_.iMbY = mb / layer_.iMbWidth;
  }
  // Every slice type other than kSliceP takes the I-slice parser.
  int32_t Mb(bool* end) {
    return ext().sSliceHeader.eSliceType == kSliceP ? WelsDecodeMbCavlcPSlice(ctx_, nullptr, end)
                                                    : WelsDecodeMbCavlcISlice(ctx_, nullptr, end);
  }
  int32_t Mb() {
    bool end = false;
    return Mb(&end);
  }

 private:
  // T may be a whole per-macroblock array: with int8_t[24] and n = 4 this allocates 96 bytes.
  template <typename T>
  void Alloc(T** p, int32_t n) {
    *p = static_cast<T*>(ctx_->pAllocator->AllocAlignedZeroed(n * sizeof(T), "test"));
    owned_.push_back(*p);
  }
  wels_test::TestDecoder dec_;
  SDecoderContext* ctx_;
  SSps sps_;
  SPps pps_;
  DqLayer layer_;
  PPicture pic_ = nullptr;
  std::vector<void*> owned_;
  std::vector<uint8_t> bytes_;
  SBitStringAux bs_;
};

}  // namespace wels

#endif  // CODEC_DECODER_TEST_MB_LAYER_H_
