/*
 * Checks the reconstruction and dequantisation kernels in two ways: portable forms against values
 * worked out by hand or by formula, and SIMD forms against the portable ones on random input.
 * Forms with the same job are listed in tables with a name and the CPU flags they need, and a loop
 * skips those for which HostRuns returns false. Comparisons start both sides from equal planes or
 * coefficients, so a difference afterwards comes from the kernels. Random inputs are bounded where
 * the forms are allowed to differ on larger values. The last test checks which function the init
 * routines leave in each slot for a given set of flags.
 */
#include "codec/common/reconstruction.h"

#include <string.h>

#include <string>
#include <vector>

#include "codec/common/cpu_features.h"
#include "codec/common/h264_tables.h"
#include "codec/test_support/kernel_check.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

using wels_test::GuardedPlane;
using wels_test::KernelRandom;

// Coefficients whose inverse-transform intermediates fit 16 bits: two
// passes grow a value at most 3.5 times each.
constexpr int32_t kInRangeBound = 2600;

// The decoder's in-place 4x4 inverse transform and the encoder's
// reconstruction with the prediction in its own buffer, as one signature.
struct Rec4x4Form {
  const char* name;
  // Zero for the portable forms, which need no CPU feature.
  uint32_t flags;
  void (*run)(uint8_t* rec, int32_t stride, const uint8_t* pred, int32_t pred_stride, const int16_t* dct);
  // When true, run ignores pred and pred_stride, and the caller must have put the prediction into
  // rec beforehand.
  bool in_place;
};

// Adapts a three-argument add kernel to the five-argument signature. The kernel is a template
// argument, so each instance is a plain function whose address fits the run pointer.
template <PIdctAddFunc kAdd>
void InPlace(uint8_t* rec, int32_t stride, const uint8_t*, int32_t, const int16_t* dct) {
  kAdd(rec, stride, dct);
}

const Rec4x4Form kRec4x4Forms[] = {
    {"WelsIDctT4Rec_c", 0, WelsIDctT4Rec_c, false},
    {"WelsIDctT4Rec_mmx", CPU_FEATURE_MMXEX, WelsIDctT4Rec_mmx, false},
    {"WelsIDctT4Rec_sse2", CPU_FEATURE_SSE2, WelsIDctT4Rec_sse2, false},
    {"WelsIDctT4Rec_avx2", CPU_FEATURE_AVX2, WelsIDctT4Rec_avx2, false},
    {"WelsIdct4x4Add_c", 0, InPlace<WelsIdct4x4Add_c>, true},
    {"WelsIdct4x4Add_mmx", CPU_FEATURE_MMXEX, InPlace<WelsIdct4x4Add_mmx>, true},
    {"WelsIdct4x4Add_sse2", CPU_FEATURE_SSE2, InPlace<WelsIdct4x4Add_sse2>, true},
    {"WelsIdct4x4Add_avx2", CPU_FEATURE_AVX2, InPlace<WelsIdct4x4Add_avx2>, true},
};

// Runs a form on a 4x4 block whose prediction is `pred` everywhere.
std::vector<int> Reconstruct(const Rec4x4Form& form, const int16_t* coefficients, uint8_t pred) {
  // The two buffers have different row lengths, 9 and 7, both wider than the block, so each stride
  // has to be applied to its own buffer.
  uint8_t prediction[4 * 9], out[4 * 7];
  memset(prediction, pred, sizeof prediction);
  // Filling the output with the prediction as well serves the in-place forms, which read it from
  // there.
  memset(out, pred, sizeof out);
  // The copy supplies the 16-byte alignment that the SIMD forms may require; callers can then pass
  // an ordinary array.
  alignas(16) int16_t dct[16];
  memcpy(dct, coefficients, sizeof dct);
  form.run(out, 7, form.in_place ? out : prediction, form.in_place ? 7 : 9, dct);
  std::vector<int> samples;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      samples.push_back(out[7 * y + x]);
  return samples;
}

// Covers rounding on both sides of zero and clipping at both ends. The shift rounds down: a DC of
// 31 gives 63 >> 6 = 0, while -33 gives -1 >> 6 = -1 and turns 100 into 99. A DC of 640 adds 10 to
// 250 and clips to 255.
TEST(ReconstructionTest, DcOnlyBlocksRoundAndClip) {
  struct Case {
    int16_t dc;
    uint8_t pred;
    int expected;
  };
  // (dc + 32) >> 6 after two passes that pass the DC through; the extremes
  // are values the standard allows, whose rounding sum leaves 16 bits.
  const Case cases[] = {{64, 100, 101}, {31, 100, 100}, {-33, 100, 99}, {0, 37, 37},
                        {640, 250, 255}, {-640, 5, 0}, {64, 255, 255}, {-64, 0, 0},
                        {32767, 0, 255}, {-32768, 255, 0}};
  for (const Rec4x4Form& form : kRec4x4Forms) {
    if (!wels_test::HostRuns(form.name, form.flags))
      continue;
    for (const Case& c : cases) {
      // Only element 0 is named, so the other 15 coefficients are zero and the whole block must
      // take one value.
      int16_t dct[16] = {c.dc};
      EXPECT_EQ(Reconstruct(form, dct, c.pred), std::vector<int>(16, c.expected)) << form.name << " dc " << c.dc;
    }
  }
}

