// Long-term references end to end: the marking cycle of a camera stream
// with the receiver's feedback as trace_headers reads it, the recovery from
// a confirmed reference with the pictures before it cut from the stream,
// and the feedback and recovery filters' answers.

#include "codec/encoder/ltr_marking.h"

#include <string.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "codec/encoder/core_run_test_support.h"
#include "codec/encoder/dq_layer.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/encoder_results.h"
#include "codec/encoder/inter_mb_decision.h"
#include "codec/encoder/layer_test_support.h"
#include "codec/encoder/param_sets.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/param_test_support.h"
#include "codec/encoder/picture.h"
#include "codec/encoder/ref_list.h"
#include "gtest/gtest.h"
#include "test/support/video_tools.h"

namespace wels {
namespace {

using wels_test::CoreRun;

constexpr int kMaxFrameNum = 1 << 15;

TEST(FrameNumOrderTest, WrapsAtMaxFrameNum) {
  struct {
    int64_t a, b;
    bool later;
  } cases[] = {
      {5, 4, true},   {4, 5, false},       {4, 4, false},  {0, kMaxFrameNum - 1, true},
      {kMaxFrameNum - 1, 0, false},        {kMaxFrameNum + 1, 0, false}, {3, -1, true},
      {kMaxFrameNum / 2 + 2, 1, false},    // more than half the range back counts as earlier
  };
  for (const auto& c : cases) EXPECT_EQ(c.later, FrameNumLater(c.a, c.b, kMaxFrameNum)) << c.a << " after " << c.b;
}

// A context with what the two option handlers read: two spatial layers,
// LTR on, one long-term reference in layer 0, IDR picture id 3.
class LtrFilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    memset(&context_, 0, sizeof context_);
    memset(&param_, 0, sizeof param_);
    memset(&sps_, 0, sizeof sps_);
    memset(list_, 0, sizeof list_);
    memset(ltr_, 0, sizeof ltr_);
    context_.sLogCtx = *log_.context();
    context_.pSvcParam = &param_;
    context_.pLtr = ltr_;
    context_.pActiveSps = &sps_;
    sps_.uiLog2MaxFrameNum = 15;
    param_.iSpatialLayerNum = 2;
    param_.bEnableLongTermReference = true;
    for (int d = 0; d < 2; ++d) {
      context_.ppRefPicListExt[d] = &list_[d];
      param_.sLayerInternals[d].uiIdrPicId = 3;
      param_.sLayerInternals[d].iFrameNum = 40;
      ltr_[d].uiLtrMarkState = 3;
      ltr_[d].iLtrMarkFbDelay = 15;
    }
    list_[0].uiLongRefCount = 1;
  }
  bool IdrFlag(int d) const { return param_.sLayerInternals[d].bEncCurFrmAsIdrFlag; }

  wels_test::LogRecorder log_;
  sWelsEncCtx context_;
  SWelsSvcCodingParam param_;
  SeqParamSet sps_;
  SRefList list_[2];
  SLTRState ltr_[2];
};

