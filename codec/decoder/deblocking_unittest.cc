/*
 * Runs the slice deblocking on a tiny picture with a kernel table made of recorders, so most tests
 * check which edges are filtered and through which slot, not what the samples become. Each
 * recorder turns its sample pointer into an offset from the plane's origin and appends it to the
 * vector behind g_calls; Run returns the list as "slot@offset" strings. Two tests read packed edge
 * strengths directly and one reads the neighbour mask. The last two compare the SSE2 motion
 * comparison with the portable one and check how its slot is chosen. The recorders reach their
 * state through globals, so only one fixture can be live at a time.
 */
#include "codec/decoder/deblocking.h"

#include <string.h>

#include <algorithm>

#include <string>
#include <vector>

#include "codec/common/cpu_features.h"
#include "codec/decoder/test_mb_layer.h"
#include "codec/test_support/kernel_check.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

// The filter calls of one run: slot name, luma or chroma sample offset, bS
// of the first segment as the tC0 values tell (-1/0: segment skipped).
struct Call {
  std::string slot;
  int64_t offset;
};
// The kernels are plain function pointers without a context argument, so the running fixture is
// reached through this pointer and the plane origins below.
std::vector<Call>* g_calls = nullptr;
const uint8_t* g_origin[3] = {};

// The offset is x + y * stride: 16 is the left edge of macroblock 1 in the top row, and 4 * stride
// is the fifth row of macroblock 0.
void Note(const char* slot, const uint8_t* pix, int plane) {
  g_calls->push_back(Call{slot, static_cast<int64_t>(pix - g_origin[plane])});
}
// H slots filter across vertical edges, so their offsets step along x (4, 8, 12); V slots filter
// across horizontal edges, and theirs step by whole rows. No recorder touches a sample.
void LumaLt4V(uint8_t* p, int32_t, int32_t, int32_t, const int8_t*) { Note("LumaLt4V", p, 0); }
void LumaLt4H(uint8_t* p, int32_t, int32_t, int32_t, const int8_t*) { Note("LumaLt4H", p, 0); }
void LumaEq4V(uint8_t* p, int32_t, int32_t, int32_t) { Note("LumaEq4V", p, 0); }
void LumaEq4H(uint8_t* p, int32_t, int32_t, int32_t) { Note("LumaEq4H", p, 0); }
// The paired chroma slots get Cb and Cr in one call and note the Cb position alone.
void ChromaLt4V(uint8_t* cb, uint8_t*, int32_t, int32_t, int32_t, const int8_t*) { Note("ChromaLt4V", cb, 1); }
void ChromaLt4H(uint8_t* cb, uint8_t*, int32_t, int32_t, int32_t, const int8_t*) { Note("ChromaLt4H", cb, 1); }
void ChromaEq4V(uint8_t* cb, uint8_t*, int32_t, int32_t, int32_t) { Note("ChromaEq4V", cb, 1); }
void ChromaEq4H(uint8_t* cb, uint8_t*, int32_t, int32_t, int32_t) { Note("ChromaEq4H", cb, 1); }
// The single-plane slots measure from the Cb origin whichever plane they are given, so the test
// that uses them counts calls by slot name and ignores offsets.
void PlaneLt4V(uint8_t* p, int32_t, int32_t, int32_t, const int8_t*) { Note("PlaneLt4V", p, 1); }
void PlaneLt4H(uint8_t* p, int32_t, int32_t, int32_t, const int8_t*) { Note("PlaneLt4H", p, 1); }
void PlaneEq4V(uint8_t* p, int32_t, int32_t, int32_t) { Note("PlaneEq4V", p, 1); }
void PlaneEq4H(uint8_t* p, int32_t, int32_t, int32_t) { Note("PlaneEq4H", p, 1); }

