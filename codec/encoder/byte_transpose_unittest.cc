// Every transpose form writes the portable form's bytes, and only those:
// single blocks and strips of 0..5 blocks from random planes at any
// alignment, the destination's other bytes keeping their canaries.
#include "codec/encoder/byte_transpose.h"

#include <vector>

#include "codec/common/cpu_features.h"
#include "codec/test_support/kernel_check.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

using wels_test::GuardedPlane;
using wels_test::HostRuns;
using wels_test::KernelRandom;
using wels_test::PlaneShape;

typedef void (*PStripFunc)(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride, int32_t n);

// A block form as a strip of one block, so that one table serves both.
template <void (*Block)(uint8_t*, int32_t, const uint8_t*, int32_t)>
void OneBlock(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride, int32_t) {
  Block(dst, dst_stride, src, src_stride);
}

struct TransposeForm {
  const char* name;
  uint32_t flags;
  int32_t size;
  bool single;
  PStripFunc fn;
};

const TransposeForm kForms[] = {
    {"WelsTransposeBlock16x16_sse2", CPU_FEATURE_SSE2, 16, true, OneBlock<WelsTransposeBlock16x16_sse2>},
    {"WelsTransposeStrip16_sse2", CPU_FEATURE_SSE2, 16, false, WelsTransposeStrip16_sse2},
    {"WelsTransposeBlock8x8_mmx", CPU_FEATURE_MMXEX, 8, true, OneBlock<WelsTransposeBlock8x8_mmx>},
    {"WelsTransposeStrip8_mmx", CPU_FEATURE_MMXEX, 8, false, WelsTransposeStrip8_mmx},
};

TEST(ByteTransposeTest, EveryFormEqualsThePortableOne) {
  KernelRandom random;
  for (const TransposeForm& form : kForms) {
    if (!HostRuns(form.name, form.flags)) continue;
    for (int round = 0; round < 40; ++round) {
      const int32_t n = form.single ? 1 : round % 6;
      PlaneShape in;
      in.width = form.size;
      in.height = form.size * (n > 0 ? n : 1);
      in.stride = form.size + random.Uniform(0, 40);
      in.alignment = 16;
      in.misalignment = static_cast<size_t>(random.Uniform(0, 15));
      GuardedPlane src(in);
      src.FillRandom(random);
      PlaneShape out;
      out.width = form.size * 6;
      out.height = form.size;
      out.margin = 4;
      out.alignment = 16;
      out.misalignment = static_cast<size_t>(random.Uniform(0, 15));
      GuardedPlane want(out), got(out);
      want.FillRandom(random);
      got.CopyFrom(want);
      WelsTransposeRows_c(want.origin(), want.stride(), src.origin(), src.stride(), form.size, form.size * n);
      form.fn(got.origin(), got.stride(), src.origin(), src.stride(), n);
      ASSERT_TRUE(wels_test::SameWrites(want, got)) << form.name << " n " << n;
      ASSERT_TRUE(wels_test::LeftX87Clean(form.name));
    }
  }
}

// The portable form itself: row y of the source is column y of the result.
TEST(ByteTransposeTest, PortableFormSwapsRowsAndColumns) {
  uint8_t src[3 * 16], dst[16 * 3] = {};
  for (int i = 0; i < 48; ++i) src[i] = static_cast<uint8_t>(i);
  WelsTransposeRows_c(dst, 3, src, 16, 16, 3);
  for (int x = 0; x < 16; ++x)
    for (int y = 0; y < 3; ++y) ASSERT_EQ(src[y * 16 + x], dst[x * 3 + y]);
}

}  // namespace
}  // namespace wels