TEST_F(LtrFilterTest, RecoveryRequests) {
  struct {
    const char* name;
    bool ltr;
    SWelsLtrRecoverRequest request;
    bool result, idr0, idr1, recovery;
    const char* line;  // a part of a line it logs
  } cases[] = {
      {"valid", true, {1, 3, 0, 1, 0, 0, true}, true, false, false, true, "indicate long time no decodable frame"},
      {"valid, no long-term reference", true, {1, 3, 0, 1, 0, 1, true}, true, false, true, false,
       "pRefList->uiLongRefCount==0, force to encode IDR=1"},
      {"other frame numbers", true, {1, 3, 0, 7, 9, 0, true}, true, false, false, false, "ignored!"},
      {"no correct picture", true, {1, 3, 0, -1, 0, 0, true}, true, true, false, false, "iLastCorrectFrameNum == -1"},
      {"other IDR period", true, {1, 4, 0, 1, 0, 0, true}, true, true, false, false, "force to encode IDR frame?=1"},
      {"IDR not allowed", true, {1, 4, 0, 1, 0, 0, false}, true, false, false, false, "force to encode IDR frame?=0"},
      {"other feedback type", true, {2, 3, 0, 1, 0, 0, true}, true, false, false, false, nullptr},
      {"layer out of range", true, {1, 3, 0, 1, 0, 2, true}, false, false, false, false, nullptr},
      {"LTR off", false, {1, 3, 0, 1, 0, 5, true}, true, true, true, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    param_.bEnableLongTermReference = c.ltr;
    context_.iParasetState = 2;
    EXPECT_EQ(c.result, FilterLTRRecoveryRequest(&context_, &c.request));
    EXPECT_EQ(c.idr0, IdrFlag(0));
    EXPECT_EQ(c.idr1, IdrFlag(1));
    EXPECT_EQ(c.recovery, ltr_[0].bLtrRecoveryRequested);
    EXPECT_FALSE(ltr_[1].bLtrRecoveryRequested);
    if (c.line != nullptr) {
      EXPECT_TRUE(log_.AnyContains(c.line)) << log_.Dump();
    }
    if (c.request.iLastCorrectFrameNum == 1 && c.request.iLayerId == 1 && c.ltr) {
      EXPECT_EQ(0, context_.iParasetState);
    }
  }
}

TEST_F(LtrFilterTest, MarkingFeedback) {
  struct {
    const char* name;
    bool ltr;
    SWelsLtrMarkingFeedback feedback;
    uint32_t state;
    int32_t fb_frame_num, delay;
  } cases[] = {
      {"success", true, {LTR_MARKING_SUCCESS, 3, 32, 0}, 4, 32, 8},
      {"failure", true, {LTR_MARKING_FAILED, 3, 32, 0}, 5, 32, 8},
      {"number after the current one", true, {LTR_MARKING_SUCCESS, 3, 32000, 0}, 4, 32000, 40 + kMaxFrameNum - 32000},
      {"type 3", true, {3, 3, 32, 0}, 3, 0, 15},
      {"type 6", true, {6, 3, 32, 0}, 3, 0, 15},
      {"other IDR period", true, {LTR_MARKING_SUCCESS, 2, 32, 0}, 3, 0, 15},
      {"frame number out of range", true, {LTR_MARKING_SUCCESS, 3, kMaxFrameNum, 0}, 3, 0, 15},
      {"negative frame number", true, {LTR_MARKING_SUCCESS, 3, -2147483647 - 1, 0}, 3, 0, 15},
      {"layer out of range", true, {LTR_MARKING_SUCCESS, 3, 32, 2}, 3, 0, 15},
      {"LTR off", false, {LTR_MARKING_SUCCESS, 3, 32, 0}, 3, 0, 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    param_.bEnableLongTermReference = c.ltr;
    FilterLTRMarkingFeedback(&context_, &c.feedback);
    EXPECT_EQ(c.state, ltr_[0].uiLtrMarkState);
    EXPECT_EQ(c.fb_frame_num, ltr_[0].iLtrMarkFbFrameNum);
    EXPECT_EQ(c.delay, ltr_[0].iLtrMarkFbDelay);
  }
}

// The lossless screen scheme over a layer of two slices: four references,
// a GOP of one.
class ScreenMarkingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    layer_.SetSlices({20, 20});
    layer_.layer()->iMaxSliceNum = 2;
    param_ = wels_test::DefaultCodingParam();
    param_.iUsageType = SCREEN_CONTENT_REAL_TIME;
    param_.bEnableLongTermReference = true;
    param_.bIsLosslessLink = true;
    param_.iNumRefFrame = 4;
    param_.uiGopSize = 1;
    memset(&list_, 0, sizeof list_);
    memset(&ltr_, 0, sizeof ltr_);
    memset(&sps_, 0, sizeof sps_);
    sps_.uiLog2MaxFrameNum = 15;
    sWelsEncCtx* c = layer_.context();
    c->sLogCtx = *log_.context();
    c->pSvcParam = &param_;
    c->pLtr = &ltr_;
    c->ppRefPicListExt[0] = &list_;
    c->pCurDqLayer = layer_.layer();
    c->pActiveSps = &sps_;
    marking_.reset(NewLtrMarking(c));
    marking_->ResetLtrState(0);
  }
  std::vector<std::pair<int64_t, int64_t>> Operations(int slice) {
    const SWelsRefPicMarking& m = layer_.slice(slice)->sSliceHeaderExt.sSliceHeader.sRefMarking;
    std::vector<std::pair<int64_t, int64_t>> ops;
    for (int i = 0; i < m.uiMmcoCount; ++i) {
      const auto& op = m.SMmcoRef[i];
      ops.emplace_back(op.iMmcoType, op.iMmcoType == 4 ? op.iMaxLongTermFrameIdx + 1 : op.iLongTermFrameIdx);
    }
    return ops;
  }

  wels_test::LogRecorder log_;
  wels_test::Layer layer_{10, 4, 0};
  SWelsSvcCodingParam param_;
  SRefList list_;
  SLTRState ltr_;
  SeqParamSet sps_;
  std::unique_ptr<IWelsLtrMarking> marking_;
};

