// Intra block copy on screen content: our decoder, with its screen-content
// switch, decodes the streams to the encoder's reconstruction frame for
// frame, and the copies save bytes against the same stream without them.

#include <stdint.h>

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
#include "codec/encoder/screen_test_sources.h"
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
  for (const wels_test::DecodedMb& mb : parsed.slices[0])
    if (mb.type & 0x1F8) ++out->copied_in_idr;
}

struct SSource {
  const char* name;
  std::string (*graph)();
  int qp;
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
  // The IDR picture copies from itself: the glyphs repeat.
  EXPECT_GT(with.copied_in_idr, 0);
  EXPECT_EQ(0, without.copied_in_idr);
  EXPECT_LT(with.total, without.total) << "IDR " << with.bytes[0] << " against " << without.bytes[0];
}

const SSource kSources[] = {
    {"ScrollingTextWindow", wels_test::ScrollingTextWindow, 30},
    {"MovedTextWindow", wels_test::MovedTextWindow, 30},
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

}  // namespace
}  // namespace wels
