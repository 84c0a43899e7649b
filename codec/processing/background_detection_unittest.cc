#include "codec/processing/background_detection.h"

#include <vector>

#include "codec/processing/vaa_calculation.h"
#include "codec/processing/vp_test_pictures.h"
#include "gtest/gtest.h"

namespace WelsVP {
namespace {

using vp_test::TestPicture;
using vp_test::VaaArrays;

// Statistics of a grid of units (macroblocks) set unit by unit, and the
// method run over pictures of that size.
class Grid {
 public:
  Grid(int32_t across, int32_t down)
      : across_(across),
        down_(down),
        stats_(across * down),
        map_(across * down, 9),
        cur_(16 * across, 16 * down),
        ref_(16 * across, 16 * down) {
    for (int32_t m = 0; m < across * down; ++m)
      Set(m, 0, {0, 0, 0, 0}, 0);
  }
  // Unit m: SAD split evenly over its blocks, their difference sums, one MAD.
  void Set(int32_t m, int32_t sad, std::vector<int32_t> sd, int32_t mad) {
    for (int b = 0; b < 4; ++b) {
      stats_.sad[4 * m + b] = sad / 4;
      stats_.sd[4 * m + b] = sd[b];
      stats_.mad[4 * m + b] = static_cast<uint8_t>(mad);
    }
  }
  void Foreground(int32_t m) { Set(m, 2000, {0, 0, 0, 0}, 64); }
  std::vector<int8_t>& Run() {
    CBackgroundDetection detection(0);
    BackgroundSetup setup = {map_.data(), &stats_.info};
    EXPECT_EQ(detection.Set(0, &setup), kVpSuccess);
    VpPicture a = cur_.Vp(), b = ref_.Vp();
    EXPECT_EQ(detection.Process(0, &a, &b), kVpSuccess);
    return map_;
  }
  TestPicture& cur() { return cur_; }

