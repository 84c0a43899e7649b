// Block features over small and synthetic screen pictures, and the feature
// search finding a block copied from far away.

#include "codec/encoder/screen_block_features.h"

#include <string.h>

#include <vector>

#include "codec/common/cpu_features.h"
#include "codec/common/memory_align.h"
#include "codec/encoder/dq_layer.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/integer_search.h"
#include "codec/encoder/mb_kernel_test_support.h"
#include "codec/encoder/mv_cost.h"
#include "codec/encoder/picture.h"
#include "codec/encoder/screen_feature_storage.h"
#include "codec/encoder/slice.h"
#include "codec/test_support/kernel_check.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

constexpr int kMvdSpan = 4 * 300;

// A screen picture of one layer size with its features' buffer.
struct SScreenPicture {
  CMemoryAlign memory{16};
  SPicture* picture = nullptr;
  std::vector<uint16_t> features;
  SScreenPicture(int width, int height) {
    picture = AllocPicture(&memory, width, height, true, kScreenFeatureMode, false);
    features.resize(width > 8 && height > 8 ? (width - 8) * (height - 8) : 1);
  }
  ~SScreenPicture() { FreePicture(&memory, &picture); }
  uint8_t* At(int x, int y) const { return picture->pData[0] + y * picture->iLineSize[0] + x; }
  SScreenBlockFeatureStorage* Storage() const { return picture->pScreenBlockFeatureStorage; }
};

SScreenFeatureKernels PortableKernels() {
  SScreenFeatureKernels kernels = {};
  WelsInitScreenFeatureFuncs(&kernels, true, 0);
  return kernels;
}

// Every position's run lists it, each run in raster order, and the counts
// add up to the positions; a picture of 8 samples or less has none.
TEST(ScreenBlockFeaturesTest, RunsListEveryPositionInRasterOrder) {
  const SScreenFeatureKernels kernels = PortableKernels();
  SScreenPicture small(16, 16);
  uint32_t seed = 7;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) *small.At(x, y) = static_cast<uint8_t>((seed = seed * 69069 + 1) >> 29);
  SScreenBlockFeatureStorage* storage = small.Storage();
  storage->pFeatureOfBlock = small.features.data();
  ASSERT_TRUE(WelsCalculateFeatureOfFrame(&kernels, small.picture, storage));
  uint32_t total = 0;
  for (int v = 0; v < storage->iActualListSize; ++v) total += storage->pTimesOfFeatureValue[v];
  EXPECT_EQ(64u, total);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const uint16_t f = storage->pFeatureOfBlock[y * 8 + x];
      EXPECT_EQ(SumOf8x8SingleBlock_c(small.At(x, y), small.picture->iLineSize[0]), f);
      const uint16_t* run = storage->pLocationOfFeature[f];
      int found = -1, previous = -1;
      for (uint32_t i = 0; i < storage->pTimesOfFeatureValue[f]; ++i) {
        const int raster = (run[2 * i + 1] / 4) * 8 + run[2 * i] / 4;
        EXPECT_LT(previous, raster);
        previous = raster;
        if (run[2 * i] == 4 * x && run[2 * i + 1] == 4 * y) found = static_cast<int>(i);
      }
      EXPECT_GE(found, 0) << x << "," << y;
    }
  }

  SScreenPicture tiny(8, 24);
  tiny.Storage()->pFeatureOfBlock = tiny.features.data();
  ASSERT_TRUE(WelsCalculateFeatureOfFrame(&kernels, tiny.picture, tiny.Storage()));
  total = 0;
  for (int v = 0; v < tiny.Storage()->iActualListSize; ++v) total += tiny.Storage()->pTimesOfFeatureValue[v];
  EXPECT_EQ(0u, total);

  // Without the feature buffer nothing is calculated.
  storage->pFeatureOfBlock = nullptr;
  EXPECT_FALSE(WelsCalculateFeatureOfFrame(&kernels, small.picture, storage));
  WelsPrepareFeatureStorage(&kernels, small.picture, nullptr, storage);
  EXPECT_EQ(0, storage->bFeatureCalculated);
  EXPECT_EQ(0xFFFFFFFFu, storage->uiFeatureThreshold[BLOCK_8x8]);
}