TEST(ReconstructionTest, EveryFourByFourFormEqualsThePortableOne) {
  KernelRandom random;
  for (int round = 0; round < 300; ++round) {
    alignas(16) int16_t dct[16];
    random.FillCoefficients(dct, 16, kInRangeBound, 40);
    // The sign is drawn too, so rows are also laid out at falling addresses. The prediction stride
    // is 3 longer than this value and the destination stride 8 longer, so the two are never equal
    // and a form that swapped them would read or write the wrong rows.
    const int stride = random.Uniform(4, 24) * (random.Uniform(0, 1) ? 1 : -1);
    GuardedPlane pred({4, 4, 0, stride + (stride > 0 ? 3 : -3), 1, 0});
    pred.FillRandom(random);
    GuardedPlane want({4, 4, 4, stride > 0 ? stride + 8 : stride - 8});
    want.FillRandom(random);
    WelsIDctT4Rec_c(want.origin(), want.stride(), pred.origin(), pred.stride(), dct);
    for (const Rec4x4Form& form : kRec4x4Forms) {
      if (!wels_test::HostRuns(form.name, form.flags))
        continue;
      // The plane is copied from the finished portable result, so everything around the block
      // already matches and a stray store there shows up as a difference.
      GuardedPlane got({4, 4, 4, want.stride()});
      if (form.in_place) {
        // The destination holds the prediction on entry.
        got.CopyFrom(want);
        // The copy brought in the finished block, so the prediction has to be put back; otherwise
        // the residual would be added a second time.
        for (int y = 0; y < 4; ++y)
          memcpy(got.At(0, y), pred.At(0, y), 4);
      } else {
        // The block itself starts with other samples than the result.
        got.CopyFrom(want);
        // Without this the block would already hold the right answer, and a form that stored
        // nothing would pass.
        for (int y = 0; y < 4; ++y)
          memset(got.At(0, y), 0xa5, 4);
      }
      form.run(got.origin(), got.stride(), pred.origin(), pred.stride(), dct);
      ASSERT_TRUE(wels_test::LeftX87Clean(form.name));
      ASSERT_TRUE(wels_test::SameWrites(want, got)) << form.name << " round " << round;
    }
  }
}

using FourAdd = wels_test::KernelForm<PIdctFourAddFunc>;
// The first three pick blocks through ForEachCodedBlock, while the AVX2 form takes the counts and
// does not read them. The tests below have to allow for that difference.
const FourAdd kFourAddForms[] = {{"WelsIdctFour4x4_c", 0, WelsIdctFour4x4_c},
                                 {"WelsIdctFour4x4_mmx", CPU_FEATURE_MMXEX, WelsIdctFour4x4_mmx},
                                 {"WelsIdctFour4x4_sse2", CPU_FEATURE_SSE2, WelsIdctFour4x4_sse2},
                                 {"WelsIdctFour4x4_avx2", CPU_FEATURE_AVX2, WelsIdctFour4x4_avx2}};

// Feeds the forms counts that contradict the coefficients, to pin down exactly which blocks each
// one transforms.
TEST(ReconstructionTest, FourBlockFormsSkipOnlyBlocksWithoutCountAndDc) {
  for (const FourAdd& form : kFourAddForms) {
    if (!wels_test::HostRuns(form.name, form.flags))
      continue;
    // Block 0: count 0 but a DC (transformed); block 1: counted; block 2:
    // count 0 with an AC only, which the selecting forms leave alone and
    // the AVX2 form, transforming every block, adds; block 3: nothing.
    alignas(16) int16_t coef[64] = {};
    coef[0] = 64;
    coef[16] = 128;
    // Element 5 is row 1, column 1. The row pass turns 640 into 640, 320, -320, -640 and the
    // column pass scales each in the same pattern, so the smallest residual is 160 in magnitude.
    // That still rounds to 3 or -2, so every sample of the block changes if it is transformed.
    coef[32 + 5] = 640;
    // The counts are a raster four blocks wide, so block 1 is at offset 1 but blocks 2 and 3 are
    // at offsets 4 and 5.
    const uint8_t counts[8] = {0, 1, 0, 0, 0, 0, 0, 0};
    uint8_t picture[8 * 8];
    memset(picture, 50, sizeof picture);
    form.fn(picture, 8, coef, counts);
    const bool every_block = form.fn == WelsIdctFour4x4_avx2;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        // Maps a sample to its block in coefficient order: x 5, y 2 gives 0 * 2 + 1, the top-right
        // block.
        const int block = (y / 4) * 2 + x / 4;
        if (block == 2 && every_block) {
          ASSERT_NE(picture[8 * y + x], 50) << form.name;
          continue;
        }
        // The DC of 64 adds 1 and the DC of 128 adds (128 + 32) >> 6 = 2; the empty block adds
        // nothing.
        const int want = block == 0 ? 51 : (block == 1 ? 52 : 50);
        ASSERT_EQ(picture[8 * y + x], want) << form.name << " (" << x << ", " << y << ")";
      }
  }
}