TEST_F(ScreenMarkingTest, SceneReferencesAlternateBetweenTwoIndexes) {
  layer_.context()->bCurFrameSceneLtr = true;
  for (const int expected : {0, 1, 0, 1}) {
    marking_->MarkPicScreen();
    EXPECT_TRUE(ltr_.bLtrMarkingFlag);
    EXPECT_EQ(expected, ltr_.iCurLtrIdx);
    EXPECT_EQ(expected, ltr_.iLtrIdxOfTemporalLayer[0]);
    const std::vector<std::pair<int64_t, int64_t>> ops = {{4, 3}, {6, expected}};
    EXPECT_EQ(ops, Operations(0));
    EXPECT_EQ(ops, Operations(1));
  }
}

TEST_F(ScreenMarkingTest, OtherPicturesTakeAFreeSlotOrTheOldest) {
  SPicture pictures[3] = {};
  for (int i = 0; i < 3; ++i) {
    pictures[i].bUsedAsRef = pictures[i].bIsLongRef = true;
    pictures[i].iFrameNum = 10 + i;
    pictures[i].iLongTermPicNum = i;
  }
  list_.pLongRefList[0] = &pictures[0];
  list_.pLongRefList[2] = &pictures[2];
  list_.uiLongRefCount = 2;
  layer_.context()->iFrameNum = 20;
  marking_->MarkPicScreen();
  EXPECT_FALSE(ltr_.bLtrMarkingFlag);
  EXPECT_EQ(1, ltr_.iCurLtrIdx);  // the empty slot
  list_.pLongRefList[1] = &pictures[1];
  list_.uiLongRefCount = 3;
  marking_->MarkPicScreen();
  EXPECT_EQ(0, ltr_.iCurLtrIdx);  // frame 10, the farthest back
  EXPECT_EQ((std::vector<std::pair<int64_t, int64_t>>{{4, 3}, {6, 0}}), Operations(1));
  // A frame number out of range ends the step: no marking is written.
  pictures[1].iFrameNum = 1 << 30;
  marking_->MarkPicScreen();
  EXPECT_TRUE(log_.Has(WELS_LOG_ERROR, "WelsMarkPicScreen, Invalid Frame Number")) << log_.Dump();
  EXPECT_TRUE(Operations(0).empty());
  EXPECT_TRUE(Operations(1).empty());
}

// The marking operations and the reference modification of each slice.
struct SSliceTrace {
  int64_t frame_num = -1;
  std::vector<std::pair<int64_t, int64_t>> mmco;  // operation, its value
  std::vector<std::pair<int64_t, int64_t>> modification;  // idc, its value
};

std::vector<SSliceTrace> SliceTraces(const std::string& path) {
  std::vector<SSliceTrace> slices;
  for (const kiv_test::TraceSection& s : kiv_test::TraceHeaders(path)) {
    if (s.title.find("Slice") == std::string::npos) continue;
    SSliceTrace t;
    t.frame_num = s.Get("frame_num").value_or(-1);
    for (size_t i = 0; i < s.fields.size(); ++i) {
      const std::string& name = s.fields[i].first;
      const int64_t value = s.fields[i].second;
      const int64_t next = i + 1 < s.fields.size() ? s.fields[i + 1].second : -1;
      if (name.rfind("memory_management_control_operation", 0) == 0) {
        t.mmco.emplace_back(value, value == 0 ? 0 : next);
      } else if (name.rfind("modification_of_pic_nums_idc", 0) == 0) {
        t.modification.emplace_back(value, value == 3 ? 0 : next);
      }
    }
    slices.push_back(t);
  }
  return slices;
}

SWelsEncParamExt LtrCamera() {
  SWelsEncParamExt p = CoreRun::Coded(176, 144, 30, 0, SM_SINGLE_SLICE, 1);
  p.bEnableLongTermReference = true;
  p.iLtrMarkPeriod = 30;
  return p;
}