// The layer's preparation record: its start state and a buffer of one
// feature per 8x8 position, released once.
TEST(ScreenBlockFeaturesTest, PreparationBufferOfTheLayer) {
  CMemoryAlign memory(16);
  SFeatureSearchPreparation preparation = {};
  ASSERT_EQ(0, RequestFeatureSearchBuffer(&memory, 64, 48, kScreenFeatureMode, &preparation));
  EXPECT_EQ(1, preparation.bFeatureSearchOn);
  EXPECT_EQ(2u, preparation.uiFeatureSearchScore);
  EXPECT_EQ(0, preparation.uiModeHigh);
  EXPECT_GE(memory.GetMemoryUsage(), 56u * 40 * 2);
  preparation.pFeatureOfBlock[56 * 40 - 1] = 1;  // the last position is inside
  EXPECT_EQ(0, ReleaseFeatureSearchBuffer(&memory, &preparation.pFeatureOfBlock));
  EXPECT_EQ(nullptr, preparation.pFeatureOfBlock);
  EXPECT_EQ(0u, memory.GetMemoryUsage());
  EXPECT_EQ(4, ReleaseFeatureSearchBuffer(&memory, &preparation.pFeatureOfBlock));
}

// The score after a layer: the slices' gain per macroblock against 3, or
// 101 with intra block copy; the score stays within 0..5 (a higher one set
// elsewhere is kept).
TEST(ScreenBlockFeaturesTest, AdaptationFollowsTheGainPerMacroblock) {
  const struct {
    int32_t gain0, gain1;
    bool ibc;
    uint32_t score, expected;
  } cases[] = {{150, 150, false, 2, 3}, {149, 150, false, 2, 1}, {300, 0, false, 5, 5}, {0, 0, false, 0, 0},
               {0, 0, false, 7, 6},     {10099, 0, true, 2, 1},  {5000, 5100, true, 2, 3}, {300, 0, false, 7, 7}};
  for (const auto& c : cases) {
    SSlice slices[2] = {};
    slices[0].iFeatureSearchGain = c.gain0;
    slices[1].iFeatureSearchGain = c.gain1;
    SSlice* pointers[2] = {&slices[0], &slices[1]};
    SFeatureSearchPreparation preparation = {};
    preparation.uiFeatureSearchScore = c.score;
    SDqLayer layer = {};
    layer.iMbWidth = 10;
    layer.iMbHeight = 10;
    layer.ppSliceInLayer = pointers;
    layer.sSliceEncCtx.iSliceTotal = 2;
    layer.bEnableIBC = c.ibc;
    layer.pFeatureSearchPreparation = &preparation;
    EXPECT_EQ(0, WelsFeatureSearchAdaptation(&layer));
    EXPECT_EQ(c.expected, preparation.uiFeatureSearchScore) << c.gain0 << "+" << c.gain1 << " score " << c.score;
  }
}

// Thresholds by block size from the QP clipped to 0..51, and their reset.
TEST(ScreenBlockFeaturesTest, ThresholdsFollowTheClippedQp) {
  SScreenPicture p(32, 32);
  const struct {
    int qp;
    uint32_t base;
  } cases[] = {{-4, 10 * 30 + 4800}, {0, 10 * 30 + 4800}, {26, 208 * 30 + 4800}, {51, 3584 * 30 + 4800},
               {70, 3584 * 30 + 4800}};
  for (const auto& c : cases) {
    p.picture->iFrameAverageQp = c.qp;
    WelsSetFeatureThresholds(p.picture, p.Storage());
    const uint32_t expected[7] = {c.base >> 3, c.base >> 4, c.base >> 4, c.base >> 5,
                                  c.base >> 7, c.base >> 6, c.base >> 6};
    for (int s = 0; s < 7; ++s) EXPECT_EQ(expected[s], p.Storage()->uiFeatureThreshold[s]) << c.qp << " " << s;
  }
  WelsResetFeatureThresholds(p.Storage());
  for (uint32_t t : p.Storage()->uiFeatureThreshold) EXPECT_EQ(0xFFFFFFFFu, t);
  // The skipped preparation: calculated, search off, thresholds set.
  WelsPrepareFeatureStorageSkipped(p.picture, p.features.data(), p.Storage());
  EXPECT_EQ(1, p.Storage()->bFeatureCalculated);
  EXPECT_EQ(1, p.Storage()->bFeatureSearchOff);
  EXPECT_EQ((3584u * 30 + 4800) >> 5, p.Storage()->uiFeatureThreshold[BLOCK_8x8]);
}

using wels_test::GuardedPlane;
using wels_test::HostRuns;
using wels_test::KernelForm;
using wels_test::KernelRandom;
using wels_test::PlaneShape;