// With counts derived from the coefficients, a block with count 0 is all zeros and its residual
// rounds to (0 + 32) >> 6 = 0. Skipping it and transforming it then give the same picture, so the
// AVX2 form can be held to the portable result.
TEST(ReconstructionTest, FourBlockFormsAgreeOnConsistentCounts) {
  KernelRandom random;
  for (int round = 0; round < 200; ++round) {
    alignas(16) int16_t coef[64];
    random.FillCoefficients(coef, 64, kInRangeBound, random.Uniform(0, 1) ? 60 : 100);
    uint8_t counts[8];
    wels_test::CountNonZeroOf8x8(coef, counts);
    const int stride = random.Uniform(0, 1) ? 12 : -12;
    GuardedPlane want({8, 8, 2, stride});
    want.FillRandom(random);
    // Despite its name this plane keeps the untouched starting picture. The kernels add in place,
    // so each form needs a fresh copy; reusing one plane would pile up residuals.
    GuardedPlane got({8, 8, 2, stride});
    got.CopyFrom(want);
    WelsIdctFour4x4_c(want.origin(), want.stride(), coef, counts);
    for (const FourAdd& form : kFourAddForms) {
      if (!wels_test::HostRuns(form.name, form.flags))
        continue;
      GuardedPlane copy({8, 8, 2, stride});
      copy.CopyFrom(got);
      form.fn(copy.origin(), copy.stride(), coef, counts);
      ASSERT_TRUE(wels_test::LeftX87Clean(form.name));
      ASSERT_TRUE(wels_test::SameWrites(want, copy)) << form.name;
    }
  }
}

// Blocks with a DC alone (any 16-bit value: both passes pass it through
// unchanged) beside empty and fully coded ones, in both four-block
// signatures: the forms that add such a pair of blocks by its DCs alone must
// write what the transform writes.
TEST(ReconstructionTest, FourBlockFormsAgreeOnBlocksWithADcAlone) {
  using Rec = wels_test::KernelForm<PIDctRecFunc>;
  const Rec rec_forms[] = {{"WelsIDctFourT4Rec_sse2", CPU_FEATURE_SSE2, WelsIDctFourT4Rec_sse2},
                           {"WelsIDctFourT4Rec_avx2", CPU_FEATURE_AVX2, WelsIDctFourT4Rec_avx2}};
  KernelRandom random;
  for (int round = 0; round < 300; ++round) {
    alignas(16) int16_t coef[64] = {};
    for (int b = 0; b < 4; ++b) {
      // The AVX2 shortcut works on blocks 0 and 1 or 2 and 3 together and needs both to be free of
      // AC coefficients. One coded block sends its neighbour through the full transform too, so
      // drawing each block separately reaches both paths.
      const int kind = random.Uniform(0, 3);  // none, DC alone (twice as often), coded
      if (kind == 1 || kind == 2) coef[16 * b] = static_cast<int16_t>(random.Uniform(-32768, 32767));
      if (kind == 3) random.FillCoefficients(coef + 16 * b, 16, kInRangeBound, 50);
    }
    uint8_t counts[8];
    wels_test::CountNonZeroOf8x8(coef, counts);
    GuardedPlane want({8, 8, 2, 12});
    want.FillRandom(random);
    // Taken before the portable call, because that call changes want in place.
    GuardedPlane start({8, 8, 2, 12});
    start.CopyFrom(want);
    WelsIdctFour4x4_c(want.origin(), want.stride(), coef, counts);
    for (const FourAdd& form : kFourAddForms) {
      if (!wels_test::HostRuns(form.name, form.flags))
        continue;
      GuardedPlane got({8, 8, 2, 12});
      got.CopyFrom(start);
      form.fn(got.origin(), got.stride(), coef, counts);
      ASSERT_TRUE(wels_test::SameWrites(want, got)) << form.name << " round " << round;
    }
    GuardedPlane pred({8, 8, 0, -13, 1, 0});
    pred.FillRandom(random);
    GuardedPlane rec_want({8, 8, 4, 21});
    // The destination starts with noise unrelated to the prediction, so a form that added to the
    // destination instead of replacing it would be caught.
    rec_want.FillRandom(random);
    GuardedPlane rec_start({8, 8, 4, 21});
    rec_start.CopyFrom(rec_want);
    WelsIDctFourT4Rec_c(rec_want.origin(), rec_want.stride(), pred.origin(), pred.stride(), coef);
    for (const Rec& form : rec_forms) {
      if (!wels_test::HostRuns(form.name, form.flags))
        continue;
      GuardedPlane got({8, 8, 4, 21});
      got.CopyFrom(rec_start);
      form.fn(got.origin(), got.stride(), pred.origin(), pred.stride(), coef);
      ASSERT_TRUE(wels_test::SameWrites(rec_want, got)) << form.name << " round " << round;
    }
  }
}

