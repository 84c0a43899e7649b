/*
 * Checks the four kernel forms against a plain pixel-by-pixel model, then the filter object built
 * on them through the pxf_bide calls. The table of forms holds what sets the kernels apart and the
 * model works from it, so a kernel whose reach or store order changes needs its row changed too.
 * Forms the processor lacks are skipped. The noise input is seeded, so a failing case repeats.
 */
#include "pxf/bide.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "pxf/pxf_api.h"
#include "pxf/pxf_cpu.h"
#include "pxf/pxf_test_support.h"

namespace pxf {
namespace {

using Bytes = std::vector<uint8_t>;

// Values run from centre - spread to centre + spread, cut to 0..255. The spread matters for luma:
// 128 with 40 gives 88 to 168, so neighbours fall on both sides of the 32-level cutoff.
Bytes Noise(size_t size, int centre, int spread, uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> value(std::max(centre - spread, 0), std::min(centre + spread, 255));
  Bytes bytes(size);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(value(random));
  return bytes;
}

// Where a kernel form reaches, and what feeds it.
struct BideForm {
  const char* name;
  BideKernel kernel;
  bool available;
  bool chroma;
  int radius;             // 1 luma, 2 chroma
  // At height 12 the portable luma form ends at row 10 and the AVX2 form at row 9.
  int row_margin;         // rows radius .. height - 1 - row_margin are filtered
  int block;              // pixels per block
  // For SSE4 chroma at width 19 this gives 8 * floor(16 / 8) + 1 = 17.
  int column_limit_bias;  // the last column is block * floor((width - bias) / block) + radius - 1
  bool left_filtered;     // columns before the block hold filtered values
};

const BideForm kForms[] = {
    {"luma c", bide_luma_c, true, false, 1, 1, 8, 2, true},
    {"luma avx2", bide_luma_avx2, pxf_cpu_has_avx2() != 0, false, 1, 2, 16, 1, false},
    {"chroma c", bide_chroma_c, true, true, 2, 2, 8, 4, true},
    {"chroma sse4", bide_chroma_sse4, pxf_cpu_has_sse41() != 0, true, 2, 3, 8, 3, true},
};

// The filter formula applied by the form's rules, pixel by pixel: rows above
// and, where the form says so, columns before the block come from the output.
Bytes Model(const BideForm& f, const Bytes& in, int width, int height, int stride) {
  Bytes out = in;
  const int r = f.radius;
  // In a row too narrow for a block the loop below never runs: width 9 with portable luma gives
  // last = 0, while the first block would need 8.
  const int last = f.block * ((width - f.column_limit_bias) / f.block) + r - 1;
  for (int y = r; y < height - f.row_margin; ++y) {
    for (int x = r; x + f.block - 1 <= last; x += f.block) {
      // Results are kept aside until the block is done, since pixels of one block must not see
      // each other's results. The largest block has 16.
      uint8_t results[16];
      for (int i = 0; i < f.block; ++i) {
        const int px = x + i;
        auto at = [&](int dy, int dx) -> int {
          const int yy = y + dy, xx = px + dx;
          // Rows below and the block itself are read unfiltered. In a portable luma block at x =
          // 9, pixel 9 sees the filtered column 8, while pixel 10 sees the input value of column
          // 9.
          const bool filtered = dy < 0 || (dy == 0 && xx < x && f.left_filtered);
          return (filtered ? out : in)[yy * stride + xx];
        };
        // The window must lie inside the row; otherwise the pixel keeps its value.
        if (px + r > width - 1) {
          // Only the vector forms get here, at their last column: AVX2 luma at width 17 has px =
          // 16, and 16 + 1 > 16.
          results[i] = in[y * stride + px];
          continue;
        }
        if (f.chroma) {
          int sum = 0;
          for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) sum += kBideChromaTaps[dy + 2][dx + 2] * at(dy, dx);
          // The taps total 64, so the shift by 6 keeps a flat area at its value and the result
          // within a byte.
          results[i] = static_cast<uint8_t>(sum >> 6);
        } else {
          const int c = at(0, 0);
          int weights = 0, sum = 0;
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
              // The centre takes what the neighbours leave of 256. Eight neighbours weigh at most
              // 8 * 32 = 256, so its share never falls below 0.
              if (dy == 0 && dx == 0) continue;
              const int w = BideLumaWeight(at(dy, dx), c);
              weights += w;
              sum += w * at(dy, dx);
            }
          results[i] = static_cast<uint8_t>((sum + (256 - weights) * c) >> 8);
        }
      }
      for (int i = 0; i < f.block; ++i) out[y * stride + x + i] = results[i];
    }
  }
  return out;
}