const KernelForm<PBlockFeatureOfFrameFunc> kFrameForms[2][3] = {
    {{"SumOf8x8BlockOfFrame_c", 0, SumOf8x8BlockOfFrame_c},
     {"SumOf8x8BlockOfFrame_sse2", CPU_FEATURE_SSE2, SumOf8x8BlockOfFrame_sse2},
     {"SumOf8x8BlockOfFrame_sse41", CPU_FEATURE_SSE41, SumOf8x8BlockOfFrame_sse41}},
    {{"SumOf16x16BlockOfFrame_c", 0, SumOf16x16BlockOfFrame_c},
     {"SumOf16x16BlockOfFrame_sse2", CPU_FEATURE_SSE2, SumOf16x16BlockOfFrame_sse2},
     {"SumOf16x16BlockOfFrame_sse41", CPU_FEATURE_SSE41, SumOf16x16BlockOfFrame_sse41}}};
const KernelForm<PSingleBlockFeatureFunc> kSingleForms[2][2] = {
    {{"SumOf8x8SingleBlock_c", 0, SumOf8x8SingleBlock_c},
     {"SumOf8x8SingleBlock_sse2", CPU_FEATURE_SSE2, SumOf8x8SingleBlock_sse2}},
    {{"SumOf16x16SingleBlock_c", 0, SumOf16x16SingleBlock_c},
     {"SumOf16x16SingleBlock_sse2", CPU_FEATURE_SSE2, SumOf16x16SingleBlock_sse2}}};

// Every form of the frame's and a single block's features gives the
// portable values on random pictures of any width, reading nothing past the
// picture's last sample (it abuts a guard page); all-255 blocks sum to
// 16320 and 65280.
TEST(ScreenBlockFeaturesTest, EveryFormEqualsThePortableOne) {
  KernelRandom random;
  for (int round = 0; round < 200; ++round) {
    const int size = round % 2 == 0 ? 8 : 16;
    PlaneShape shape;
    shape.width = size + random.Uniform(1, 70);
    shape.height = size + random.Uniform(1, 12);
    shape.alignment = 1;
    GuardedPlane plane(shape);
    if (round % 10 == 1) plane.Fill(255); else plane.FillRandom(random);
    const int width = shape.width - size, height = shape.height - size;
    std::vector<uint16_t> want(width * height), got(width * height);
    std::vector<uint32_t> want_times(65281), got_times(65281);
    const auto& forms = kFrameForms[size == 16 ? 1 : 0];
    forms[0].fn(plane.origin(), width, height, plane.stride(), want.data(), want_times.data());
    if (round % 10 == 1) ASSERT_EQ(size == 8 ? 16320 : 65280, want[0]);
    for (const auto& form : forms) {
      if (!HostRuns(form.name, form.flags)) continue;
      std::fill(got.begin(), got.end(), 0);
      std::fill(got_times.begin(), got_times.end(), 0);
      form.fn(plane.origin(), width, height, plane.stride(), got.data(), got_times.data());
      ASSERT_EQ(want, got) << form.name << " " << shape.width << "x" << shape.height;
      ASSERT_EQ(want_times, got_times) << form.name;
    }
    const int x = random.Uniform(0, width), y = random.Uniform(0, height);
    for (const auto& form : kSingleForms[size == 16 ? 1 : 0]) {
      if (HostRuns(form.name, form.flags)) ASSERT_EQ(want[0], form.fn(plane.origin(), plane.stride())) << form.name;
      if (HostRuns(form.name, form.flags)) {
        ASSERT_EQ(kSingleForms[size == 16 ? 1 : 0][0].fn(plane.At(x, y), plane.stride()),
                  form.fn(plane.At(x, y), plane.stride())) << form.name;
      }
    }
  }
}