// Compares the encoder kernels that read the prediction from a separate buffer, then checks the
// portable DC-only form by hand, since agreement between forms alone would not show that both are
// right.
TEST(ReconstructionTest, EncoderReconstructionFormsEqualThePortableOnes) {
  using Rec = wels_test::KernelForm<PIDctRecFunc>;
  struct Family {
    Rec portable, simd;
    int size;  // 8 (four 4x4 blocks) or 16 (DC-only macroblock)
    // Number of values filled in and read by the kernel: four blocks of 16, or one DC for each of
    // the 16 blocks of a macroblock.
    int coefficients;
  };
  const Family families[] = {
      {{"WelsIDctFourT4Rec_c", 0, WelsIDctFourT4Rec_c},
       {"WelsIDctFourT4Rec_sse2", CPU_FEATURE_SSE2, WelsIDctFourT4Rec_sse2}, 8, 64},
      {{"WelsIDctFourT4Rec_c", 0, WelsIDctFourT4Rec_c},
       {"WelsIDctFourT4Rec_avx2", CPU_FEATURE_AVX2, WelsIDctFourT4Rec_avx2}, 8, 64},
      {{"WelsIDctRecI16x16Dc_c", 0, WelsIDctRecI16x16Dc_c},
       {"WelsIDctRecI16x16Dc_sse2", CPU_FEATURE_SSE2, WelsIDctRecI16x16Dc_sse2}, 16, 16},
  };
  KernelRandom random;
  for (const Family& f : families) {
    if (!wels_test::HostRuns(f.simd.name, f.simd.flags))
      continue;
    for (int round = 0; round < 100; ++round) {
      alignas(16) int16_t dct[64];
      random.FillCoefficients(dct, f.coefficients, kInRangeBound, 40);
      // The prediction runs bottom-up while the destination runs top-down, and their stride
      // lengths differ as well, so neither can stand in for the other.
      GuardedPlane pred({f.size, f.size, 0, -(f.size + 5), 1, 0});
      pred.FillRandom(random);
      GuardedPlane want({f.size, f.size, 4, f.size + 13});
      want.FillRandom(random);
      GuardedPlane got({f.size, f.size, 4, f.size + 13});
      got.CopyFrom(want);
      f.portable.fn(want.origin(), want.stride(), pred.origin(), pred.stride(), dct);
      f.simd.fn(got.origin(), got.stride(), pred.origin(), pred.stride(), dct);
      ASSERT_TRUE(wels_test::LeftX87Clean(f.simd.name));
      ASSERT_TRUE(wels_test::SameWrites(want, got)) << f.simd.name;
    }
  }
  // A DC of 64 in block (x 2, y 1) adds 1 to that block only.
  alignas(16) int16_t dc[16] = {};
  // Index 6 covers samples x 8..11 and y 4..7, where (64 + 32) >> 6 = 1 lifts 9 to 10. Row and
  // column differ, so swapping them would light up another block.
  dc[4 * 1 + 2] = 64;
  uint8_t pred[16 * 16], rec[16 * 16];
  memset(pred, 9, sizeof pred);
  WelsIDctRecI16x16Dc_c(rec, 16, pred, 16, dc);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      ASSERT_EQ(rec[16 * y + x], (y / 4 == 1 && x / 4 == 2) ? 10 : 9);
}