// Two macroblocks side by side in one slice, filter calls recorded.
class DeblockingTest : public ::testing::Test {
 protected:
  // Both macroblocks start as skipped, in slice 0 and with equal QPs, so a test sets only what it
  // is about.
  DeblockingTest() : h_(2, 1) {
    g_calls = &calls_;
    DqLayer& l = h_.layer();
    for (int mb = 0; mb < 2; ++mb) {
      l.pSliceIdc[mb] = 0;
      l.pLumaQp[mb] = 30;
      l.pChromaQp[mb][0] = l.pChromaQp[mb][1] = 29;
      l.pMbType[mb] = MB_TYPE_SKIP;
    }
    l.sLayerSlice.iMbCountInSlice = 2;
    SDeblockKernelTable& k = h_.ctx()->sDeblockingFunc;
    // The initializer is positional. V and H kernels of a kind share a signature, so swapping two
    // of them would still compile and only show up as wrong slot names.
    k = SDeblockKernelTable{LumaLt4V,   LumaEq4V,   LumaLt4H,  LumaEq4H,  ChromaLt4V, ChromaEq4V,
                            ChromaLt4H, ChromaEq4H, PlaneLt4V, PlaneEq4V, PlaneLt4H, PlaneEq4H};
    for (int p = 0; p < 3; ++p) g_origin[p] = h_.pic()->pPlane[p];
  }
  // calls_ dies with the fixture; clearing the pointer keeps it from dangling between tests.
  ~DeblockingTest() override { g_calls = nullptr; }
  std::vector<std::string> Run() {
    // Starting from an empty list lets a test change the layer and run again, as the threshold
    // tests do.
    calls_.clear();
    WelsDeblockingFilterSlice(h_.ctx());
    std::vector<std::string> out;
    for (const Call& c : calls_) out.push_back(c.slot + "@" + std::to_string(c.offset));
    return out;
  }
  SSliceHeader& header() { return h_.ext().sSliceHeader; }
  MbHarness h_;
  std::vector<Call> calls_;
};

// The list is compared whole, so it also pins the order: macroblock 0 before macroblock 1,
// vertical edges before horizontal ones, and the chroma edge right after the luma edge at 8, which
// it matches at half resolution.
TEST_F(DeblockingTest, SkipBesideIntraFiltersOnlyTheSharedEdgeAtStrength4) {
  h_.layer().pMbType[0] = MB_TYPE_INTRA16x16;
  const std::vector<std::string> calls = Run();
  // Macroblock 0: three internal luma edges and one chroma edge per direction at bS 3.
  // Macroblock 1: its left edge at bS 4, nothing inside.
  const std::vector<std::string> expected = {
      "LumaLt4H@4", "LumaLt4H@8", "ChromaLt4H@4", "LumaLt4H@12",
      "LumaLt4V@" + std::to_string(4 * h_.pic()->iStride[0]), "LumaLt4V@" + std::to_string(8 * h_.pic()->iStride[0]),
      "ChromaLt4V@" + std::to_string(4 * h_.pic()->iStride[1]), "LumaLt4V@" + std::to_string(12 * h_.pic()->iStride[0]),
      "LumaEq4H@16", "ChromaEq4H@8"};
  EXPECT_EQ(expected, calls);
}

TEST_F(DeblockingTest, IdcOneFiltersNothingAndLowThresholdsSkipEdges) {
  h_.layer().pMbType[0] = MB_TYPE_INTRA4x4;
  header().uiDisableDeblockingFilterIdc = 1;
  EXPECT_TRUE(Run().empty());
  header().uiDisableDeblockingFilterIdc = 0;
  h_.layer().pLumaQp[0] = h_.layer().pLumaQp[1] = 10;
  h_.layer().pChromaQp[0][0] = h_.layer().pChromaQp[0][1] = 10;
  h_.layer().pChromaQp[1][0] = h_.layer().pChromaQp[1][1] = 10;
  // With QP 10 the index is 10 - 12 = -2. Intra strengths alone would call for filtering, so an
  // empty list here comes from the thresholds.
  header().iSliceAlphaC0Offset = -12;  // indexA below 0: alpha 0
  EXPECT_TRUE(Run().empty());
}

// The QP of a shared edge is the rounded mean of both sides: (40 + 10 + 1) >> 1 = 25 for luma and
// (36 + 10 + 1) >> 1 = 23 for chroma. With 20 against 10 both give 15, while macroblock 0's inner
// edges still use 20.
TEST_F(DeblockingTest, LowQpBesideHighQpFiltersTheSharedEdgeByTheirAverage) {
  DqLayer& l = h_.layer();
  l.pMbType[0] = MB_TYPE_INTRA16x16;
  l.pLumaQp[0] = 40;
  l.pChromaQp[0][0] = l.pChromaQp[0][1] = 36;
  l.pLumaQp[1] = 10;  // alone below every filtered QP
  l.pChromaQp[1][0] = l.pChromaQp[1][1] = 10;
  const std::vector<std::string> calls = Run();
  // The averages 25 and 23 filter the shared edge.
  EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), "LumaEq4H@16"));
  EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), "ChromaEq4H@8"));
  l.pLumaQp[0] = 20;  // the average 15 is below
  l.pChromaQp[0][0] = l.pChromaQp[0][1] = 20;
  const std::vector<std::string> low = Run();
  EXPECT_FALSE(low.empty());  // macroblock 0's inner edges
  EXPECT_EQ(low.end(), std::find(low.begin(), low.end(), "LumaEq4H@16"));
  EXPECT_EQ(low.end(), std::find(low.begin(), low.end(), "ChromaEq4H@8"));
}