// The hash and the location fill of each form give the portable runs: the
// same first location per value (as an offset) and the same locations.
TEST(ScreenBlockFeaturesTest, HashAndLocationFormsEqualThePortableOnes) {
  KernelRandom random;
  for (int round = 0; round < 20; ++round) {
    const int width = 8 + random.Uniform(1, 90), height = 8 + random.Uniform(1, 40);
    SScreenPicture want(width, height), got(width, height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        *want.At(x, y) = *got.At(x, y) = static_cast<uint8_t>(round % 3 == 0 ? random.Uniform(0, 1) * 255 : random.Uniform(0, 255));
    want.Storage()->pFeatureOfBlock = want.features.data();
    got.Storage()->pFeatureOfBlock = got.features.data();
    SScreenFeatureKernels portable = {}, forms = {};
    WelsInitScreenFeatureFuncs(&portable, true, 0);
    WelsInitScreenFeatureFuncs(&forms, true, wels_test::HostFeatureWord());
    ASSERT_TRUE(WelsCalculateFeatureOfFrame(&portable, want.picture, want.Storage()));
    ASSERT_TRUE(WelsCalculateFeatureOfFrame(&forms, got.picture, got.Storage()));
    const int positions = (width - 8) * (height - 8);
    ASSERT_EQ(0, memcmp(want.Storage()->pLocationPointer, got.Storage()->pLocationPointer, positions * 4));
    for (int v = 0; v < want.Storage()->iActualListSize; ++v) {
      ASSERT_EQ(want.Storage()->pLocationOfFeature[v] - want.Storage()->pLocationPointer,
                got.Storage()->pLocationOfFeature[v] - got.Storage()->pLocationPointer) << v;
      ASSERT_EQ(want.Storage()->pFeatureValuePointerList[v] - want.Storage()->pLocationPointer,
                got.Storage()->pFeatureValuePointerList[v] - got.Storage()->pLocationPointer) << v;
    }
  }
}

int g_sad_calls = 0;
int32_t CountingSad8x8(const uint8_t* a, int32_t sa, const uint8_t* b, int32_t sb) {
  ++g_sad_calls;
  int32_t sum = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) sum += a[y * sa + x] > b[y * sb + x] ? a[y * sa + x] - b[y * sb + x] : b[y * sb + x] - a[y * sa + x];
  return sum;
}

// A screen of seeded noise as the reference; the current picture is the
// same but for one 8x8 block, copied there from elsewhere.
class FeatureSearchTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 320, kHeight = 192, kBlockX = 160, kBlockY = 40;
  void SetUp() override {
    wels_test::InstallMacroblockKernels(&funcs_);
    WelsInitScreenFeatureFuncs(&funcs_.sScreenFeatureFuncs, true, WelsCpuFeatureDetect(nullptr));
    funcs_.pfVerticalLineSearch = WelsLineSearch_c;
    funcs_.pfHorizontalLineSearch = WelsLineSearch_c;
    costs_.resize(52 * (2 * kMvdSpan + 1));
    WelsMvdCostInit(costs_.data(), 2 * kMvdSpan + 1);
    uint32_t seed = 99;
    for (int y = -32; y < kHeight + 32; ++y)
      for (int x = -32; x < kWidth + 32; ++x) *ref_.At(x, y) = *cur_.At(x, y) = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
    ref_.picture->iFrameAverageQp = 26;
    slice_ = new SSlice();
    Restore();
  }
  void TearDown() override { delete slice_; }

  // The coded block back as in the reference, the range the whole picture.
  void Restore() {
    for (int y = 0; y < 8; ++y) memcpy(cur_.At(kBlockX, kBlockY + y), ref_.At(kBlockX, kBlockY + y), 8);
    slice_->sMvMin = SMVUnitXY{static_cast<int16_t>(-kBlockX - 16), static_cast<int16_t>(-kBlockY - 16)};
    slice_->sMvMax = SMVUnitXY{static_cast<int16_t>(kWidth - kBlockX), static_cast<int16_t>(kHeight - kBlockY)};
  }

  // Copies the reference's block at (kBlockX + dx, kBlockY + dy) to the
  // coded block, then prepares the reference's features.
  void CopyFrom(int dx, int dy) {
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) *cur_.At(kBlockX + x, kBlockY + y) = *ref_.At(kBlockX + dx + x, kBlockY + dy + y);
    WelsPrepareFeatureStorage(&funcs_.sScreenFeatureFuncs, ref_.picture, ref_.features.data(), ref_.Storage());
    ASSERT_EQ(1, ref_.Storage()->bFeatureCalculated);
  }

  // The block at the zero vector, as the start of a pattern.
  SMeBlock Block() {
    SMeBlock b = {};
    b.eBlockSize = BLOCK_8x8;
    b.iBlockX = kBlockX;
    b.iBlockY = kBlockY;
    b.pEncBlock = cur_.At(kBlockX, kBlockY);
    b.pColocatedRef = b.pRefBlock = ref_.At(kBlockX, kBlockY);
    b.pMvCostTable = costs_.data() + 26 * (2 * kMvdSpan + 1) + kMvdSpan;
    b.iMvCostSpan = kMvdSpan;
    b.pRefFeatures = ref_.Storage();
    b.iBestCost = static_cast<uint32_t>(funcs_.sDistortionFuncs.pfBlockSad[BLOCK_8x8](
        b.pEncBlock, Stride(), b.pColocatedRef, Stride()));
    return b;
  }
  int Stride() const { return ref_.picture->iLineSize[0]; }

  SEncoderFuncList funcs_;
  std::vector<uint16_t> costs_;
  SScreenPicture ref_{kWidth, kHeight}, cur_{kWidth, kHeight};
  SSlice* slice_ = nullptr;
};

