/*
 * Checks the rescaling pass on a real decoder context whose references are flat grey, each with
 * its own level. A scripted interface placed in the context shows whether scaling was asked for,
 * while the last test leaves the pointer empty so that the pass makes its own. Sample positions at
 * the edges of the visible area tell copied, scaled and cleared regions apart.
 */
#include <string.h>

#include <vector>

#include "codec/decoder/decoder_memory.h"
#include "codec/decoder/picture.h"
#include "codec/decoder/test_decoder.h"
#include "codec/processing/video_processing.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

using wels_test::OpenedDecoder;

// A scripted video-processing interface: counts its calls and fills the
// destination rectangle with 77.
class ScriptedVp : public WelsVP::IWelsVP {
 public:
  explicit ScriptedVp(int* calls) : calls_(calls) {}
  int32_t Init(int32_t, void*) override { return 0; }
  int32_t Uninit(int32_t) override { return 0; }
  int32_t Flush(int32_t) override { return 0; }
  int32_t Get(int32_t, void*) override { return 0; }
  int32_t Set(int32_t, void*) override { return 0; }
  int32_t SpecialFeature(int32_t, void*, void*) override { return 0; }
  int32_t Process(int32_t method, WelsVP::VpPicture* src, WelsVP::VpPicture* dst) override {
    // The counter belongs to the test, because this object does not outlive the pass while the
    // count is read after it.
    ++*calls_;
    EXPECT_EQ(method, WelsVP::kVpMethodDownsampling);
    EXPECT_EQ(src->eFormat, WelsVP::kVpFormatI420);
    for (int32_t y = 0; y < dst->sRect.iRectHeight; ++y) {
      // Fills luma only; the chroma planes are left as they were.
      memset(static_cast<uint8_t*>(dst->pPixel[0]) + y * dst->iStride[0], 77, dst->sRect.iRectWidth);
    }
    return 0;
  }

 private:
  int* calls_;
};

class RescaleTest : public ::testing::Test {
 protected:
  // References of 640 x 352 with luma 50 + index.
  void SetUp() override {
    SDecodingParam param = OpenedDecoder::DefaultParam();
    param.bResolutionChangeMode = true;
    dec_.reset(new OpenedDecoder(param));
    sps_.iNumRefFrames = 1;
    ctx()->pSps = &sps_;
    // The size is in macroblocks: 40 x 22 gives 640 x 352.
    ASSERT_EQ(SyncPictureResolutionExt(ctx(), 40, 22), 0);
    for (int32_t i = 0; i < buf()->iCapacity; ++i) {
      PPicture pic = buf()->ppPic[i];
      for (int32_t y = 0; y < pic->iHeight; ++y) memset(pic->pPlane[0] + y * pic->iStride[0], 50 + i, pic->iWidth);
    }
  }
  SDecoderContext* ctx() { return dec_->ctx(); }
  PPicBuff buf() { return ctx()->pPicBuf[0]; }

  std::unique_ptr<OpenedDecoder> dec_;
  SSps sps_ = {};
};

TEST_F(RescaleTest, SameVisibleSizeCopiesAndClearsTheNewRows) {
  int calls = 0;
  // The pass ends the interface and nulls the pointer, so the test does not delete it.
  ctx()->pVpRescaler = new ScriptedVp(&calls);
  ctx()->iLayerMemWidth = 640;
  ctx()->iLayerMemHeight = 368;
  // Crops 8 units of 2 lines, so 368 - 16 = 352 visible lines, the height the references already
  // have.
  ctx()->sOutputCrop = SCropWindow{0, 0, 0, 8, 2};
  PPicture first = buf()->ppPic[0];
  EXPECT_EQ(RescaleRefPictures(ctx()), 0);
  EXPECT_EQ(calls, 0);  // unscaled
  EXPECT_EQ(ctx()->pVpRescaler, nullptr);
  EXPECT_EQ(buf()->ppPic[0], first);  // the record stays, its planes are new
  for (int32_t i = 0; i < buf()->iCapacity; ++i) {
    PPicture pic = buf()->ppPic[i];
    ASSERT_EQ(pic->iHeight, 368);
    EXPECT_EQ(pic->pPlane[0][351 * pic->iStride[0] + 639], 50 + i);
    EXPECT_EQ(pic->pPlane[0][352 * pic->iStride[0]], 0);
    EXPECT_EQ(pic->pPlane[0][367 * pic->iStride[0] + 639], 0);
    EXPECT_EQ(pic->pPlane[1][176 * pic->iStride[1]], 128);
    EXPECT_EQ(pic->pPlane[2][183 * pic->iStride[2] + 319], 128);
  }
  EXPECT_EQ(ctx()->iLayerMemHeight, 368);
  EXPECT_TRUE(ctx()->bLayerMemReady);
}

TEST_F(RescaleTest, OtherSizesGoThroughTheInterface) {
  int calls = 0;
  ctx()->pVpRescaler = new ScriptedVp(&calls);
  ctx()->iLayerMemWidth = 320;
  ctx()->iLayerMemHeight = 176;
  EXPECT_EQ(RescaleRefPictures(ctx()), 0);
  // One call per picture: the way back from the temporary picture is a copy.
  EXPECT_EQ(calls, buf()->iCapacity);
  // The last sample of the last line, so the whole 320 x 176 rectangle was handed over.
  EXPECT_EQ(buf()->ppPic[0]->pPlane[0][175 * buf()->ppPic[0]->iStride[0] + 319], 77);
}

// The decoder's own pass makes the framework, halves every reference
// through its method 5 and ends it again.
TEST_F(RescaleTest, TheFrameworkHalvesEveryReference) {
  ctx()->iLayerMemWidth = 320;
  ctx()->iLayerMemHeight = 176;
  EXPECT_EQ(RescaleRefPictures(ctx()), 0);
  EXPECT_EQ(ctx()->pVpRescaler, nullptr);
  for (int32_t i = 0; i < buf()->iCapacity; ++i) {
    PPicture pic = buf()->ppPic[i];
    ASSERT_EQ(pic->iWidth, 320);
    for (int32_t y = 0; y < 176; y += 25)
      EXPECT_EQ(pic->pPlane[0][y * pic->iStride[0] + (y * 7) % 320], 50 + i) << y;
  }
}

}  // namespace
}  // namespace wels
