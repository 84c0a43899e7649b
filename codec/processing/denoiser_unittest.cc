/*
 * Tests the denoiser against plain models of its luma and chroma passes, then checks which samples
 * must stay as they were. The models repeat the order of the passes as well as the arithmetic,
 * since filtering in place makes the result depend on it. The remaining tests cover borders,
 * planes too small to filter, flat input, an isolated spike and a missing plane.
 */
#include "codec/processing/denoiser.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <vector>

#include "codec/common/cpu_features.h"
#include "codec/processing/vp_test_pictures.h"

namespace WelsVP {
namespace {

using vp_test::TestPicture;

// The luma pass as described: groups of eight by the range-weighted filter,
// each from the plane as it stands, then the row's tail by the 3x3 filter.
void ModelLuma(TestPicture& t, int32_t w, int32_t h) {
  auto at = [&](int32_t x, int32_t y) -> uint8_t& { return t.At(0, x, y); };
  for (int32_t y = 1; y < h - 1; ++y) {
    int32_t x = 1;
    // The same limit as the denoiser's width - 7 - border with a border of 1.
    for (; x < w - 8; x += 8) {
      uint8_t out[8];
      for (int i = 0; i < 8; ++i) {
        const int c = at(x + i, y);
        int sum = 0, weights = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            if (dx == 0 && dy == 0) continue;
            const int n = at(x + i + dx, y + dy);
            const int d = abs(n - c);
            const int weight = d < 32 ? ((32 - d) * (32 - d)) >> 5 : 0;
            sum += n * weight;
            weights += weight;
          }
        out[i] = static_cast<uint8_t>((sum + c * (256 - weights)) >> 8);
      }
      // Written back only once the group is complete, so its eight samples see each other
      // unfiltered while the next group sees the results.
      for (int i = 0; i < 8; ++i) at(x + i, y) = out[i];
    }
    for (; x < w - 1; ++x) {
      const int sum = at(x - 1, y - 1) + 2 * at(x, y - 1) + at(x + 1, y - 1) + 2 * at(x - 1, y) + 4 * at(x, y) +
                      2 * at(x + 1, y) + at(x - 1, y + 1) + 2 * at(x, y + 1) + at(x + 1, y + 1);
      // Stored at once, unlike in the groups, so the next tail sample reads this one already
      // smoothed.
      at(x, y) = static_cast<uint8_t>(sum >> 4);
    }
  }
}

void ModelChroma(TestPicture& t, int plane, int32_t w, int32_t h) {
  static const int kWeights[5][5] = {
      {1, 1, 2, 1, 1}, {1, 2, 4, 2, 1}, {2, 4, 20, 4, 2}, {1, 2, 4, 2, 1}, {1, 1, 2, 1, 1}};
  if (h < 5 || w <= 11) return;
  for (int32_t y = 2; y < h - 2; ++y) {
    // With w = 12 the bound is 10, which allows one group at column 2; columns past the last whole
    // group stay as they are.
    for (int32_t x = 2; x + 8 <= 2 + 8 * (((w - 12) >> 3) + 1); x += 8) {
      uint8_t out[8];
      for (int i = 0; i < 8; ++i) {
        int sum = 0;
        for (int dy = -2; dy <= 2; ++dy)
          for (int dx = -2; dx <= 2; ++dx) sum += kWeights[dy + 2][dx + 2] * t.At(plane, x + i + dx, y + dy);
        out[i] = static_cast<uint8_t>(sum >> 6);
      }
      for (int i = 0; i < 8; ++i) t.At(plane, x + i, y) = out[i];
    }
  }
}

TEST(DenoiserTest, EveryFormFollowsThePasses) {
  // The sizes vary what is left over. Width 33 leaves a luma tail of 7 samples, the longest there
  // is, and width 10 leaves none. 24x10 has chroma of 12x5, the smallest that is filtered, while
  // 20x6, 33x9 and 10x8 have chroma too small to change.
  const struct {
    int32_t w, h;
  } sizes[] = {{20, 6}, {24, 10}, {33, 9}, {64, 48}, {10, 8}};
  for (uint32_t cpu : {0u, wels::CPU_FEATURE_SSE2}) {
    CDenoiser denoiser(cpu);
    for (const auto& size : sizes) {
      TestPicture picture(size.w, size.h), model(size.w, size.h);
      // Both pictures get the same seed, so they start out equal and differ later only if the
      // passes do.
      picture.Randomise(static_cast<uint32_t>(size.w * 31 + size.h));
      model.Randomise(static_cast<uint32_t>(size.w * 31 + size.h));
      // Neighbours close enough for the luma weights to count.
      for (TestPicture* p : {&picture, &model})
        for (int32_t y = 0; y < size.h; ++y)
          for (int32_t x = 0; x < size.w; ++x) p->At(0, x, y) = static_cast<uint8_t>(100 + (p->At(0, x, y) & 63));
      ModelLuma(model, size.w, size.h);
      ModelChroma(model, 1, size.w / 2, size.h / 2);
      ModelChroma(model, 2, size.w / 2, size.h / 2);
      VpPicture p = picture.Vp();
      ASSERT_EQ(kVpSuccess, denoiser.Process(0, &p, nullptr));
      // Whole planes are compared, so a change to a border sample fails as well.
      for (int plane = 0; plane < 3; ++plane)
        EXPECT_EQ(model.Samples(plane), picture.Samples(plane)) << size.w << "x" << size.h << " cpu " << cpu;
    }
  }
}

TEST(DenoiserTest, EdgesGroupsAndUntouchedSamples) {
  CDenoiser denoiser(0);
  // Luma 20 wide: columns 0 and 19, rows 0 and 5 stay; chroma 12 wide: only
  // columns 2..9 of rows 2..3 move.
  TestPicture picture(24, 6);
  picture.Randomise(5);
  TestPicture before = picture;
  VpPicture p = picture.Vp();
  // The rectangle is narrower than the plane, so columns 20 to 23 exist in memory but must not be
  // written.
  p.sRect.iRectWidth = 20;
  p.sRect.iRectHeight = 6;
  TestPicture chroma(24, 12);
  chroma.Randomise(6);
  TestPicture chroma_before = chroma;
  // The 24x12 picture has chroma of 12x6, which leaves room for a single group in each of two
  // rows.
  VpPicture c = chroma.Vp();
  ASSERT_EQ(kVpSuccess, denoiser.Process(0, &p, nullptr));
  ASSERT_EQ(kVpSuccess, denoiser.Process(0, &c, nullptr));
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 24; ++x)
      if (y == 0 || y == 5 || x == 0 || x >= 19) {
        EXPECT_EQ(before.At(0, x, y), picture.At(0, x, y)) << x << "," << y;
      }
  int moved = 0;
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 12; ++x) {
      if (y < 2 || y > 3 || x < 2 || x > 9) {
        EXPECT_EQ(chroma_before.At(1, x, y), chroma.At(1, x, y)) << x << "," << y;
      } else {
        // Counts changes instead of demanding one everywhere, because smoothing can return a
        // sample's old value; more than half of the 16 must differ.
        moved += chroma_before.At(1, x, y) != chroma.At(1, x, y);
      }
    }
  EXPECT_GT(moved, 8);
  // Four chroma rows: nothing moves.
  TestPicture low(24, 8);
  // A luma height of 8 gives 4 chroma rows, one short of the minimum. Process still reports
  // success, as skipping a small plane is no error.
  low.Randomise(7);
  const std::vector<uint8_t> u = low.Samples(1);
  VpPicture l = low.Vp();
  ASSERT_EQ(kVpSuccess, denoiser.Process(0, &l, nullptr));
  EXPECT_EQ(u, low.Samples(1));
}