// A window copied from (-100, +37) is found with SAD 0 by the feature
// patterns, where the diamond and the cross alone do not find it.
TEST_F(FeatureSearchTest, FindsABlockCopiedFromFarAway) {
  CopyFrom(-100, 37);
  for (uint8_t method : {ME_DIA_CROSS, ME_HEX_CROSS}) {
    SMeBlock b = Block();
    PSearchMethodFunc pattern = nullptr;
    ASSERT_TRUE(SetMeMethod(method, &pattern));
    pattern(&funcs_, &b, slice_, Stride(), Stride());
    EXPECT_FALSE(b.sBestMv.iMvX == -100 && b.sBestMv.iMvY == 37) << int(method);
  }
  for (uint8_t method : {ME_DIA_CROSS_FME, ME_HEX_CROSS_FME}) {
    SMeBlock b = Block();
    slice_->iFeatureSearchGain = 0;
    PSearchMethodFunc pattern = nullptr;
    ASSERT_TRUE(SetMeMethod(method, &pattern));
    pattern(&funcs_, &b, slice_, Stride(), Stride());
    EXPECT_EQ(-100, b.sBestMv.iMvX) << int(method);
    EXPECT_EQ(37, b.sBestMv.iMvY) << int(method);
    EXPECT_EQ(ref_.At(kBlockX - 100, kBlockY + 37), b.pRefBlock);
    EXPECT_EQ(MvCostWhole(b, -100, 37), b.iBestCost);  // SAD 0
    EXPECT_GT(slice_->iFeatureSearchGain, 0);           // the cost the feature stage removed
  }
  // Intra block copy active: the feature stage is skipped.
  slice_->bIbcActive = true;
  SMeBlock b = Block();
  WelsDiamondCrossFeatureSearch(&funcs_, &b, slice_, Stride(), Stride());
  EXPECT_FALSE(b.sBestMv.iMvX == -100 && b.sBestMv.iMvY == 37);
}

// Exact copies in the block's own row or column are never taken, nor
// positions outside the range; a search marked off or a feature without
// other positions changes nothing.
TEST_F(FeatureSearchTest, SkipsOwnRowColumnAndOutOfRange) {
  const struct {
    int dx, dy;
    bool range_excludes;
  } cases[] = {{-100, 0, false}, {0, 37, false}, {-100, 37, true}};
  for (const auto& c : cases) {
    Restore();
    CopyFrom(c.dx, c.dy);
    if (c.range_excludes) slice_->sMvMin.iMvX = -99;
    SMeBlock b = Block();
    const SMeBlock before = b;
    b.iEarlyStopCost = 0xFFFF;
    ASSERT_TRUE(WelsFeatureSearch(&funcs_, &b, slice_, ref_.Storage(), Stride(), Stride()));
    EXPECT_FALSE(b.sBestMv.iMvX == c.dx && b.sBestMv.iMvY == c.dy) << c.dx << "," << c.dy;
    EXPECT_LE(b.iBestCost, before.iBestCost);
  }

  Restore();
  CopyFrom(-100, 37);
  ref_.Storage()->bFeatureSearchOff = 1;
  SMeBlock b = Block();
  const uint32_t start = b.iBestCost;
  ASSERT_TRUE(WelsFeatureSearch(&funcs_, &b, slice_, ref_.Storage(), Stride(), Stride()));
  EXPECT_EQ(start, b.iBestCost);
  ref_.Storage()->bFeatureSearchOff = 0;

  // A flat block whose sum no reference position has: no SAD is taken.
  for (int y = 0; y < 8; ++y) memset(cur_.At(kBlockX, kBlockY + y), 255, 8);
  ASSERT_EQ(0u, ref_.Storage()->pTimesOfFeatureValue[64 * 255]);
  funcs_.sDistortionFuncs.pfBlockSad[BLOCK_8x8] = CountingSad8x8;
  b = Block();
  g_sad_calls = 0;
  ASSERT_TRUE(WelsFeatureSearch(&funcs_, &b, slice_, ref_.Storage(), Stride(), Stride()));
  EXPECT_EQ(0, g_sad_calls);
  EXPECT_EQ(ref_.At(kBlockX, kBlockY), b.pRefBlock);

  // No SAD routine or no runs: no search.
  funcs_.sDistortionFuncs.pfBlockSad[BLOCK_8x8] = nullptr;
  EXPECT_FALSE(WelsFeatureSearch(&funcs_, &b, slice_, ref_.Storage(), Stride(), Stride()));
}

}  // namespace
}  // namespace wels
