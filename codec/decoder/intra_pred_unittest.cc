#include "codec/decoder/intra_pred.h"

#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "codec/decoder/decoder_context.h"
#include "codec/decoder/dequant.h"
#include "codec/common/h264_tables.h"
#include "codec/test_support/kernel_check.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

class IntraPredTest : public ::testing::Test {
 protected:
  IntraPredTest() : ctx_(static_cast<SDecoderContext*>(calloc(1, sizeof(SDecoderContext)))) {
    InitPredTables(ctx_.get(), 0);
  }
  struct Free {
    void operator()(SDecoderContext* p) const { free(p); }
  };
  std::unique_ptr<SDecoderContext, Free> ctx_;
};

constexpr int32_t kStride = 32;

TEST_F(IntraPredTest, AllGreyEntriesReadNoNeighbour) {
  // The block starts its own allocation: a neighbour read leaves it (ASan).
  std::vector<uint8_t> block(kStride * 16, 7);
  ctx_->pGetI4x4LumaPredFunc[11](block.data(), kStride);
  ctx_->pGetI8x8LumaPredFunc[11](block.data(), kStride, false, false);
  ctx_->pGetI16x16LumaPredFunc[6](block.data(), kStride);
  for (int r = 0; r < 16; ++r) {
    for (int c = 0; c < 16; ++c) EXPECT_EQ(128, block[r * kStride + c]);
  }
  std::vector<uint8_t> chroma(kStride * 8, 7);
  ctx_->pGetIChromaPredFunc[6](chroma.data(), kStride);
  for (int r = 0; r < 8; ++r) EXPECT_EQ(128, chroma[r * kStride + 7]);
}

TEST_F(IntraPredTest, DiagonalDownLeftWithoutTopRightRepeatsTheLastTopSample) {
  std::vector<uint8_t> buf(kStride * 6, 0);
  uint8_t* block = buf.data() + kStride + 4;
  const int t[4] = {10, 40, 90, 200};
  for (int i = 0; i < 4; ++i) block[i - kStride] = static_cast<uint8_t>(t[i]);
  for (int i = 4; i < 8; ++i) block[i - kStride] = 255;  // never read by index 12
  ctx_->pGetI4x4LumaPredFunc[12](block, kStride);
  const int first[4] = {(t[0] + 2 * t[1] + t[2] + 2) >> 2, (t[1] + 2 * t[2] + t[3] + 2) >> 2,
                        (t[2] + 3 * t[3] + 2) >> 2, t[3]};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(first[i], block[i]) << i;
    EXPECT_EQ(t[3], block[3 * kStride + i]) << i;
  }
}

TEST_F(IntraPredTest, EightByEightVerticalWithoutTopRightFiltersTheLastSample) {
  std::vector<uint8_t> buf(kStride * 10, 0);
  uint8_t* block = buf.data() + kStride + 8;
  for (int i = 0; i < 8; ++i) block[i - kStride] = static_cast<uint8_t>(20 * i + 3);
  for (int i = 8; i < 16; ++i) block[i - kStride] = 255;  // not available: not read
  ctx_->pGetI8x8LumaPredFunc[0](block, kStride, false, false);
  const int p6 = block[6 - kStride], p7 = block[7 - kStride];
  for (int r = 0; r < 8; ++r) EXPECT_EQ((p6 + 3 * p7 + 2) >> 2, block[r * kStride + 7]) << r;
  EXPECT_EQ((3 * 3 + 23 + 2) >> 2, block[0]);  // no top-left: (3 p0 + p1 + 2) >> 2
}

// The tables of the host word against those of word 0 (every entry
// portable): the same block from the same neighbours, nothing written
// outside it, at any stride, with extreme samples among the random ones.
// The margin is what the mode may read: one sample around the block, and the
// top-right run (a block's width past it) where the mode or the 8x8 flag
// takes it, so that the guard pages catch a read beyond the run.
TEST_F(IntraPredTest, HostTablesPredictAsThePortableOnes) {
  struct Free {
    void operator()(SDecoderContext* p) const { free(p); }
  };
  std::unique_ptr<SDecoderContext, Free> host(static_cast<SDecoderContext*>(calloc(1, sizeof(SDecoderContext))));
  InitPredTables(host.get(), wels_test::HostFeatureWord());
  wels_test::KernelRandom random;
  // `predict(form, plane)` runs the portable (0) or the host (1) form.
  auto check = [&random](const std::string& name, int size, int margin, const auto& predict) {
    for (int stride : {48, -48, 37, 1000}) {
      for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(name + " stride " + std::to_string(stride));
        wels_test::GuardedPlane reference({size, size, margin, stride, 32, static_cast<size_t>(round)});
        reference.FillRandom(random);
        wels_test::GuardedPlane candidate(reference.shape());
        candidate.CopyFrom(reference);
        predict(0, reference);
        predict(1, candidate);
        ASSERT_TRUE(wels_test::SameWrites(reference, candidate));
        ASSERT_TRUE(wels_test::LeftX87Clean(name.c_str()));
      }
    }
  };
  struct Table {
    const char* name;
    int size;
    int modes;
    const PGetIntraPredFunc* forms[2];
  };
  const Table tables[] = {{"4x4", 4, 14, {ctx_->pGetI4x4LumaPredFunc, host->pGetI4x4LumaPredFunc}},
                          {"16x16", 16, 7, {ctx_->pGetI16x16LumaPredFunc, host->pGetI16x16LumaPredFunc}},
                          {"chroma", 8, 7, {ctx_->pGetIChromaPredFunc, host->pGetIChromaPredFunc}}};
  for (const Table& t : tables) {
    for (int mode = 0; mode < t.modes; ++mode) {
      const bool top_right = t.size == 4 && (mode == 3 || mode == 7);
      check(std::string(t.name) + " mode " + std::to_string(mode), t.size, top_right ? t.size : 1,
            [&](int form, const wels_test::GuardedPlane& plane) {
              t.forms[form][mode](plane.origin(), plane.stride());
            });
    }
  }
  const PGetIntraPred8x8Func* forms8x8[2] = {ctx_->pGetI8x8LumaPredFunc, host->pGetI8x8LumaPredFunc};
  for (int mode = 0; mode < 14; ++mode) {
    for (int flags = 0; flags < 4; ++flags) {
      const bool top_left = flags & 1, top_right = flags & 2;
      check("8x8 mode " + std::to_string(mode) + " top-left " + std::to_string(top_left) + " top-right " +
                std::to_string(top_right),
            8, top_right || mode == 3 || mode == 7 ? 8 : 1, [&](int form, const wels_test::GuardedPlane& plane) {
              forms8x8[form][mode](plane.origin(), plane.stride(), top_left, top_right);
            });
    }
  }
}