 private:
  int32_t across_, down_;
  VaaArrays stats_;
  std::vector<int8_t> map_;
  TestPicture cur_, ref_;
};

TEST(BackgroundDetectionTest, IdenticalPicturesAreBackground) {
  TestPicture a(64, 48), b(64, 48);
  a.Randomise(1);
  b.Randomise(1);
  VaaArrays stats(12);
  CVAACalculation vaa(0);
  VaaSetup vaa_setup = {0, 1, 0, &stats.info};
  vaa.Set(0, &vaa_setup);
  VpPicture pa = a.Vp(), pb = b.Vp();
  ASSERT_EQ(vaa.Process(0, &pa, &pb), kVpSuccess);
  std::vector<int8_t> map(12, 9);
  CBackgroundDetection detection(0);
  BackgroundSetup setup = {map.data(), &stats.info};
  ASSERT_EQ(detection.Set(0, &setup), kVpSuccess);
  ASSERT_EQ(detection.Process(0, &pa, &pb), kVpSuccess);
  for (int8_t v : map)
    EXPECT_EQ(v, 1);
  EXPECT_EQ(detection.Set(0, nullptr), kVpInvalidParam);
  CBackgroundDetection unset(0);
  EXPECT_EQ(unset.Process(0, &pa, &pb), kVpInvalidParam);
}

// A unit among background neighbours of SAD 0 keeps its first verdict.
TEST(BackgroundDetectionTest, FirstVerdicts) {
  const struct {
    const char* name;
    int32_t sad;
    std::vector<int32_t> sd;
    int32_t mad;
    int8_t background;
  } cases[] = {
      {"MAD 64", 100, {0, 0, 0, 0}, 64, 0},
      {"MAD 63", 100, {0, 0, 0, 0}, 63, 1},
      {"SAD 600, SD 250", 600, {63, 63, 62, 62}, 10, 1},
      {"SAD 600, SD 350", 600, {88, 88, 87, 87}, 10, 0},
      {"SAD 300, SD 200", 300, {50, 50, 50, 50}, 10, 1},
      {"SAD 300, SD 230", 300, {58, 58, 57, 57}, 10, 0},
      {"SAD 1024", 1024, {0, 0, 0, 0}, 10, 0},
      {"sub-SD spread 400", 1000, {200, -200, 0, 0}, 10, 0},
  };
  for (const auto& c : cases) {
    Grid grid(3, 3);
    grid.Set(4, c.sad, c.sd, c.mad);
    EXPECT_EQ(grid.Run()[4], c.background) << c.name;
  }
}

TEST(BackgroundDetectionTest, NeighboursDecide) {
  // SAD 200 amid foreground: no background neighbour, so foreground.
  Grid amid(3, 3);
  for (int m = 0; m < 9; ++m)
    amid.Foreground(m);
  amid.Set(4, 200, {0, 0, 0, 0}, 10);
  EXPECT_EQ(amid.Run()[4], 0);

  // Three background neighbours and a foreground one on the left: the V
  // difference along the left edge decides (its sum beyond 32).
  for (const auto& c : {std::pair<int, int8_t>{4, 1}, {5, 0}}) {
    Grid edge(3, 3);
    edge.Foreground(3);
    edge.Set(4, 200, {0, 0, 0, 0}, 10);
    for (int32_t y = 8; y < 16; ++y)
      edge.cur().At(2, 8, y) = static_cast<uint8_t>(128 + c.first);
    EXPECT_EQ(edge.Run()[4], c.second) << c.first;
  }

  // The upper-unit check: unit (1,1) stays background beside two
  // background neighbours that later turn foreground; once the unit below
  // it has, it loses its last background neighbour and its byte becomes 0.
  Grid upper(4, 4);
  for (int m = 0; m < 16; ++m)
    upper.Foreground(m);
  for (int m : {5, 6, 9})
    upper.Set(m, 200, {0, 0, 0, 0}, 10);
  const std::vector<int8_t>& map = upper.Run();
  EXPECT_EQ(map[6], 0);
  EXPECT_EQ(map[9], 0);
  EXPECT_EQ(map[5], 0);
}

TEST(BackgroundDetectionTest, MapRowsCoverPartialMacroblocks) {
  // 40x40: 2x2 units in rows of 3 bytes; the third of each row untouched.
  TestPicture a(40, 40), b(40, 40);
  VaaArrays stats(9);
  for (int k = 0; k < 36; ++k) {
    stats.sad[k] = 0;
    stats.sd[k] = 0;
    stats.mad[k] = 0;
  }
  std::vector<int8_t> map(9, 9);
  CBackgroundDetection detection(0);
  BackgroundSetup setup = {map.data(), &stats.info};
  detection.Set(0, &setup);
  VpPicture pa = a.Vp(), pb = b.Vp();
  ASSERT_EQ(detection.Process(0, &pa, &pb), kVpSuccess);
  EXPECT_EQ(map, (std::vector<int8_t>{1, 1, 9, 1, 1, 9, 9, 9, 9}));
}

// The unit array is sized by the unit count: 1025x1023 has more units than
// 1024x1024 in less area (the sanitizer builds catch an array too short).
TEST(BackgroundDetectionTest, UnitArrayGrowsWithTheUnitCount) {
  CBackgroundDetection detection(0);
  for (const auto& size : {std::pair<int32_t, int32_t>{1024, 1024}, {1025, 1023}}) {
    TestPicture a(size.first, size.second), b(size.first, size.second);
    const int32_t units = ((size.first + 15) >> 4) * ((size.second + 15) >> 4);
    VaaArrays stats(units);
    for (int k = 0; k < 4 * units; ++k)
      stats.sad[k] = stats.sd[k] = stats.mad[k] = 0;
    std::vector<int8_t> map(units, 9);
    BackgroundSetup setup = {map.data(), &stats.info};
    detection.Set(0, &setup);
    VpPicture pa = a.Vp(), pb = b.Vp();
    ASSERT_EQ(detection.Process(0, &pa, &pb), kVpSuccess);
    EXPECT_EQ(map[((size.second >> 4) - 1) * ((size.first + 15) >> 4) + (size.first >> 4) - 1], 1);
  }
}

}  // namespace
}  // namespace WelsVP