TEST_F(DeblockingTest, IdcTwoKeepsSliceBoundaries) {
  h_.layer().pMbType[0] = MB_TYPE_INTRA16x16;
  h_.layer().pSliceIdc[1] = 1 << 7;
  header().uiDisableDeblockingFilterIdc = 2;
  h_.At(1);
  // Macroblock 1 now lies in another slice than its left neighbour: idc 2 drops that edge, idc 0
  // keeps it. The top bit is clear in both cases because the layer is one row high.
  EXPECT_EQ(0, DeblockNeighbourMask(&h_.layer(), 2));
  EXPECT_EQ(1, DeblockNeighbourMask(&h_.layer(), 0));
}

TEST_F(DeblockingTest, UnequalChromaQpsFilterEachPlaneAlone) {
  h_.layer().pMbType[0] = MB_TYPE_INTRA16x16;
  // Cr moves to 35 while Cb stays at 29, so one set of thresholds no longer serves both planes and
  // the paired slots cannot be used.
  h_.layer().pChromaQp[0][1] = h_.layer().pChromaQp[1][1] = 35;
  const std::vector<std::string> calls = Run();
  int planes = 0;
  for (const std::string& c : calls) {
    EXPECT_EQ(std::string::npos, c.find("Chroma")) << c;
    planes += c.find("Plane") == 0;
  }
  EXPECT_EQ(6, planes);  // two internal edges and one shared edge, each for Cb and Cr
}

TEST_F(DeblockingTest, EightByEightTransformSkipsEdgesFourAndTwelve) {
  DqLayer& l = h_.layer();
  l.pMbType[1] = MB_TYPE_16x16;
  l.pTransformSize8x8Flag[1] = true;
  l.pCbp[1] = 15;
  // Coefficients in all blocks give the inner edges a nonzero strength, so the edges at 4 and 12
  // can be absent only because of the 8x8 transform. Macroblock 1 starts at x = 16, which makes
  // them 20 and 28, and its middle edge 24.
  for (int b = 0; b < 16; ++b) l.pNzc[1][b] = 1;
  const std::vector<std::string> calls = Run();
  for (const std::string& c : calls) {
    EXPECT_NE("LumaLt4H@20", c);
    EXPECT_NE("LumaLt4H@28", c);
  }
  EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), "LumaLt4H@24"));
}

TEST_F(DeblockingTest, StrengthsCompareCodedBlocksVectorsAndPictures) {
  DqLayer& l = h_.layer();
  Picture a = {}, b = {};
  for (int mb = 0; mb < 2; ++mb) {
    l.pMbType[mb] = MB_TYPE_16x16;
    for (int k = 0; k < 16; ++k) l.pRefPic[mb][k] = &a;
  }
  struct Case {
    const char* what;
    int16_t dy;
    PPicture q_picture;
    int8_t q_ref_index;
    int8_t q_count;
    uint8_t expected;
  };
  const Case cases[] = {
      {"same motion", 0, &a, 0, 0, 0},
      {"vertical difference 4", 4, &a, 0, 0, 1},
      {"vertical difference 3", 3, &a, 0, 0, 0},
      {"other picture", 0, &b, 0, 0, 1},
      {"the same picture under another index", 0, &a, 1, 0, 0},
      {"coded block", 0, &a, 0, 2, 2},
  };
  for (const Case& c : cases) {
    for (int k = 0; k < 16; ++k) {
      // Indexed by list, macroblock, block and component (1 is y). Each case rewrites all four
      // inputs for all 16 blocks, so nothing carries over from the case before.
      l.pMv[0][1][k][1] = c.dy;
      l.pRefPic[1][k] = c.q_picture;
      l.pRefIndex[0][1][k] = c.q_ref_index;
      l.pNzc[1][k] = c.q_count;
    }
    const uint32_t packed = EdgeStrengthBetweenMbs(&l, 0, 0, 1);
    // All blocks of q are alike, so the four bytes must agree: a coded block gives 0x02020202.
    for (int s = 0; s < 4; ++s) EXPECT_EQ(c.expected, (packed >> (8 * s)) & 0xff) << c.what;
  }
}