// Screen content at 352x288, QP 26, over a lossless link.
SWelsEncParamExt LosslessScreen(bool long_term_references) {
  SWelsEncParamExt p = CoreRun::Coded(352, 288, 26, 0, SM_SINGLE_SLICE, 1);
  p.iUsageType = SCREEN_CONTENT_REAL_TIME;
  p.bIsLosslessLink = true;
  p.bEnableLongTermReference = long_term_references;
  return p;
}

using LtrStreamTest = ::testing::Test;

// Marking at the 32nd P picture after the IDR; a success feedback confirms
// it, and the next marking, at the 31st P picture after it, takes the other
// index. ffmpeg decodes the whole stream to the reconstruction.
TEST_F(LtrStreamTest, MarkingCycleWithFeedback) {
  if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "ffmpeg missing";
  CoreRun run;
  std::map<int, SLTRState> states;  // before the frame
  run.before_frame = [&states](sWelsEncCtx* context, int f) {
    states[f] = context->pLtr[0];
    if (f == 35) {
      SWelsLtrMarkingFeedback fb = {LTR_MARKING_SUCCESS, context->pSvcParam->sLayerInternals[0].uiIdrPicId, 32, 0};
      FilterLTRMarkingFeedback(context, &fb);
    }
  };
  run.inter_decision = MdInterMb;
  ASSERT_TRUE(run.Encode(LtrCamera(), "testsrc2", 70)) << run.error << run.log.Dump();
  for (const auto& r : run.results) ASSERT_EQ(0, r.iResult) << run.log.Dump();
  EXPECT_EQ("", run.DecodeErrors());
  EXPECT_EQ(run.Dumped(), run.Decoded());

  const std::vector<SSliceTrace> slices = SliceTraces(run.StreamPath());
  ASSERT_EQ(70u, slices.size());
  const std::vector<std::pair<int64_t, int64_t>> first = {{4, 2}, {1, 0}, {6, 1}, {0, 0}};
  const std::vector<std::pair<int64_t, int64_t>> second = {{4, 2}, {1, 0}, {6, 0}, {0, 0}};
  for (int f = 1; f < 70; ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    if (f == 32) {
      EXPECT_EQ(first, slices[f].mmco);
    } else if (f == 63) {
      EXPECT_EQ(second, slices[f].mmco);
    } else {
      EXPECT_TRUE(slices[f].mmco.empty());
    }
  }
  // The picture after a marked one names it by its long-term number.
  EXPECT_EQ((std::vector<std::pair<int64_t, int64_t>>{{2, 0}, {3, 0}}), slices[1].modification);
  EXPECT_EQ((std::vector<std::pair<int64_t, int64_t>>{{2, 1}, {3, 0}}), slices[33].modification);
  EXPECT_EQ((std::vector<std::pair<int64_t, int64_t>>{{0, 0}, {3, 0}}), slices[34].modification);
  // The feedback arrived after frame 34 and counts from it.
  EXPECT_EQ(3u, states[36].uiLtrMarkState);
  EXPECT_EQ(2, states[36].iLtrMarkFbDelay);
  EXPECT_EQ(2, states[36].iLTRMarkSuccessNum);
  EXPECT_EQ(0, states[36].iCurLtrIdx);
  EXPECT_TRUE(states[36].bLtrMarkEnabled);
}

// With three temporal layers only layer-0 pictures are marked, the 32nd
// after the IDR, and the short-term picture given up is two picture numbers
// back; the encoder's own confirmation files it without feedback.
TEST_F(LtrStreamTest, TemporalLayersMarkLayerZero) {
  if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "ffmpeg missing";
  for (const bool initiative : {false, true}) {
    SCOPED_TRACE(initiative ? "encoder-initiated" : "receiver feedback");
    SWelsEncParamExt p = LtrCamera();
    p.iTemporalLayerNum = 3;
    p.bEncInitiativeLTR = initiative;
    CoreRun run;
    std::map<int, SLTRState> states;
    run.before_frame = [&states](sWelsEncCtx* context, int f) { states[f] = context->pLtr[0]; };
    ASSERT_TRUE(run.Encode(p, "testsrc2", 140)) << run.error << run.log.Dump();
    EXPECT_EQ("", run.DecodeErrors());
    EXPECT_EQ(run.Dumped(), run.Decoded());
    const std::vector<SSliceTrace> slices = SliceTraces(run.StreamPath());
    ASSERT_EQ(140u, slices.size());
    for (int f = 1; f < 140; ++f) {
      SCOPED_TRACE("frame " + std::to_string(f));
      if (f == 128) {
        EXPECT_EQ((std::vector<std::pair<int64_t, int64_t>>{{4, 2}, {1, 1}, {6, 1}, {0, 0}}), slices[f].mmco);
      } else {
        EXPECT_TRUE(slices[f].mmco.empty());
      }
    }
    // Confirmed at the next layer-0 picture only by the encoder itself.
    EXPECT_EQ(initiative ? 2 : 1, states[133].iLTRMarkSuccessNum);
  }
}