// dcY of clause 8.5.10 for one inverse-Hadamard output f.
int64_t ClauseLumaDc(int64_t f, int32_t qp, int64_t level_scale) {
  if (qp >= 36) return f * level_scale * (1 << (qp / 6 - 6));
  return (f * level_scale + (1 << (5 - qp / 6))) >> (6 - qp / 6);
}

// Stored in 16 bits, as every dequantised value.
int16_t Stored(int64_t v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(v))); }

TEST_F(IntraPredTest, LumaDcScalingEqualsTheClauseAtEveryQp) {
  for (int32_t weight : {16, 23, 255}) {
    const bool lists = weight != 16;
    ctx_->bScalingMatrixInUse = lists;
    for (int32_t qp = 0; qp < 52; ++qp) {
      ctx_->sScaledDequant4x4[0][qp][0] = g_kuiDequantCoeff[qp][0] * weight;
      const int64_t level_scale = weight * g_kuiNormAdjust4x4[qp % 6][0];
      for (int32_t level : {1, -1, 7, -300, 32767, -32768}) {
        int16_t coef[256] = {};
        coef[0] = static_cast<int16_t>(level);  // one DC: every output is the level
        WelsLumaDcDequantHadamard(coef, qp, ctx_.get());
        for (int32_t k = 0; k < 16; ++k) {
          EXPECT_EQ(Stored(ClauseLumaDc(level, qp, level_scale)), coef[16 * k]) << qp << " " << level << " " << weight;
        }
      }
      // Sixteen equal DCs: the first output is 16 times the level, far past 32 bits once scaled.
      int16_t coef[256] = {};
      for (int32_t k = 0; k < 16; ++k) coef[16 * k] = -32768;
      WelsLumaDcDequantHadamard(coef, qp, ctx_.get());
      EXPECT_EQ(Stored(ClauseLumaDc(16 * -32768, qp, level_scale)), coef[0]) << qp << " " << weight;
      for (int32_t k = 1; k < 16; ++k) EXPECT_EQ(0, coef[16 * k]) << qp << " " << weight;
    }
  }
}

TEST_F(IntraPredTest, BypassAddTakesCoefficientsInReverseOrder) {
  std::vector<uint8_t> block(4 * kStride, 100);
  int16_t coef[16];
  for (int i = 0; i < 16; ++i) coef[i] = static_cast<int16_t>(16 * i - 100);
  WelsBypassAdd4x4_c(block.data(), kStride, coef);
  for (int i = 0; i < 16; ++i) {
    const int v = 100 + ((coef[15 - i] + 8) >> 4);
    EXPECT_EQ(v < 0 ? 0 : v > 255 ? 255 : v, block[(i / 4) * kStride + i % 4]) << i;
  }
}

TEST_F(IntraPredTest, EightByEightAddOfADcIsFlat) {
  std::vector<uint8_t> block(8 * kStride, 50);
  int16_t coef[64] = {};
  coef[0] = 64 * 10;  // DC: every sample + (640 + 32) >> 6
  WelsIdct8x8Add_c(block.data(), kStride, coef);
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) EXPECT_EQ(60, block[r * kStride + c]);
  }
}

// A DC alone of any 16-bit value: every sample rounds and clips the same
// residual; an AC coefficient at any position beside it keeps the block
// from being flat.
TEST_F(IntraPredTest, EightByEightAddOfADcAloneRoundsAndClipsAnyValue) {
  for (int dc : {-32768, -2049, -33, -32, -1, 31, 32, 95, 8191, 32767}) {
    for (int sample : {0, 100, 255}) {
      std::vector<uint8_t> block(8 * kStride, static_cast<uint8_t>(sample));
      int16_t coef[64] = {};
      coef[0] = static_cast<int16_t>(dc);
      WelsIdct8x8Add_c(block.data(), kStride, coef);
      const int v = sample + ((dc + 32) >> 6);
      for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) ASSERT_EQ(v < 0 ? 0 : v > 255 ? 255 : v, block[r * kStride + c]) << dc;
      }
    }
  }
  for (int k = 1; k < 64; ++k) {
    std::vector<uint8_t> block(8 * kStride, 100);
    int16_t coef[64] = {};
    coef[0] = 64 * 3;
    coef[k] = 1000;
    WelsIdct8x8Add_c(block.data(), kStride, coef);
    bool flat = true;
    for (int r = 0; r < 8; ++r) {
      for (int c = 0; c < 8; ++c) flat = flat && block[r * kStride + c] == 103;
    }
    EXPECT_FALSE(flat) << k;
  }
}

}  // namespace
}  // namespace wels