TEST(BideKernelTest, EveryFormFollowsTheFormulaAndItsReach) {
  for (const BideForm& f : kForms) {
    if (!f.available) continue;
    // The sizes lie on both sides of each form's lower limit: widths 9 and 10 for portable luma,
    // 16 and 17 for AVX2, 11 and 12 for portable chroma, 10 and 11 for SSE4.
    for (int width : {1, 9, 10, 11, 12, 16, 17, 18, 19, 20, 27, 32, 33, 35, 64, 65}) {
      for (int height : {1, 2, 3, 4, 5, 6, 7, 12}) {
        for (int padding : {0, 5, 16}) {
          // With padding the stride differs from the width, so a kernel that steps by the wrong
          // one fails.
          const int stride = width + padding;
          const Bytes in = Noise(static_cast<size_t>(stride) * height, 128, 40, width * 131 + height);
          const Bytes expected = Model(f, in, width, height, stride);
          // The noise holds no zeros, so starting from zeros shows that pixels outside the reach
          // were copied too.
          Bytes separate(in.size(), 0);
          f.kernel(in.data(), stride, separate.data(), stride, width, height);
          Bytes in_place = in;
          f.kernel(in_place.data(), stride, in_place.data(), stride, width, height);
          for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
              ASSERT_EQ(expected[y * stride + x], separate[y * stride + x]) << f.name << " " << width << "x" << height << " at " << x << "," << y;
              ASSERT_EQ(expected[y * stride + x], in_place[y * stride + x]) << f.name << " in place";
            }
        }
      }
    }
  }
}

// Width 9 has no room for a block, so the call is a plain copy. Width 10 holds exactly one,
// columns 1 to 8, and height 6 gives rows 1 to 4.
TEST(BideKernelTest, PortableLumaReachAtWidthsNineAndTen) {
  const Bytes narrow = Noise(9 * 6, 100, 20, 1);
  Bytes out(narrow.size());
  bide_luma_c(narrow.data(), 9, out.data(), 9, 9, 6);
  EXPECT_EQ(narrow, out);
  const Bytes wide = Noise(10 * 6, 100, 20, 2);
  Bytes filtered(wide.size());
  bide_luma_c(wide.data(), 10, filtered.data(), 10, 10, 6);
  int changed = 0;
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 10; ++x) {
      const bool reached = y >= 1 && y <= 4 && x >= 1 && x <= 8;
      if (!reached) {
        EXPECT_EQ(wide[y * 10 + x], filtered[y * 10 + x]) << x << "," << y;
      }
      // A filtered pixel may come out at its old value, so the test asks only that some pixel
      // changed.
      changed += wide[y * 10 + x] != filtered[y * 10 + x];
    }
  EXPECT_GT(changed, 0);
}

// The weight is (32 - distance) squared, over 32, rounded down. One level away gives 961 / 32 =
// 30, 16 levels on either side give 256 / 32 = 8, and from 32 levels on it is 0.
TEST(BideKernelTest, WeightsFollowTheDistance) {
  EXPECT_EQ(32, BideLumaWeight(100, 100));
  EXPECT_EQ(30, BideLumaWeight(101, 100));
  EXPECT_EQ(8, BideLumaWeight(116, 100));
  EXPECT_EQ(8, BideLumaWeight(84, 100));
  EXPECT_EQ(0, BideLumaWeight(132, 100));
  EXPECT_EQ(0, BideLumaWeight(140, 100));
  // All eight neighbours 16 above: (64 * 116 + 192 * 100) >> 8.
  Bytes plane(10 * 3, 116);
  // Each neighbour weighs 8, which leaves the centre 256 - 64 = 192. With three rows, only row 1
  // is filtered.
  plane[10 + 1] = 100;
  bide_luma_c(plane.data(), 10, plane.data(), 10, 10, 3);
  EXPECT_EQ(104, plane[10 + 1]);
}