// Without feedback the marked picture is dropped after twice the assumed
// delay of 15 frame numbers, and marking starts again; a failure feedback
// drops it at once.
TEST_F(LtrStreamTest, UnconfirmedAndFailedMarkingsAreDropped) {
  if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "ffmpeg missing";
  for (const bool fail : {false, true}) {
    SCOPED_TRACE(fail ? "failure feedback" : "no feedback");
    CoreRun run;
    std::map<int, uint8_t> long_counts;  // before the frame
    run.before_frame = [&](sWelsEncCtx* context, int f) {
      long_counts[f] = context->ppRefPicListExt[0]->uiLongRefCount;
      if (fail && f == 34) {
        SWelsLtrMarkingFeedback fb = {LTR_MARKING_FAILED, context->pSvcParam->sLayerInternals[0].uiIdrPicId, 32, 0};
        FilterLTRMarkingFeedback(context, &fb);
      }
    };
    ASSERT_TRUE(run.Encode(LtrCamera(), "testsrc2", 70)) << run.error << run.log.Dump();
    EXPECT_EQ(run.Dumped(), run.Decoded());
    EXPECT_EQ(1, long_counts[33]);  // the IDR picture
    EXPECT_EQ(2, long_counts[34]);  // and the marked one
    const int dropped_after = fail ? 34 : 63;
    EXPECT_EQ(2, long_counts[dropped_after]);
    EXPECT_EQ(1, long_counts[dropped_after + 1]);
    const std::vector<SSliceTrace> slices = SliceTraces(run.StreamPath());
    ASSERT_EQ(70u, slices.size());
    int marked = 0;
    for (int f = 33; f < 70; ++f) marked += slices[f].mmco.empty() ? 0 : 1;
    EXPECT_EQ(1, marked);  // once marking is enabled again and the period has passed
    for (int f = 1; f < 70; ++f) EXPECT_EQ(videoFrameTypeP, run.results[f].eFrameType) << "frame " << f;
  }
}

// The list emptied: the confirmation of frame 32 takes the IDR picture
// out, a failure feedback frame 32; the next marking (frame 63) is never
// confirmed and is dropped after twice the last delay, and with it the
// last long-term reference: the picture after that is an IDR picture.
TEST_F(LtrStreamTest, EmptiedListAsksForAnIdrPicture) {
  if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "ffmpeg missing";
  CoreRun run;
  std::map<int, uint8_t> long_counts;  // before the frame
  run.before_frame = [&long_counts](sWelsEncCtx* context, int f) {
    long_counts[f] = context->ppRefPicListExt[0]->uiLongRefCount;
    const uint32_t idr = context->pSvcParam->sLayerInternals[0].uiIdrPicId;
    if (f == 34 || f == 40) {
      SWelsLtrMarkingFeedback fb = {f == 34 ? LTR_MARKING_SUCCESS : LTR_MARKING_FAILED, idr, 32, 0};
      FilterLTRMarkingFeedback(context, &fb);
    }
  };
  constexpr int kFrames = 100;
  ASSERT_TRUE(run.Encode(LtrCamera(), "testsrc2", kFrames)) << run.error << run.log.Dump();
  int idr = -1;
  for (int f = 1; f < kFrames && idr < 0; ++f) idr = run.results[f].eFrameType == videoFrameTypeIDR ? f : -1;
  EXPECT_GT(idr, 64);
  EXPECT_EQ(0, long_counts[idr]);
  EXPECT_EQ(1, long_counts[idr - 1]);
  EXPECT_EQ(run.Dumped(), run.Decoded());
}