TEST(DenoiserTest, FlatPlanesSpikesAndMissingPlanes) {
  CDenoiser denoiser(wels::CPU_FEATURE_SSE2);
  TestPicture flat(64, 32, 90);
  const TestPicture before = flat;
  VpPicture p = flat.Vp();
  ASSERT_EQ(kVpSuccess, denoiser.Process(0, &p, nullptr));
  for (int plane = 0; plane < 3; ++plane) EXPECT_EQ(before.Samples(plane), flat.Samples(plane));
  // 32 from every neighbour: every weight 0 (inside a group of eight).
  flat.At(0, 4, 5) = 122;
  p = flat.Vp();
  // The spike of 122 stands 32 above the surrounding 90, the first distance with weight 0, so it
  // survives. Column 4 lies in the group of columns 1 to 8; the 3x3 filter of the tail would have
  // flattened it.
  ASSERT_EQ(kVpSuccess, denoiser.Process(0, &p, nullptr));
  EXPECT_EQ(122, flat.At(0, 4, 5));
  p.pPixel[1] = nullptr;
  // A sample of 100 among 90s would be filtered: each neighbour weighs 15, giving (90 * 120 + 100
  // * 136) >> 8 = 95. Finding 100 afterwards shows that the missing chroma plane was noticed
  // before the luma pass began.
  flat.At(0, 4, 5) = 100;
  EXPECT_EQ(kVpInvalidParam, denoiser.Process(0, &p, nullptr));
  EXPECT_EQ(100, flat.At(0, 4, 5));
}

}  // namespace
}  // namespace WelsVP