// Besides equal output, this requires the SIMD forms to leave their input alone, which the
// portable form does not do.
TEST(ReconstructionTest, EightByEightFormsEqualThePortableOneAndKeepTheirCoefficients) {
  using Rec8 = wels_test::KernelForm<PIDct8RecFunc>;
  struct Family {
    Rec8 portable, simd;
    int blocks;
  };
  const Family families[] = {
      {{"WelsIDctT8Rec_c", 0, WelsIDctT8Rec_c}, {"WelsIDctT8Rec_sse2", CPU_FEATURE_SSE2, WelsIDctT8Rec_sse2}, 1},
      {{"WelsIDctT8Rec_c", 0, WelsIDctT8Rec_c}, {"WelsIDctT8Rec_avx", CPU_FEATURE_AVX, WelsIDctT8Rec_avx}, 1},
      {{"WelsIDctFourT8Rec_c", 0, WelsIDctFourT8Rec_c},
       {"WelsIDctFourT8Rec_sse2", CPU_FEATURE_SSE2, WelsIDctFourT8Rec_sse2}, 4},
      {{"WelsIDctFourT8Rec_c", 0, WelsIDctFourT8Rec_c},
       {"WelsIDctFourT8Rec_avx", CPU_FEATURE_AVX, WelsIDctFourT8Rec_avx}, 4},
  };
  KernelRandom random;
  for (const Family& f : families) {
    if (!wels_test::HostRuns(f.simd.name, f.simd.flags))
      continue;
    for (int round = 0; round < 100; ++round) {
      // Eight taps grow a value at most 8 times per pass.
      alignas(16) int16_t dct[256], scratch[256], kept[256];
      // With a growth of at most 8 in each of two passes, 500 * 8 * 8 = 32000 stays within 16
      // bits, so the forms have no wrapping to disagree on.
      random.FillCoefficients(dct, 64 * f.blocks, 500, 50);
      // Each side gets its own copy: the portable form overwrites its coefficients with the first
      // pass, and dct has to survive as the reference for the final check.
      memcpy(scratch, dct, sizeof scratch);
      memcpy(kept, dct, sizeof kept);
      // These kernels take no stride and step 32 samples per row, so the plane must have that
      // pitch. One block changes the left 8 columns of the first 8 rows, four blocks the left 16
      // columns of all 16.
      GuardedPlane want({32, 16, 0, 32, 16, 0});
      want.FillRandom(random);
      GuardedPlane got({32, 16, 0, 32, 16, 0});
      got.CopyFrom(want);
      f.portable.fn(want.origin(), scratch);
      f.simd.fn(got.origin(), kept);
      ASSERT_TRUE(wels_test::LeftX87Clean(f.simd.name));
      ASSERT_TRUE(wels_test::SameWrites(want, got)) << f.simd.name;
      ASSERT_TRUE(wels_test::SameValues(dct, kept, 64 * f.blocks)) << f.simd.name << " changed its coefficients";
    }
  }
}

// Checks values worked out by hand for a single 8x8 block, the placement of the four-block form
// and the reversed order of transform skip.
TEST(ReconstructionTest, EightByEightAndTransformSkipReconstruction) {
  struct Case {
    int16_t dc;
    int expected;  // on a prediction of 100
  };
  // A DC-only block adds (DC + 32) >> 6 everywhere; the brightest DCs a
  // conforming block can hold clip to white in every form, not wrap to black.
  const Case cases[] = {{32, 101}, {31, 100}, {-33, 99}, {0, 100}, {6400, 200}, {-7000, 0}, {32760, 255}, {32767, 255},
                        {-32768, 0}};
  const wels_test::KernelForm<PIDct8RecFunc> forms[] = {{"WelsIDctT8Rec_c", 0, WelsIDctT8Rec_c},
                                                         {"WelsIDctT8Rec_sse2", CPU_FEATURE_SSE2, WelsIDctT8Rec_sse2},
                                                         {"WelsIDctT8Rec_avx", CPU_FEATURE_AVX, WelsIDctT8Rec_avx}};
  for (const auto& form : forms) {
    if (!wels_test::HostRuns(form.name, form.flags))
      continue;
    for (const Case& c : cases) {
      uint8_t block[32 * 8];
      memset(block, 100, sizeof block);
      // Declared inside the loop so that each case starts with a lone DC; the portable form leaves
      // first-pass results in this array.
      alignas(16) int16_t dct[64] = {c.dc};
      form.fn(block, dct);
      // The check runs across the full pitch, so the 24 columns to the right of the block must
      // still hold 100.
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 32; ++x)
          ASSERT_EQ(block[32 * y + x], x < 8 ? c.expected : 100) << form.name << " dc " << c.dc;
    }
  }
  uint8_t area[32 * 16];
  memset(area, 100, sizeof area);
  int16_t four[256] = {};
  // Block 3 starts 8 rows down and 8 columns in, and (32 + 32) >> 6 = 1 marks just that quarter.
  four[64 * 3] = 32;  // bottom-right block
  WelsIDctFourT8Rec_c(area, four);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x)
      ASSERT_EQ(area[32 * y + x], (y >= 8 && x >= 8 && x < 16) ? 101 : 100);

  int16_t skip[16] = {};
  // The last coefficient belongs to the first sample: (8 + 8) >> 4 = 1 turns 40 into 41, while a
  // zero coefficient gives 8 >> 4 = 0.
  skip[15] = 8;
  uint8_t pred[16], rec[16];
  memset(pred, 40, sizeof pred);
  WelsTransformSkipRec4x4_c(rec, 4, pred, 4, skip);
  EXPECT_EQ(rec[0], 41);
  for (int i = 1; i < 16; ++i)
    EXPECT_EQ(rec[i], 40) << i;
}