// The receiver lost everything after a confirmed long-term reference: the
// recovery picture predicts from it alone, and ffmpeg, fed the stream with
// the pictures in between cut out, decodes the recovery picture and those
// after it to the reconstruction.
TEST_F(LtrStreamTest, RecoveryFromTheConfirmedReference) {
  if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "ffmpeg missing";
  constexpr int kFrames = 52;
  constexpr int kRecovery = 45;
  CoreRun run;
  run.inter_decision = MdInterMb;
  run.before_frame = [](sWelsEncCtx* context, int f) {
    const uint32_t idr = context->pSvcParam->sLayerInternals[0].uiIdrPicId;
    if (f == 34) {
      SWelsLtrMarkingFeedback fb = {LTR_MARKING_SUCCESS, idr, 32, 0};
      FilterLTRMarkingFeedback(context, &fb);
    }
    if (f == kRecovery) {
      SWelsLtrRecoverRequest request = {1, idr, 0, 1, 0, 0, true};
      EXPECT_TRUE(FilterLTRRecoveryRequest(context, &request));
    }
  };
  ASSERT_TRUE(run.Encode(LtrCamera(), "testsrc2", kFrames)) << run.error << run.log.Dump();
  for (int f = 1; f < kFrames; ++f) ASSERT_EQ(videoFrameTypeP, run.results[f].eFrameType) << "frame " << f;
  const std::vector<SSliceTrace> slices = SliceTraces(run.StreamPath());
  ASSERT_EQ(static_cast<size_t>(kFrames), slices.size());
  EXPECT_EQ((std::vector<std::pair<int64_t, int64_t>>{{2, 1}, {3, 0}}), slices[kRecovery].modification);
  EXPECT_EQ((std::vector<std::pair<int64_t, int64_t>>{{0, 0}, {3, 0}}), slices[kRecovery + 1].modification);
  EXPECT_NE(std::string::npos, run.log.Dump().find("WelsBuildRefList pRef is LTR!"));

  std::vector<uint8_t> cut;
  for (int f = 0; f < kFrames; ++f) {
    if (f > 32 && f < kRecovery) continue;
    cut.insert(cut.end(), run.results[f].bytes.begin(), run.results[f].bytes.end());
  }
  const std::string cut_path = run.StreamPath() + ".cut.264";
  ASSERT_TRUE(kiv_test::WriteFileBytes(cut_path, cut));
  const std::vector<std::string> decoded = kiv_test::FrameMd5(cut_path, {"-f", "h264"});
  const std::vector<std::string> dumped = run.Dumped();
  ASSERT_EQ(static_cast<size_t>(kFrames), dumped.size());
  const size_t tail = kFrames - kRecovery;
  ASSERT_GE(decoded.size(), tail);
  EXPECT_EQ(std::vector<std::string>(dumped.end() - tail, dumped.end()),
            std::vector<std::string>(decoded.end() - tail, decoded.end()));
}

// The source turns to its negative for frames 8 to 11 and back at frame 12,
// where the receiver asks for recovery: that picture is predicted from the
// confirmed long-term reference (the IDR picture), so its scene change is
// measured against that picture's source, which it matches, not against the
// negative before it.
TEST_F(LtrStreamTest, RecoverySceneChangeMeasuresAgainstTheLongTermSource) {
  if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "ffmpeg missing";
  constexpr int kRecovery = 12;
  CoreRun run;
  std::map<int, bool> scene_change;  // of the frame before
  run.before_frame = [&scene_change](sWelsEncCtx* context, int f) {
    scene_change[f - 1] = context->pVaa->bSceneChangeFlag;
    if (f == kRecovery) {
      SWelsLtrRecoverRequest request = {1, context->pSvcParam->sLayerInternals[0].uiIdrPicId, 0, 1, 0, 0, true};
      EXPECT_TRUE(FilterLTRRecoveryRequest(context, &request));
    }
  };
  const std::string negated = "if(between(N,8,11),255-lum(X,Y),lum(X,Y))";
  const std::string graph = "testsrc2=size=176x144:rate=30,format=yuv420p,geq=lum='" + negated +
                            "':cb='cb(X,Y)':cr='cr(X,Y)'";
  ASSERT_TRUE(run.Encode(LtrCamera(), graph, kRecovery + 2)) << run.error << run.log.Dump();
  EXPECT_TRUE(scene_change[8]) << "the negative against the picture before it";
  EXPECT_FALSE(scene_change[kRecovery]) << run.log.Dump();
  EXPECT_NE(std::string::npos, run.log.Dump().find("WelsBuildRefList pRef is LTR!"));
  EXPECT_EQ(run.Dumped(), run.Decoded());
}