// On a flat plane the neighbours take the full 256 and give back 77. The spike is 40 levels from
// its surroundings, beyond the cutoff, so neither side pulls on the other. Chroma is left out
// because its fixed taps would spread the spike.
TEST(BideKernelTest, FlatPlanesAndIsolatedSpikesStay) {
  for (const BideForm& f : kForms) {
    if (!f.available || f.chroma) continue;
    const int w = 40, h = 12;
    Bytes flat(w * h, 77);
    Bytes out(flat.size());
    f.kernel(flat.data(), w, out.data(), w, w, h);
    EXPECT_EQ(flat, out) << f.name;
    Bytes spike = Bytes(w * h, 100);
    spike[5 * w + 6] = 140;
    f.kernel(spike.data(), w, out.data(), w, w, h);
    EXPECT_EQ(spike, out) << f.name;
  }
}

// The vector forms stop where the window would leave the row: bytes after it
// (here the row's padding) never change the picture.
TEST(BideKernelTest, VectorFormsReadNothingPastTheRow) {
  // At these widths the last block's window would reach exactly one byte past the row: from column
  // 16 with radius 1 at width 17, from column 9 with radius 2 at width 11.
  struct Case {
    BideKernel kernel;
    bool available;
    int width;
  };
  const Case cases[] = {{bide_luma_avx2, pxf_cpu_has_avx2() != 0, 17},
                        {bide_luma_avx2, pxf_cpu_has_avx2() != 0, 33},
                        {bide_chroma_sse4, pxf_cpu_has_sse41() != 0, 11},
                        {bide_chroma_sse4, pxf_cpu_has_sse41() != 0, 19}};
  for (const Case& c : cases) {
    if (!c.available) continue;
    const int h = 9, stride = c.width + 16;
    Bytes in = Noise(static_cast<size_t>(stride) * h, 128, 30, c.width);
    Bytes first;
    for (int fill : {0, 255, 128}) {
      // Only the padding changes between rounds, so a difference in the picture can only come from
      // bytes read past the row.
      for (int y = 0; y < h; ++y)
        for (int x = c.width; x < stride; ++x) in[y * stride + x] = static_cast<uint8_t>(fill);
      Bytes out(in.size(), 0);
      c.kernel(in.data(), stride, out.data(), stride, c.width, h);
      Bytes rows;
      for (int y = 0; y < h; ++y) rows.insert(rows.end(), out.begin() + y * stride, out.begin() + y * stride + c.width);
      if (first.empty()) first = rows;
      EXPECT_EQ(first, rows) << "width " << c.width << " padding " << fill;
    }
  }
}

// Height 5 leaves the portable form row 2 alone, while the SSE4 form needs six rows and only
// copies.
TEST(BideKernelTest, ChromaOfHeightFiveReachesOnlyThePortableForm) {
  const int w = 20, h = 5;
  const Bytes in = Noise(w * h, 128, 60, 5);
  Bytes out(in.size());
  bide_chroma_c(in.data(), w, out.data(), w, w, h);
  EXPECT_NE(Bytes(in.begin() + 2 * w, in.begin() + 3 * w), Bytes(out.begin() + 2 * w, out.begin() + 3 * w));
  if (pxf_cpu_has_sse41()) {
    // The buffer still holds the portable result, so equality also needs the copy to replace row
    // 2.
    bide_chroma_sse4(in.data(), w, out.data(), w, w, h);
    EXPECT_EQ(in, out);
  }
}

// Each test gets a fresh 32 x 16 I420 picture: 512 luma bytes, then two chroma planes of 128.
// Expected planes must come from the same form the filter runs, because the forms differ in reach
// and would not match each other.
class BideFilterTest : public testing::Test {
 protected:
  // The kernels the filter chooses on this processor.
  const BideKernel luma_ = pxf_cpu_has_avx2() ? bide_luma_avx2 : bide_luma_c;
  const BideKernel chroma_ = pxf_cpu_has_sse41() ? bide_chroma_sse4 : bide_chroma_c;
  static constexpr int kW = 32;
  static constexpr int kH = 16;
  static constexpr int kLuma = kW * kH;
  static constexpr int kQuarter = kLuma / 4;
  Bytes picture_ = Noise(kLuma * 3 / 2, 128, 50, 7);
};

