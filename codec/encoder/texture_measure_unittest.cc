/*
 * Checks the texture variance kernels and the 16-integer fills in their C and SIMD forms against
 * results worked out independently. Random and near-flat planes are compared with a plain integer
 * model, and a few fixed blocks with constants computed by hand. A form runs only if HostRuns
 * accepts its flags, so the C forms, listed with flags 0, are the ones that ask nothing of the
 * CPU. The last test calls no kernel and only compares the pointers installed for a given feature
 * word.
 */
#include "codec/encoder/texture_measure.h"

#include <string.h>

#include "codec/common/cpu_features.h"
#include "codec/test_support/kernel_check.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

using wels_test::GuardedPlane;
using wels_test::HostRuns;
using wels_test::KernelForm;
using wels_test::KernelRandom;
using wels_test::PlaneShape;

const KernelForm<PMbTextureVarianceFunc> kTextureForms[] = {
    {"WelsMbTextureVariance_c", 0, WelsMbTextureVariance_c},
    {"WelsMbTextureVariance_sse2", CPU_FEATURE_SSE2, WelsMbTextureVariance_sse2},
    {"WelsMbTextureVariance_ssse3", CPU_FEATURE_SSSE3, WelsMbTextureVariance_ssse3}};

// 16 times the variance of the sixteen 4x4 means, by its definition.
uint32_t ModelTexture(const uint8_t* block, int stride) {
  // Both divisions drop their fraction, and the kernels have to drop it at the same two places to
  // match exactly. A single mean of 255 gives 65025 - 65025 / 16 = 65025 - 4064 = 60961.
  int64_t sum = 0, squares = 0;
  for (int k = 0; k < 16; ++k) {
    int block_sum = 0;
    // k picks the 4x4 and i the sample in it: k = 6 starts at row 4, column 8.
    for (int i = 0; i < 16; ++i)
      block_sum += block[(4 * (k >> 2) + (i >> 2)) * stride + 4 * (k & 3) + (i & 3)];
    sum += block_sum / 16;
    squares += (block_sum / 16) * (block_sum / 16);
  }
  return static_cast<uint32_t>(squares - sum * sum / 16);
}

TEST(TextureMeasureTest, EveryFormEqualsTheDefinition) {
  KernelRandom random;
  for (int round = 0; round < 500; ++round) {
    PlaneShape shape;
    // Multiples of 16 keep every row as aligned as the first; a negative stride makes the rows run
    // upwards in memory.
    shape.stride = 16 * random.Uniform(1, 4) * (random.Uniform(0, 3) == 0 ? -1 : 1);
    shape.alignment = 16;
    GuardedPlane block(shape);
    block.FillRandom(random);
    if (round % 4 == 0)  // near-flat blocks: means close together, roundings matter
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
          *block.At(x, y) = static_cast<uint8_t>(200 + random.Uniform(0, 20));
    const uint32_t want = ModelTexture(block.origin(), block.stride());
    for (const auto& form : kTextureForms)
      if (HostRuns(form.name, form.flags)) {
        ASSERT_EQ(form.fn(block.origin(), block.stride()), want) << form.name;
      }
  }
}

TEST(TextureMeasureTest, KnownBlocks) {
  struct Case {
    const char* name;
    uint8_t (*sample)(int x, int y);
    uint32_t expected;
  };
  // Two halves: eight means of 255 give a sum of 2040 and squares of 520200, so 520200 - 2040 *
  // 2040 / 16 = 260100.
  const Case cases[] = {
      {"flat", [](int, int) -> uint8_t { return 77; }, 0},
      {"left 0, right 255", [](int x, int) -> uint8_t { return x < 8 ? 0 : 255; }, 8 * 255 * 255 / 2},
      {"one 4x4 at 255", [](int x, int y) -> uint8_t { return x >= 4 && x < 8 && y >= 8 && y < 12 ? 255 : 0; }, 60961},
      // Sum 31 in the first 4x4: mean 1, not 1.94; S = 1, Q = 1.
      {"mean rounds down", [](int x, int y) -> uint8_t { return x < 4 && y < 4 ? (x + 4 * y < 15 ? 2 : 1) : 0; }, 1},
  };
  alignas(16) uint8_t block[256];
  for (const Case& c : cases) {
    for (int i = 0; i < 256; ++i)
      block[i] = c.sample(i & 15, i >> 4);
    for (const auto& form : kTextureForms)
      if (HostRuns(form.name, form.flags)) {
        EXPECT_EQ(form.fn(block, 16), c.expected) << form.name << ": " << c.name;
      }
  }
}

TEST(TextureMeasureTest, FillWritesSixteenValuesOnly) {
  const KernelForm<PSetInt32x16Func> forms[] = {{"WelsSetInt32x16_c", 0, WelsSetInt32x16_c},
                                                {"WelsSetInt32x16_sse2", CPU_FEATURE_SSE2, WelsSetInt32x16_sse2}};
  for (const auto& form : forms) {
    if (!HostRuns(form.name, form.flags))
      continue;
    // The fill starts four entries in, which is 16 bytes and so keeps the alignment the SSE2 form
    // asserts. Entries 0 to 3 and 20 to 23 must keep the pattern, exposing a write outside the
    // sixteen.
    alignas(16) int32_t area[24];
    for (int32_t value : {0, -1, 0x7fffffff, -123456}) {
      for (int32_t& a : area)
        a = 0x11111111;
      form.fn(area + 4, value);
      for (int i = 0; i < 24; ++i) {
        ASSERT_EQ(area[i], i >= 4 && i < 20 ? value : 0x11111111) << form.name << " entry " << i;
      }
    }
  }
}

// Each pointer follows its own flag: SSSE3 without SSE2 still selects the SSSE3 measure but leaves
// the fill in C. No kernel runs, so words the host lacks can be tested too.
TEST(TextureMeasureTest, FillLadderByFeatureWord) {
  struct Case {
    uint32_t word;
    PMbTextureVarianceFunc texture;
    PSetInt32x16Func fill;
  };
  const Case cases[] = {
      {0, WelsMbTextureVariance_c, WelsSetInt32x16_c},
      {CPU_FEATURE_MMXEX | CPU_FEATURE_SSE3, WelsMbTextureVariance_c, WelsSetInt32x16_c},
      {CPU_FEATURE_SSE2, WelsMbTextureVariance_sse2, WelsSetInt32x16_sse2},
      {CPU_FEATURE_SSE2 | CPU_FEATURE_SSSE3, WelsMbTextureVariance_ssse3, WelsSetInt32x16_sse2},
      {CPU_FEATURE_SSSE3, WelsMbTextureVariance_ssse3, WelsSetInt32x16_c},
      {~0u, WelsMbTextureVariance_ssse3, WelsSetInt32x16_sse2},
  };
  for (const Case& c : cases) {
    STextureKernels list;
    // Cleared first, so a pointer the init leaves unset compares as null and not as stack garbage.
    memset(&list, 0, sizeof list);
    WelsInitTextureFuncs(&list, c.word);
    EXPECT_EQ(list.pfMbTextureVariance, c.texture) << std::hex << c.word;
    EXPECT_EQ(list.pfSetInt32x16, c.fill) << std::hex << c.word;
  }
}

}  // namespace
}  // namespace wels