// Feedback at random: successes and failures for recent frame numbers,
// some for pictures never marked, and recovery requests; with a short
// marking period the whole cycle runs many times, and every picture still
// decodes to the reconstruction. (A new marking under the index of a
// picture still listed used to leave that picture behind for a recovery,
// though the receiver had given the index to the new one.)
TEST_F(LtrStreamTest, RandomFeedbackKeepsTheStreamDecodable) {
  if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "ffmpeg missing";
  for (const int temporal_layers : {1, 2}) {
    SCOPED_TRACE("temporal layers " + std::to_string(temporal_layers));
    SWelsEncParamExt p = LtrCamera();
    p.iLtrMarkPeriod = 3;
    p.iTemporalLayerNum = temporal_layers;
    CoreRun run;
    run.inter_decision = MdInterMb;
    std::mt19937 random(7 + temporal_layers);
    int recoveries = 0;
    run.before_frame = [&](sWelsEncCtx* context, int) {
      const SSpatialLayerInternal& layer = context->pSvcParam->sLayerInternals[0];
      const int kind = static_cast<int>(random() % 8);
      if (kind < 3) {
        const uint32_t type = kind == 0 ? LTR_MARKING_FAILED : LTR_MARKING_SUCCESS;
        SWelsLtrMarkingFeedback fb = {type, layer.uiIdrPicId, layer.iFrameNum - static_cast<int>(random() % 6), 0};
        FilterLTRMarkingFeedback(context, &fb);
      } else if (kind == 3) {
        SWelsLtrRecoverRequest request = {1, layer.uiIdrPicId, 0, 1, 0, 0, true};
        FilterLTRRecoveryRequest(context, &request);
        ++recoveries;
      }
    };
    ASSERT_TRUE(run.Encode(p, "testsrc2", 90)) << run.error << run.log.Dump();
    // A recovery request while nothing is confirmed leaves the picture
    // without a reference: it is dropped (8) and the next one is an IDR.
    for (size_t f = 0; f < run.results.size(); ++f) {
      const int result = run.results[f].iResult;
      EXPECT_TRUE(result == 0 || result == ENC_RETURN_CORRECTED) << "frame " << f << ": " << result;
      if (result == ENC_RETURN_CORRECTED && f + 1 < run.results.size()) {
        EXPECT_EQ(videoFrameTypeIDR, run.results[f + 1].eFrameType) << "frame " << f + 1;
      }
    }
    EXPECT_GT(recoveries, 5);
    EXPECT_EQ("", run.DecodeErrors());
    EXPECT_EQ(run.Dumped(), run.Decoded());
    EXPECT_NE(std::string::npos, run.log.Dump().find("WelsBuildRefList pRef is LTR!"));
  }
}

// Screen content over the lossless link: every picture a long-term
// reference, the scene references among them, as ffmpeg decodes them.
TEST_F(LtrStreamTest, LosslessScreenStreamDecodes) {
  if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "ffmpeg missing";
  const SWelsEncParamExt p = LosslessScreen(true);
  CoreRun run;
  run.inter_decision = MdInterMb;
  const char* pattern =
      "cellauto=s=352x288:rule=110:rate=30:full=0,trim=start_frame=300,setpts=PTS-STARTPTS,"
      "scroll=vertical=0.01:horizontal=0.005";
  ASSERT_TRUE(run.Encode(p, pattern, 20)) << run.error << run.log.Dump();
  for (const auto& r : run.results) ASSERT_EQ(0, r.iResult) << run.log.Dump();
  EXPECT_EQ("", run.DecodeErrors());
  EXPECT_EQ(run.Dumped(), run.Decoded());
  const std::vector<SSliceTrace> slices = SliceTraces(run.StreamPath());
  ASSERT_EQ(20u, slices.size());
  for (size_t f = 1; f < slices.size(); ++f) {
    ASSERT_EQ(3u, slices[f].mmco.size()) << "frame " << f;
    EXPECT_EQ(4, slices[f].mmco[0].first);
    EXPECT_EQ(6, slices[f].mmco[1].first);
  }
}