TEST_F(DeblockingTest, StrengthsBesideSmallPartitionsFollowEachSegment) {
  DqLayer& l = h_.layer();
  Picture a = {};
  for (int mb = 0; mb < 2; ++mb) {
    l.pMbType[mb] = MB_TYPE_8x8;
    for (int k = 0; k < 16; ++k) l.pRefPic[mb][k] = &a;
  }
  // Block 8 is row 2, column 0 of the raster: on q's left edge but not on its top one. Block 1 is
  // row 0, column 1, the reverse. Each direction must therefore see one of the two vectors, in
  // byte 2 and byte 1.
  l.pMv[0][1][8][1] = 4;  // the vertical edge's third segment
  l.pMv[0][1][1][0] = -4;  // the horizontal edge's second segment
  EXPECT_EQ(0x00010000u, EdgeStrengthBetweenMbs(&l, 0, 0, 1));
  EXPECT_EQ(0x00000100u, EdgeStrengthBetweenMbs(&l, 1, 0, 1));
  // A uniform p side must not lead to one strength for the whole edge, since q's vectors still
  // differ by segment.
  l.pMbType[0] = MB_TYPE_16x16;  // one side's motion the same throughout
  EXPECT_EQ(0x00010000u, EdgeStrengthBetweenMbs(&l, 0, 0, 1));
}

// The SIMD forms of the strengths' motion comparison against the portable
// one: components at the four-quarter-sample boundary and at the 16-bit
// extremes (where a difference leaves 16 bits), pictures equal or apart in
// the low half of their address, the high half or both.
TEST(BlockMotionDiffersTest, FormsEqualThePortableOne) {
  using Form = wels_test::KernelForm<PBlockMotionDiffersFunc>;
  const Form forms[] = {{"BlockMotionDiffers_sse2", CPU_FEATURE_SSE2, BlockMotionDiffers_sse2}};
  // Compared, never read.
  const PPicture pictures[4] = {reinterpret_cast<PPicture>(uintptr_t{0x100000040}),
                                reinterpret_cast<PPicture>(uintptr_t{0x100000080}),
                                reinterpret_cast<PPicture>(uintptr_t{0x200000040}), nullptr};
  wels_test::KernelRandom random;
  for (const Form& form : forms) {
    if (!wels_test::HostRuns(form.name, form.flags)) continue;
    for (int trial = 0; trial < 4000; ++trial) {
      int16_t mv_p[16][2], mv_q[16][2];
      PPicture ref_p[16], ref_q[16];
      for (int b = 0; b < 16; ++b) {
        for (int c = 0; c < 2; ++c) {
          // Kind 0 puts p at a 16-bit extreme; kind 1 draws q independently, so a difference such
          // as 30000 - (-30000) = 60000 must saturate. Otherwise q stays within 5 of p, around the
          // limit of 4.
          const int kind = random.Uniform(0, 3);
          const int32_t p = kind == 0 ? (random.Uniform(0, 1) ? -32768 : 32767) : random.Uniform(-32768, 32767);
          const int32_t q =
              kind == 1 ? random.Uniform(-32768, 32767) : std::clamp(p + random.Uniform(-5, 5), -32768, 32767);
          mv_p[b][c] = static_cast<int16_t>(p);
          mv_q[b][c] = static_cast<int16_t>(q);
        }
        ref_p[b] = pictures[random.Uniform(0, 3)];
        // Copying p's picture half the time keeps the vectors decisive often enough; a differing
        // picture sets the bit whatever the vectors are.
        ref_q[b] = random.Uniform(0, 1) ? ref_p[b] : pictures[random.Uniform(0, 3)];
      }
      for (int32_t step : {1, 4}) {
        // Four blocks are read from first on, so the last is 12 + 3 = 15 for step 1 and 3 + 3 * 4
        // = 15 for step 4, the end of the arrays.
        const int32_t first = random.Uniform(0, step == 1 ? 12 : 3);
        const uint32_t want = BlockMotionDiffers_c(mv_p + first, ref_p + first, mv_q + first, ref_q + first, step);
        ASSERT_EQ(want, form.fn(mv_p + first, ref_p + first, mv_q + first, ref_q + first, step))
            << form.name << " step " << step << " first block " << first;
      }
    }
  }
}

TEST(BlockMotionDiffersTest, SlotTakesThePortableFormFirst) {
  // Left uninitialized on purpose of the check: the call without CPU flags must itself store a
  // usable form.
  PBlockMotionDiffersFunc slot;
  InitBlockMotionDiffersFunc(&slot, 0);
  EXPECT_EQ(slot, BlockMotionDiffers_c);
  InitBlockMotionDiffersFunc(&slot, CPU_FEATURE_SSE2);
  EXPECT_EQ(slot, BlockMotionDiffers_sse2);
}

}  // namespace
}  // namespace wels