TEST_F(BideFilterTest, MaskSixFiltersBothChromaPlanesAndLeavesLuma) {
  Bide* bide = pxf_bide_create(1, 1);
  EXPECT_EQ(kPxfOk, pxf_bide_config(bide, 6, 1));
  // The fill value 3 lies outside the picture's range of 78 to 178, so a luma byte copied from it
  // would show.
  Bytes dst(picture_.size(), 3);
  EXPECT_EQ(kPxfOk, pxf_bide_process(bide, picture_.data(), kPxfFormatI420, dst.data(), kPxfFormatI420, kW, kH));
  EXPECT_EQ(Bytes(kLuma, 3), Bytes(dst.begin(), dst.begin() + kLuma));  // not even copied
  for (int plane = 0; plane < 2; ++plane) {
    const int at = kLuma + plane * kQuarter;
    Bytes expected(kQuarter);
    chroma_(picture_.data() + at, kW / 2, expected.data(), kW / 2, kW / 2, kH / 2);
    EXPECT_EQ(expected, Bytes(dst.begin() + at, dst.begin() + at + kQuarter)) << plane;
    // Without this check, a kernel that only copied would pass.
    EXPECT_NE(Bytes(picture_.begin() + at, picture_.begin() + at + kQuarter), expected);
  }
  pxf_bide_free(bide);
}

// The mask asks for all three planes, but with a semi-planar destination chroma is converted and
// not filtered, hence the expectation built with pxf_copy_chroma.
TEST_F(BideFilterTest, IntoNv12FiltersLumaAndConvertsChroma) {
  Bide* bide = pxf_bide_create(7, 1);
  Bytes dst(picture_.size(), 0);
  EXPECT_EQ(kPxfOk, pxf_bide_process(bide, picture_.data(), kPxfFormatI420, dst.data(), kPxfFormatNv12, kW, kH));
  Bytes luma(kLuma);
  luma_(picture_.data(), kW, luma.data(), kW, kW, kH);
  EXPECT_EQ(luma, Bytes(dst.begin(), dst.begin() + kLuma));
  EXPECT_NE(Bytes(picture_.begin(), picture_.begin() + kLuma), Bytes(dst.begin(), dst.begin() + kLuma));
  Bytes chroma(kLuma / 2);
  pxf_copy_chroma(picture_.data() + kLuma, kW, kH, kPxfFormatI420, chroma.data(), kPxfFormatNv12);
  EXPECT_EQ(chroma, Bytes(dst.begin() + kLuma, dst.end()));
  pxf_bide_free(bide);
}

// Luma is still filtered in place here, so only the bytes after it are compared.
TEST_F(BideFilterTest, SameBufferWithSemiPlanarFormatsLeavesChroma) {
  Bide* bide = pxf_bide_create(7, 1);
  Bytes same = picture_;
  EXPECT_EQ(kPxfOk, pxf_bide_process(bide, same.data(), kPxfFormatNv12, same.data(), kPxfFormatNv21, kW, kH));
  EXPECT_EQ(Bytes(picture_.begin() + kLuma, picture_.end()), Bytes(same.begin() + kLuma, same.end()));
  pxf_bide_free(bide);
}

// The comparison with 8 is signed: 8 leaves the mask at 5, while -1 replaces it. The recorder must
// exist before the filter, or the constructor's lines would be missed.
TEST_F(BideFilterTest, ConfigKeepsLargeMasksAndLogsItsSteps) {
  PxfLogRecorder recorder;
  Bide* bide = pxf_bide_create(5, 4);
  EXPECT_EQ(kPxfOk, pxf_bide_config(bide, 8, 2));
  EXPECT_EQ(5, bide->planes());
  EXPECT_EQ(kPxfOk, pxf_bide_config(bide, -1, 2));
  EXPECT_EQ(-1, bide->planes());
  std::vector<std::string> expected = {"[PXF-Bide:15]init bide, bide_planes = 5, bide_threads = 1"};
  // This asks the compiler's builtin and not the pxf helpers, so the expected lines check those
  // helpers as well. The order follows the constructor, SSE4 first.
  if (__builtin_cpu_supports("sse4.1")) expected.push_back("[PXF-Bide:23]bide: CPU can support SSE4");
  if (__builtin_cpu_supports("avx2")) expected.push_back("[PXF-Bide:30]bide: CPU can support AVX2");
  expected.push_back("[PXF-config:57]config bide, bide_planes = 5, bide_threads = 1");
  expected.push_back("[PXF-config:57]config bide, bide_planes = -1, bide_threads = 1");
  std::vector<std::string> texts;
  for (const auto& line : recorder.lines()) texts.push_back(line.text);
  EXPECT_EQ(expected, texts);
  pxf_bide_free(bide);
}

}  // namespace
}  // namespace pxf