// Two screens in turn, A B A B: over the lossless link every picture is a
// long-term reference, and each picture from the third on predicts from
// the one two back, its own screen, not from the picture before it; it
// costs a few bytes where the newest reference alone (the link without
// long-term references) codes the whole screen again. Each slice names
// its one reference by its long-term number, one index active; ffmpeg
// decodes the stream to the reconstruction.
TEST_F(LtrStreamTest, AlternatingScreensPredictFromTheMatchingOlderPicture) {
  if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "ffmpeg missing";
  constexpr int kFrames = 12;
  const char* pattern =
      "testsrc2=s=352x288:r=30,trim=end_frame=1,loop=loop=-1:size=1[a];"
      "mandelbrot=s=352x288:r=30,trim=end_frame=1,loop=loop=-1:size=1[b];[a][b]overlay=enable='mod(n\\,2)'";
  int64_t later_bytes[2] = {0, 0};  // frames 2.. with and without long-term references
  for (const bool ltr : {true, false}) {
    SCOPED_TRACE(ltr ? "long-term references" : "newest reference only");
    const SWelsEncParamExt p = LosslessScreen(ltr);
    CoreRun run;
    run.inter_decision = MdInterMb;
    int32_t num_ref_frame = 0;
    run.before_frame = [&num_ref_frame](sWelsEncCtx* context, int) {
      num_ref_frame = context->pSvcParam->iNumRefFrame;
    };
    ASSERT_TRUE(run.Encode(p, pattern, kFrames)) << run.error << run.log.Dump();
    for (const auto& r : run.results) ASSERT_EQ(0, r.iResult) << run.log.Dump();
    EXPECT_EQ("", run.DecodeErrors());
    EXPECT_EQ(run.Dumped(), run.Decoded());
    for (int f = 2; f < kFrames; ++f) later_bytes[ltr ? 0 : 1] += static_cast<int64_t>(run.results[f].bytes.size());
    if (!ltr) continue;

    EXPECT_EQ(5, num_ref_frame);  // four long-term places and the one being coded
    const std::vector<kiv_test::TraceSection> sections = kiv_test::TraceHeaders(run.StreamPath());
    std::vector<const kiv_test::TraceSection*> slice_sections;
    for (const kiv_test::TraceSection& s : sections) {
      if (s.title.find("Slice") != std::string::npos) slice_sections.push_back(&s);
      if (s.title.find("Sequence Parameter Set") != std::string::npos)
        EXPECT_EQ(num_ref_frame, s.Get("max_num_ref_frames").value_or(-1));
    }
    const std::vector<SSliceTrace> slices = SliceTraces(run.StreamPath());
    ASSERT_EQ(static_cast<size_t>(kFrames), slices.size());
    ASSERT_EQ(slices.size(), slice_sections.size());
    std::vector<int64_t> index(kFrames, 0);  // each picture's long-term index; the IDR picture's is 0
    for (int f = 1; f < kFrames; ++f) {
      SCOPED_TRACE("frame " + std::to_string(f));
      ASSERT_EQ(3u, slices[f].mmco.size());
      ASSERT_EQ(6, slices[f].mmco[1].first);
      index[f] = slices[f].mmco[1].second;
      // One index active: the header overrides the parameter set's count
      // below the sequence's reference frames with a count of one.
      EXPECT_EQ(1, slice_sections[f]->Get("num_ref_idx_active_override_flag").value_or(-1));
      EXPECT_EQ(0, slice_sections[f]->Get("num_ref_idx_l0_active_minus1").value_or(-1));
      const int64_t reference = f == 1 ? index[0] : index[f - 2];
      EXPECT_EQ((std::vector<std::pair<int64_t, int64_t>>{{2, reference}, {3, 0}}), slices[f].modification);
      if (f >= 2) EXPECT_LT(run.results[f].bytes.size() * 50, run.results[1].bytes.size());
    }
  }
  printf("frames 2..%d: %lld bytes from the matching older picture, %lld from the newest\n", kFrames - 1,
         static_cast<long long>(later_bytes[0]), static_cast<long long>(later_bytes[1]));
  EXPECT_LT(later_bytes[0] * 50, later_bytes[1]);
}

}  // namespace
}  // namespace wels