TEST(DequantisationTest, FourByFourRowsAndTheirSimdForms) {
  using Dequant = wels_test::KernelForm<PDequantFunc>;
  struct Family {
    Dequant portable, simd;
    int count;
  };
  const Family families[] = {
      {{"WelsDequant4x4_c", 0, WelsDequant4x4_c}, {"WelsDequant4x4_sse2", CPU_FEATURE_SSE2, WelsDequant4x4_sse2}, 16},
      {{"WelsDequantFour4x4_c", 0, WelsDequantFour4x4_c},
       {"WelsDequantFour4x4_sse2", CPU_FEATURE_SSE2, WelsDequantFour4x4_sse2}, 64},
  };
  const uint16_t multipliers[8] = {10, 13, 10, 13, 13, 16, 13, 16};
  KernelRandom random;
  for (const Family& f : families) {
    alignas(16) int16_t levels[64];
    // For instance 32767 * 16 = 524272, whose low 16 bits read as a signed value are -16.
    random.FillCoefficients(levels, 64, 32767, 20);  // any 16-bit level: products wrap
    alignas(16) int16_t want[64], got[64];
    memcpy(want, levels, sizeof want);
    f.portable.fn(want, multipliers);
    // The portable form is checked against the plain formula before the host test, so it is
    // covered even where the SIMD form cannot run.
    for (int i = 0; i < f.count; ++i)
      ASSERT_EQ(want[i], static_cast<int16_t>(static_cast<uint16_t>(levels[i] * multipliers[i % 8])));
    if (!wels_test::HostRuns(f.simd.name, f.simd.flags))
      continue;
    memcpy(got, levels, sizeof got);
    f.simd.fn(got, multipliers);
    EXPECT_TRUE(wels_test::LeftX87Clean(f.simd.name));
    EXPECT_TRUE(wels_test::SameValues(want, got, f.count)) << f.simd.name;
  }
  int16_t flat[16];
  for (int i = 0; i < 16; ++i)
    flat[i] = static_cast<int16_t>(i - 8);
  // The same table is passed, but only its first entry may count: element 1 must be -7 * 10 = -70,
  // not -7 * 13 = -91.
  WelsDequant4x4Flat_c(flat, multipliers);
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(flat[i], (i - 8) * 10);
}

TEST(DequantisationTest, InverseHadamardSimdFormEqualsThePortableOneForAnyLevel) {
  if (!wels_test::HostRuns("WelsDequantIHadamard4x4_sse2", CPU_FEATURE_SSE2))
    return;
  KernelRandom random;
  for (int round = 0; round < 500; ++round) {
    alignas(16) int16_t want[16], got[16];
    random.FillCoefficients(want, 16, 32767, 30);
    memcpy(got, want, sizeof got);
    // The multiplier spans all 16 bits, so most products overflow; the forms must still agree,
    // because only the low 16 bits are kept.
    const uint16_t multiplier = static_cast<uint16_t>(random.Uniform(0, 65535));
    WelsDequantIHadamard4x4_c(want, multiplier);
    WelsDequantIHadamard4x4_sse2(got, multiplier);
    ASSERT_TRUE(wels_test::LeftX87Clean("WelsDequantIHadamard4x4_sse2"));
    ASSERT_TRUE(wels_test::SameValues(want, got, 16)) << "multiplier " << multiplier;
  }
}

TEST(DequantisationTest, InverseHadamardOfTheLumaDcs) {
  // One DC at (x 1, y 2) spreads with the signs of its row and column.
  int16_t dct[16] = {};
  // An off-diagonal position tells rows from columns: a transposed result would have its signs in
  // other places. Each output is 3 * 7 = 21 in magnitude; element 0 is 21 and the first element of
  // row 1 is -21.
  dct[4 * 2 + 1] = 3;
  WelsDequantIHadamard4x4_c(dct, 7);
  static constexpr int kSign[4][4] = {{1, 1, 1, 1}, {1, 1, -1, -1}, {1, -1, -1, 1}, {1, -1, 1, -1}};
  for (int v = 0; v < 4; ++v)
    for (int u = 0; u < 4; ++u)
      EXPECT_EQ(dct[4 * v + u], 21 * kSign[v][2] * kSign[u][1]);
  // Sixteen maximal levels: the sum times the multiplier keeps its low 16 bits.
  int16_t big[16];
  for (int16_t& v : big)
    v = 32767;
  WelsDequantIHadamard4x4_c(big, 65535);
  // The sum 524272 is -16 modulo 65536 and the multiplier is -1, so the expected value comes to
  // 16. Unsigned arithmetic lets the product wrap without undefined behaviour.
  EXPECT_EQ(big[0], static_cast<int16_t>(static_cast<uint16_t>(16u * 32767u * 65535u)));
  // Element 5 adds eight inputs and subtracts eight equal ones, so it cancels to zero before the
  // multiplication.
  EXPECT_EQ(big[5], 0);
}

