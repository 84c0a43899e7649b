#include "codec/processing/adaptive_quantization.h"

#include <math.h>

#include <vector>

#include "codec/processing/vp_test_pictures.h"
#include "gtest/gtest.h"

namespace WelsVP {
namespace {

using vp_test::VaaArrays;

struct Aq {
  explicit Aq(int32_t mb_width, int32_t mb_height)
      : arrays(mb_width * mb_height), textures(mb_width * mb_height), width(16 * mb_width), height(16 * mb_height) {
    // Flat macroblocks of value 100 unless a test says otherwise.
    for (int32_t m = 0; m < mb_width * mb_height; ++m) {
      arrays.sum[m] = 256 * 100;
      arrays.square_sum[m] = 256 * 100 * 100;
    }
  }
  // Runs the method; the average weight it reports.
  float Run() {
    CAdaptiveQuantization aq(0);
    AqSetup setup = {};
    setup.pCalcResult = &arrays.info;
    setup.pMotionTextureUnit = textures.data();
    EXPECT_EQ(aq.Set(0, &setup), kVpSuccess);
    VpPicture p = {};
    p.sRect = VpRect{0, 0, width, height};
    EXPECT_EQ(aq.Process(0, &p, nullptr), kVpSuccess);
    AqSetup out = {};
    out.fAverMotionTextureIndexToDeltaQp = -1;
    EXPECT_EQ(aq.Get(0, &out), kVpSuccess);
    EXPECT_EQ(out.pCalcResult, nullptr);  // Get writes the average only
    return out.fAverMotionTextureIndexToDeltaQp;
  }
  VaaArrays arrays;
  std::vector<MotionTextureUnit> textures;
  int32_t width, height;
};

TEST(AdaptiveQuantizationTest, FlatPictureWeighsOne) {
  Aq aq(4, 3);
  EXPECT_NEAR(aq.Run(), 0.5f, 1e-5);
  for (int m = 0; m < 12; ++m) {
    EXPECT_NEAR(aq.arrays.lambda[m], 1.0f, 1e-5);
    EXPECT_NEAR(aq.arrays.delta_qp[m], 0.5f, 1e-5);
    EXPECT_EQ(aq.textures[m].iTextureIndex, 0);
  }
}

// Three macroblocks, one of them apart: weights L / g with g the geometric
// mean, limited to [0.3, 3]. Lambdas a, a, x give macroblock 2 the weight
// (x / a)^(2/3); x, x, a give it (a / x)^(2/3).
TEST(AdaptiveQuantizationTest, WeightsAreLimited) {
  const double a = 58.5225;
  for (const auto& c : {std::pair<double, float>{5.2, 3.0f}, {0.1, 0.3f}}) {
    const bool alone_high = c.first > 1;
    const double x = a * pow(alone_high ? c.first : 1 / c.first, 1.5);
    // A variance v gives lambda 2 * (v >> 8) + 58.5225.
    const int32_t variance = static_cast<int32_t>((x - a) / 2 + 0.5) << 8;
    Aq aq(3, 1);
    for (int m : alone_high ? std::vector<int>{2} : std::vector<int>{0, 1})
      aq.arrays.square_sum[m] += variance;
    aq.Run();
    EXPECT_EQ(aq.textures[alone_high ? 2 : 0].iTextureIndex, variance);
    EXPECT_FLOAT_EQ(aq.arrays.lambda[2], c.second) << c.first;
  }
}

TEST(AdaptiveQuantizationTest, QpOffsetsAndTheirSmoothing) {
  const struct {
    int32_t intra, inter;
    float offset;
  } cases[] = {{1000, 200, -0.848f}, {1000, 1200, 0.0f}, {0, 50, 0.0f}};
  for (const auto& c : cases) {
    Aq aq(1, 1);
    aq.arrays.info.iIntraCostSwitch = 1;
    aq.arrays.info.iIntraBlockSize = 16;
    aq.arrays.info.fQuantStrength = 1.0f;
    aq.arrays.intra16x16[0] = c.intra;
    for (int b = 0; b < 4; ++b)
      aq.arrays.sad[b] = c.inter / 4;
    aq.Run();
    EXPECT_NEAR(aq.arrays.mbtree[0], c.offset, 1e-3) << c.intra << "/" << c.inter;
    EXPECT_NEAR(aq.arrays.info.fMbtreeQpAverage, c.offset, 1e-3);
  }
  // 5 x 3 macroblocks, 8x8 costs: pairs of columns 0..3 and rows 0..1 are
  // averaged, column 4 and row 2 keep their values; the average is taken
  // before.
  Aq aq(5, 3);
  aq.arrays.info.iIntraCostSwitch = 1;
  aq.arrays.info.iIntraBlockSize = 8;
  aq.arrays.info.fQuantStrength = 1.0f;
  std::vector<float> before(15);
  double total = 0;
  for (int m = 0; m < 15; ++m) {
    for (int b = 0; b < 4; ++b) {
      aq.arrays.intra8x8[4 * m + b] = 1000;
      aq.arrays.sad[4 * m + b] = 100 * (m % 7) + 10 * b;
    }
    float sum = 0;
    for (int b = 0; b < 4; ++b)
      sum += static_cast<float>(-log2((std::max(0, 1000 - aq.arrays.sad[4 * m + b]) + 1000.0) / 1000.0));
    before[m] = 0.25f * sum;
    total += before[m];
  }
  aq.Run();
  EXPECT_NEAR(aq.arrays.info.fMbtreeQpAverage, total / 15, 1e-4);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 4; ++j) {
      const int top = (i / 2) * 10 + (j / 2) * 2;
      const float mean = 0.25f * (before[top] + before[top + 1] + before[top + 5] + before[top + 6]);
      EXPECT_NEAR(aq.arrays.mbtree[i * 5 + j], mean, 1e-5) << i << "," << j;
    }
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(aq.arrays.mbtree[i * 5 + 4], before[i * 5 + 4], 1e-6) << i;
  for (int j = 0; j < 5; ++j)
    EXPECT_NEAR(aq.arrays.mbtree[10 + j], before[10 + j], 1e-6) << j;
}

// Below one macroblock the geometric mean would be exp(0 / 0).
TEST(AdaptiveQuantizationTest, NoMacroblockWritesNothing) {
  Aq aq(1, 1);
  aq.height = 15;
  EXPECT_EQ(aq.Run(), 0.0f);
  EXPECT_EQ(aq.arrays.lambda[0], -7.0f);
  CAdaptiveQuantization bare(0);
  VpPicture p = {};
  EXPECT_EQ(bare.Process(0, &p, nullptr), kVpInvalidParam);
  EXPECT_EQ(bare.Set(0, nullptr), kVpInvalidParam);
}

}  // namespace
}  // namespace WelsVP
