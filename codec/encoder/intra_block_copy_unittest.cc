// Intra block copy on screen content: our decoder, with its screen-content
// switch, decodes the streams to the encoder's reconstruction frame for
// frame, blocks coded without transform included, and the copies save
// bytes against the same stream without them; the feature search of a
// picture follows the share of such blocks in the picture before.

#include <stdint.h>
#include <stdio.h>

#include <set>
#include <string>
#include <vector>

#include "codec/api/codec_app_def.h"
#include "codec/encoder/core_run_test_support.h"
#include "codec/encoder/dq_layer.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/inter_mb_decision.h"
#include "codec/encoder/picture.h"
#include "codec/encoder/ref_list.h"
#include "codec/encoder/screen_feature_storage.h"
#include "codec/encoder/screen_test_sources.h"
#include "codec/encoder/slice.h"
#include "codec/test_support/decoded_pictures.h"
#include "gtest/gtest.h"
#include "test/support/video_tools.h"

namespace wels {
namespace {

using wels_test::CoreRun;

constexpr int kFrames = 10;

// The screen-content parameters at a fixed QP, CABAC, with or without
// intra block copy.
SWelsEncParamExt ScreenParams(int qp, bool ibc) {
  SWelsEncParamExt p = CoreRun::Coded(352, 288, qp, LOW_COMPLEXITY, SM_SINGLE_SLICE, 1);
  p.iUsageType = SCREEN_CONTENT_REAL_TIME;
  p.iEntropyCodingModeFlag = 1;
  p.sSpatialLayers[0].uiProfileIdc = 77;
  p.SCCOpt = true;
  p.bEnableIBC = ibc;
  return p;
}

struct SScreenRun {
  std::vector<std::string> reconstruction;
  std::vector<std::string> decoded;
  std::vector<int32_t> states;
  std::vector<int64_t> bytes;  // per picture
  int64_t total = 0;
  int copied_in_idr = 0;  // inter macroblocks of the IDR picture
  int copied_in_p = 0;    // macroblocks of P pictures copying from the picture itself
  int luma_coded = 0;         // luma 4x4 blocks with levels
  int transform_skipped = 0;  // of them, those coded without transform
  std::vector<std::string> decoded_as_standard;  // without the decoder's screen-content switch
};

void RunScreen(const std::string& source, int qp, bool ibc, SScreenRun* out) {
  CoreRun run;
  run.inter_decision = MdInterMb;
  ASSERT_TRUE(run.Encode(ScreenParams(qp, ibc), source, kFrames)) << run.error << run.log.Dump();
  for (int f = 0; f < kFrames; ++f) {
    ASSERT_EQ(0, run.results[f].iResult) << "frame " << f << "\n" << run.log.Dump();
    out->bytes.push_back(static_cast<int64_t>(run.results[f].bytes.size()));
    out->total += out->bytes.back();
  }
  std::vector<uint8_t> stream;
  for (const auto& r : run.results) stream.insert(stream.end(), r.bytes.begin(), r.bytes.end());
  for (std::string md5 : run.Dumped()) out->reconstruction.push_back(md5.substr(md5.find_first_not_of(' ')));
  const wels_test::DecodedPictures parsed = wels_test::DecodeWithOurDecoder(stream, ibc);
  out->decoded = parsed.md5;
  out->states = parsed.states;
  out->decoded_as_standard = wels_test::DecodeWithOurDecoder(stream, false).md5;
  ASSERT_FALSE(parsed.slices.empty());
  ASSERT_EQ(parsed.slices.size(), parsed.headers.size());
  ASSERT_EQ(2, parsed.headers[0].type);
  for (const wels_test::DecodedMb& mb : parsed.slices[0])
    if (mb.type & 0x1F8) ++out->copied_in_idr;
  for (size_t s = 0; s < parsed.slices.size(); ++s) {
    // In a P slice the picture itself is the index after the list's.
    const wels_test::DecodedSlice& header = parsed.headers[s];
    for (const wels_test::DecodedMb& mb : parsed.slices[s]) {
      out->luma_coded += mb.luma_coded;
      out->transform_skipped += mb.transform_skipped;
      const bool inter = (mb.type & 0x1F8) != 0 && mb.type != 0x100;
      if (header.type == 0 && inter &&
          (mb.ref[0] == header.references || mb.ref[1] == header.references || mb.ref[2] == header.references ||
           mb.ref[3] == header.references))
        ++out->copied_in_p;
    }
  }
}

struct SSource {
  const char* name;
  std::string (*graph)();
  int qp;
  bool new_text_in_p;  // text that no earlier picture held appears in a P picture
};

class IntraBlockCopyTest : public ::testing::TestWithParam<SSource> {
 protected:
  void SetUp() override {
    if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "ffmpeg or x264 missing";
  }
};

TEST_P(IntraBlockCopyTest, DecodesToTheReconstructionAndSavesBytes) {
  const SSource& s = GetParam();
  SScreenRun with, without;
  RunScreen(s.graph(), s.qp, true, &with);
  RunScreen(s.graph(), s.qp, false, &without);
  ASSERT_EQ(static_cast<size_t>(kFrames), with.reconstruction.size());
  EXPECT_EQ(with.reconstruction, with.decoded);
  for (int32_t state : with.states) EXPECT_EQ(0, state);
  EXPECT_EQ(without.reconstruction, without.decoded);
  // Only the screen-content switch parses the copies of an I slice.
  EXPECT_NE(with.reconstruction, with.decoded_as_standard);
  // The IDR picture copies from itself: the glyphs repeat; a P picture
  // with new text copies from the part of itself already coded.
  EXPECT_GT(with.copied_in_idr, 0);
  EXPECT_EQ(0, without.copied_in_idr);
  if (s.new_text_in_p) {
    EXPECT_GT(with.copied_in_p, 0);
  }
  EXPECT_EQ(0, without.copied_in_p);
  // Glyph blocks whose residual costs less as samples skip the transform,
  // and the decoder reconstructs them as the encoder did (above).
  EXPECT_GT(with.transform_skipped, 0);
  EXPECT_EQ(0, without.transform_skipped);
  printf("[ %s ] P macroblocks copying from their picture %d, luma blocks with levels %d, without transform %d\n",
         s.name, with.copied_in_p, with.luma_coded, with.transform_skipped);
  EXPECT_LT(with.total, without.total) << "IDR " << with.bytes[0] << " against " << without.bytes[0];
}

const SSource kSources[] = {
    {"ScrollingTextWindow", wels_test::ScrollingTextWindow, 30, false},
    {"MovedTextWindow", wels_test::MovedTextWindow, 30, false},
    {"OpeningTextWindow", wels_test::OpeningTextWindow, 30, true},
};
INSTANTIATE_TEST_SUITE_P(Screens, IntraBlockCopyTest, ::testing::ValuesIn(kSources),
                         [](const ::testing::TestParamInfo<SSource>& info) { return std::string(info.param.name); });

// The first P picture after an IDR takes the QPs its static and scroll
// skips compare from the IDR picture: every macroblock of it holds its own.
// Rate control by quality moves the QP from macroblock to macroblock, so a
// slice's QP kept for all of them shows.
TEST(ScreenIntraPictureTest, KeepsTheQpOfEachMacroblockForTheNextPicture) {
  if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "ffmpeg or x264 missing";
  for (bool ibc : {false, true}) {
    SCOPED_TRACE(ibc ? "intra block copy" : "without intra block copy");
    SWelsEncParamExt params = ScreenParams(30, ibc);
    params.iRCMode = RC_QUALITY_MODE;
    params.iTargetBitrate = params.sSpatialLayers[0].iSpatialBitrate = 300000;
    CoreRun run;
    run.inter_decision = MdInterMb;
    std::vector<int> kept;
    run.before_frame = [&](sWelsEncCtx* context, int frame) {
      if (frame != 1) return;
      const SDqLayer* layer = context->ppDqLayerList[0];
      const SPicture* idr = context->ppRefPicListExt[0]->pShortRefList[0];
      for (int32_t mb = 0; mb < layer->iMbWidth * layer->iMbHeight; ++mb) kept.push_back(idr->pRefMbQp[mb]);
    };
    ASSERT_TRUE(run.Encode(params, wels_test::ScrollingTextWindow(), 2, false)) << run.error;
    ASSERT_EQ(static_cast<size_t>(22 * 18), kept.size());
    const wels_test::DecodedPictures parsed = wels_test::DecodeWithOurDecoder(run.results[0].bytes, ibc);
    ASSERT_EQ(1u, parsed.slices.size());
    const std::vector<wels_test::DecodedMb>& coded = parsed.slices[0];
    ASSERT_EQ(kept.size(), coded.size());
    std::set<int> qps;
    for (size_t mb = 0; mb < kept.size(); ++mb) {
      qps.insert(coded[mb].qp);
      ASSERT_EQ(coded[mb].qp, kept[mb]) << "macroblock " << mb;
    }
    EXPECT_GT(qps.size(), 1u) << "the macroblocks' QPs must differ";
  }
}

// What the feature search of a still screen's first P picture made of the
// IDR picture before it.
struct SActivation {
  int32_t plain = 0;  // the IDR's luma 4x4 blocks with levels coded with the transform
  int32_t skipped = 0;  // and without
  uint32_t score_before = 0;  // the search score before the P picture
  uint32_t score_after = 0;
  bool idr_active = false;  // the IDR picture searched by features and could skip the transform
  bool p_active = false;    // and the P picture
};

SActivation RunStillScreen(const std::string& source) {
  SActivation a;
  CoreRun run;
  run.inter_decision = MdInterMb;
  run.before_frame = [&](sWelsEncCtx* context, int frame) {
    const SDqLayer* layer = context->ppDqLayerList[0];
    const SSlice* slice = layer->ppSliceInLayer[0];
    if (frame == 1) {
      // The counts start at 0 and 1 for a picture that may skip the
      // transform, at 1 and 0 for one that may not.
      a.idr_active = slice->bFeatureSearchActive;
      a.plain = slice->iPlainTransformCount - (a.idr_active ? 0 : 1);
      a.skipped = slice->iSkipTransformCount - (a.idr_active ? 1 : 0);
      a.score_before = layer->pFeatureSearchPreparation->uiFeatureSearchScore;
      // The process-wide switch that turns the search on for every P
      // picture stays off: diagonal motion in the last picture.
      context->sCoreState.sStatistics[0].iZeroMvPercent = 0;
      context->sCoreState.sStatistics[0].iAxialMvPercent = 0;
      context->sCoreState.sStatistics[0].iDiagonalMvPercent = 100;
    }
    if (frame == 2) {
      a.p_active = slice->bFeatureSearchActive;
      a.score_after = layer->pFeatureSearchPreparation->uiFeatureSearchScore;
    }
  };
  EXPECT_TRUE(run.Encode(ScreenParams(30, true), source, 3, false)) << run.error;
  return a;
}

struct SStillScreen {
  const char* name;
  std::string graph;
  bool searches;  // the P picture searches by features
};

// A P picture of a screen that changed too little to ask for the feature
// search takes it only when the picture before coded more of its blocks
// with levels better without transform than with it: text does, smooth
// and photograph-like pictures do not.
TEST(ScreenFeatureSearchTest, FollowsTheShareOfBlocksCodedWithoutTransform) {
  if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "ffmpeg or x264 missing";
  const SStillScreen screens[] = {
      {"text window", "color=c=0x3a6ea5:s=352x288:r=30[d];" + wels_test::TextPage(256, 192, 0) + "[w];[d][w]overlay=x=48:y=48",
       true},
      {"waves", "nullsrc=s=352x288:r=30,format=yuv420p,geq=lum='128+90*sin(X/9)*sin(Y/7)+20*sin(X*1.3+Y*0.7)':cb=128:cr=128",
       false},
      {"fractal", "mandelbrot=s=352x288:r=30,trim=end_frame=1,tpad=stop_mode=clone:stop=10", false},
  };
  for (const SStillScreen& screen : screens) {
    const SActivation a = RunStillScreen(screen.graph);
    const std::string where = std::string(screen.name) + ": " + std::to_string(a.plain) + " blocks with, " +
                              std::to_string(a.skipped) + " without transform";
    printf("[ %s ] %s; search score %u -> %u\n", screen.name, where.c_str(), a.score_before, a.score_after);
    EXPECT_TRUE(a.idr_active) << where;
    EXPECT_EQ(screen.searches, a.p_active) << where;
    EXPECT_EQ(screen.searches, a.skipped > a.plain) << where;
    // Only a share of at least 2 (doubled after an intra picture) raises the score.
    if (screen.searches)
      EXPECT_GT(a.score_after, a.score_before) << where;
    else
      EXPECT_EQ(a.score_before, a.score_after) << where;
  }
}

}  // namespace
}  // namespace wels