// The class of an 8x8 position (u, v) in normAdjust8x8.
int PositionClass(int u, int v) {
  // The cases exclude one another and swapping u and v does not change the answer. What falls
  // through to class 5 is one odd coordinate with one that is 2 modulo 4, such as (1, 2).
  if (u % 4 == 0 && v % 4 == 0)
    return 0;
  if (u % 2 == 1 && v % 2 == 1)
    return 1;
  if (u % 4 == 2 && v % 4 == 2)
    return 2;
  if ((u % 4 == 0 && v % 2 == 1) || (u % 2 == 1 && v % 4 == 0))
    return 3;
  if ((u % 4 == 0 && v % 4 == 2) || (u % 4 == 2 && v % 4 == 0))
    return 4;
  return 5;
}

TEST(DequantisationTest, EightByEightNormalisationFollowsThePositionClasses) {
  for (int m = 0; m < 6; ++m)
    for (int u = 0; u < 8; ++u)
      for (int v = 0; v < 8; ++v)
        ASSERT_EQ(g_kiNormAdjust8x8[m][8 * u + v], g_kiNormAdjust8x8Classes[m][PositionClass(u, v)])
            << m << " " << u << " " << v;
}

TEST(DequantisationTest, EightByEightScalesByTheStandardsRule) {
  // The default table, 16 times the normalisation value; for QP modulo 6 equal to 0, position 0
  // holds 320.
  int32_t scale[6][64];
  for (int m = 0; m < 6; ++m)
    for (int i = 0; i < 64; ++i)
      scale[m][i] = 16 * g_kiNormAdjust8x8[m][i];
  struct Case {
    int qp;
    int16_t level;
    int expected_dc;  // position 0: class 0
  };
  // QP 0: (l * 320 + 32) >> 6; QP 35 (m 5, q6 5): (l * 576 + 1) >> 1;
  // QP 36 (m 0, q6 6): l * 320; QP 51 (m 3, q6 8): (l * 448) << 2.
  const Case cases[] = {{0, 1, 5}, {0, -1, -5}, {0, 7, 35}, {35, 1, 288}, {35, -3, -864},
                        {36, 2, 640}, {51, 1, 1792}, {51, -2, -3584}, {51, 40, static_cast<int16_t>(71680)}};
  for (const Case& c : cases) {
    int16_t dct[64] = {c.level};
    dct[9] = c.level;  // (u 1, v 1): class 1
    WelsDequant8x8_c(dct, scale, c.qp);
    EXPECT_EQ(dct[0], c.expected_dc) << "qp " << c.qp << " level " << c.level;
    const int32_t s = scale[c.qp % 6][9], q6 = c.qp / 6;
    // The left shift is written as a multiplication because the product can be negative. The
    // right-shift branch adds half a unit before it shifts.
    const int32_t want = q6 >= 6 ? (c.level * s) * (1 << (q6 - 6)) : (c.level * s + (1 << (5 - q6))) >> (6 - q6);
    EXPECT_EQ(dct[9], static_cast<int16_t>(want)) << "qp " << c.qp;
    // Zero levels must stay zero at each tested QP: the rounding offset alone is half a unit and
    // shifts away to nothing.
    for (int i = 1; i < 64; ++i)
      if (i != 9)
        ASSERT_EQ(dct[i], 0);
  }
}

TEST(DequantisationTest, EightByEightSimdFormsEqualThePortableOneAtEveryQp) {
  using Dequant8 = wels_test::KernelForm<PDequant8x8Func>;
  const Dequant8 forms[] = {{"WelsDequant8x8_sse2", CPU_FEATURE_SSE2, WelsDequant8x8_sse2},
                            {"WelsDequant8x8_avx2", CPU_FEATURE_AVX2, WelsDequant8x8_avx2}};
  alignas(32) int32_t scale[6][64];
  // The SIMD forms ignore the passed table from QP 12 on and use the built-in one, so equality
  // holds there only for this default table. At QP 12, (level * 16 * N + 8) >> 4 is just level *
  // N.
  for (int m = 0; m < 6; ++m)
    for (int i = 0; i < 64; ++i)
      scale[m][i] = 16 * g_kiNormAdjust8x8[m][i];
  KernelRandom random;
  for (const Dequant8& form : forms) {
    if (!wels_test::HostRuns(form.name, form.flags))
      continue;
    // Every QP is run because the SIMD code changes method at 12 and the portable code at 36, and
    // the shift amount changes every six steps.
    for (int qp = 0; qp <= 51; ++qp) {
      // Levels whose results fit 16 bits below QP 12, where the SIMD forms
      // saturate and the portable one wraps; above, both wrap alike.
      alignas(32) int16_t want[64], got[64];
      random.FillCoefficients(want, 64, qp < 12 ? 1024 : 32767, 30);
      memcpy(got, want, sizeof got);
      WelsDequant8x8_c(want, scale, qp);
      form.fn(got, scale, qp);
      ASSERT_TRUE(wels_test::LeftX87Clean(form.name));
      ASSERT_TRUE(wels_test::SameValues(want, got, 64)) << form.name << " qp " << qp;
    }
  }
}

// Adds flags step by step and compares slot addresses, so it fails if the stores in the init
// functions are reordered or dropped. No kernel is called, so it needs no CPU support.
TEST(ReconstructionTest, FillRulesStoreLaterInstructionSetsOverEarlierOnes) {
  SReconstructionKernels k;
  WelsInitReconstructionFuncs(&k, 0);
  EXPECT_EQ(k.pfIDctT4Rec, WelsIDctT4Rec_c);
  EXPECT_EQ(k.pfDequant8x8, WelsDequant8x8_c);
  EXPECT_EQ(k.pfIDctRecI16x16Dc, WelsIDctRecI16x16Dc_c);
  WelsInitReconstructionFuncs(&k, CPU_FEATURE_MMXEX);
  EXPECT_EQ(k.pfIDctT4Rec, WelsIDctT4Rec_mmx);
  WelsInitReconstructionFuncs(&k, CPU_FEATURE_MMXEX | CPU_FEATURE_SSE2);
  EXPECT_EQ(k.pfIDctT4Rec, WelsIDctT4Rec_sse2);
  EXPECT_EQ(k.pfIDctFourT4Rec, WelsIDctFourT4Rec_sse2);
  EXPECT_EQ(k.pfDequant4x4, WelsDequant4x4_sse2);
  EXPECT_EQ(k.pfDequantFour4x4, WelsDequantFour4x4_sse2);
  EXPECT_EQ(k.pfDequantIHadamard4x4, WelsDequantIHadamard4x4_sse2);
  EXPECT_EQ(k.pfDequant8x8, WelsDequant8x8_sse2);
  EXPECT_EQ(k.pfIDctT8Rec, WelsIDctT8Rec_sse2);
  EXPECT_EQ(k.pfIDctFourT8Rec, WelsIDctFourT8Rec_sse2);
  // These two slots have no SIMD store, so they keep the portable form.
  EXPECT_EQ(k.pfDequant4x4Flat, WelsDequant4x4Flat_c);
  EXPECT_EQ(k.pfTransformSkipRec4x4, WelsTransformSkipRec4x4_c);
  // All bits set takes every branch, so each slot must end with the last form stored into it.
  WelsInitReconstructionFuncs(&k, ~0u);
  EXPECT_EQ(k.pfIDctT8Rec, WelsIDctT8Rec_avx);
  EXPECT_EQ(k.pfIDctFourT8Rec, WelsIDctFourT8Rec_avx);
  EXPECT_EQ(k.pfDequant8x8, WelsDequant8x8_avx2);
  EXPECT_EQ(k.pfIDctT4Rec, WelsIDctT4Rec_avx2);
  EXPECT_EQ(k.pfIDctFourT4Rec, WelsIDctFourT4Rec_avx2);
  // Neither the AVX nor the AVX2 branch stores this slot, so the SSE2 form remains.
  EXPECT_EQ(k.pfIDctRecI16x16Dc, WelsIDctRecI16x16Dc_sse2);
  struct Case {
    uint32_t word;
    PIdctAddFunc one;
    PIdctFourAddFunc four;
  };
  // The decoder table has no AVX branch, so that bit changes nothing here. The last case also
  // omits CPU_FEATURE_MMXEX, showing that a later form does not depend on the earlier bits.
  const Case cases[] = {{0, WelsIdct4x4Add_c, WelsIdctFour4x4_c},
                        {CPU_FEATURE_MMXEX, WelsIdct4x4Add_mmx, WelsIdctFour4x4_mmx},
                        {CPU_FEATURE_MMXEX | CPU_FEATURE_SSE2, WelsIdct4x4Add_sse2, WelsIdctFour4x4_sse2},
                        {CPU_FEATURE_SSE2 | CPU_FEATURE_AVX | CPU_FEATURE_AVX2, WelsIdct4x4Add_avx2,
                         WelsIdctFour4x4_avx2}};
  for (const Case& c : cases) {
    // Left uninitialised on purpose of the check: the init function has to store both slots, even
    // with no flags set.
    SIdctAddKernels d;
    WelsInitIdctAddFuncs(&d, c.word);
    EXPECT_EQ(d.pfIdct4x4Add, c.one);
    EXPECT_EQ(d.pfIdctFour4x4, c.four);
  }
}

}  // namespace
}  // namespace wels
