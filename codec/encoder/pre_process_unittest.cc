/*
 * Drives the pre-processing through a scripted framework that logs its calls, so the tests can
 * check the order of Set, Process and Get as well as the pictures passed in. The fixture owns the
 * parameters, the context and the analysis record that the object under test works on. Parameters
 * are set before the object is made, because the picture lists are sized from them. Teardown frees
 * the pictures and expects the memory manager to be back at zero. A derived fixture adds a screen
 * source list with two prepared references, and the closing test runs the real framework on the
 * largest picture size.
 */
#include "codec/encoder/pre_process.h"

#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "codec/api/codec_def.h"
#include "codec/common/memory_align.h"
#include "codec/encoder/encoder_services.h"
#include "codec/encoder/param_test_support.h"
#include "codec/encoder/picture.h"
#include "codec/encoder/rc_state.h"
#include "codec/encoder/ref_list.h"
#include "codec/encoder/vaa_frame_info.h"
#include "codec/processing/video_processing.h"
#include "codec/processing/vp_params.h"

namespace wels {
namespace {

// Records each call; Process answers process_result, Get of method 3
// writes idc.
class ScriptedVp : public WelsVP::IWelsVP {
 public:
  int32_t Init(int32_t, void*) override { return 0; }
  int32_t Uninit(int32_t) override { return 0; }
  int32_t Flush(int32_t) override { return 0; }
  // Keeps copies of the two views, because callers such as SceneChangeDetect build them on their
  // own stack. The plane pointers inside still lead to the real pictures, which is how the tests
  // tell pictures apart.
  int32_t Process(int32_t method, WelsVP::VpPicture* src, WelsVP::VpPicture* dst) override {
    calls.push_back("Process(" + std::to_string(method) + ")");
    // The luma pointers are stored in call order, so this list shows which candidates were
    // measured and which came first.
    if (method == WelsVP::kVpMethodSceneChangeScreen && dst != nullptr) screen_refs.push_back(dst->pPixel[0]);
    last_src = *src;
    // A call without a second picture stores an empty view, so the reference of an earlier call
    // cannot be mistaken for this one's.
    last_dst = dst != nullptr ? *dst : WelsVP::VpPicture{};
    return process_result;
  }
  int32_t Get(int32_t method, void* param) override {
    calls.push_back("Get(" + std::to_string(method) + ")");
    // Answers are used up from the front, one per Get. Once they run out the report keeps the
    // caller's zeros, which SceneChangeDetect reads as no changed blocks, and its search ends.
    if (method == WelsVP::kVpMethodSceneChangeScreen && !screen_results.empty()) {
      auto* report = static_cast<WelsVP::SceneChangeReport*>(param);
      report->iMotionBlockNum = screen_results.front().first;
      report->iFrameComplexity = screen_results.front().second;
      screen_results.erase(screen_results.begin());
    }
    if (method != WelsVP::kVpMethodSceneChangeVideo) return 0;
    auto* report = static_cast<WelsVP::SceneChangeReport*>(param);
    // Must be read before idc is written below, or the record would no longer show what the caller
    // passed in.
    record_was_zero =
        report->eSceneChangeIdc == 0 && report->iMotionBlockNum == 0 && report->pStaticBlockIdc == nullptr;
    report->eSceneChangeIdc = idc;
    return 0;
  }
  int32_t Set(int32_t method, void* param) override {
    calls.push_back("Set(" + std::to_string(method) + ")");
    // The parameter is read as two doubles, gain and then offset. They are copied because the
    // pointer need not outlive the call.
    if (method == WelsVP::kVpMethodPxfEq) memcpy(eq, param, sizeof eq);
    return 0;
  }
  int32_t SpecialFeature(int32_t, void*, void*) override { return 0; }

  std::vector<std::string> calls;
  int32_t process_result = 0;
  // Large by default, so a detection that does run shows up as a scene change.
  int32_t idc = WelsVP::kSceneChangeLarge;
  bool record_was_zero = false;
  WelsVP::VpPicture last_src{}, last_dst{};
  double eq[2] = {};
  // Method 4: the (changed blocks, complexity) each Get answers, and the
  // reference of each Process.
  std::vector<std::pair<int32_t, int64_t>> screen_results;
  std::vector<void*> screen_refs;
};

// The factory's lambdas capture nothing, so the object they hand out and the count of destructions
// are kept in globals.
ScriptedVp* g_next_vp = nullptr;
int g_destroyed = 0;
// Destroying only counts: the scripted object is a member of the fixture and must not be deleted
// here. A null g_next_vp plays a creation that fails.
const SVpFactory kScripted = {[]() -> WelsVP::IWelsVP* { return g_next_vp; },
                              [](WelsVP::IWelsVP*) { ++g_destroyed; }};

class PreProcessTest : public ::testing::Test {
 protected:
  PreProcessTest() : memory_(16) {}
  // The globals outlive a test, so they are set afresh here together with the pointers into this
  // fixture.
  void SetUp() override {
    param_ = wels_test::DefaultCodingParam(1280, 720);
    context_.pSvcParam = &param_;
    context_.pVaa = &vaa_;
    context_.pMemAlign = &memory_;
    context_.sLogCtx = *log_.context();
    g_destroyed = 0;
    g_next_vp = &vp_;
  }
  // Pictures go before the object that lists them, then the memory check catches a picture left
  // behind. A test that deletes the object itself has to leave pre_ null or pointing to a new one,
  // or it would be freed twice.
  void TearDown() override {
    if (pre_ != nullptr) pre_->FreeSpatialPictures(&context_);
    delete pre_;
    EXPECT_EQ(0u, memory_.GetMemoryUsage());
  }
  // Call this after the parameters are set, since the allocation reads them. It overwrites pre_,
  // so an earlier object has to be freed first.
  CWelsPreProcess* Make() {
    pre_ = CWelsPreProcess::Create(&context_, kScripted);
    EXPECT_EQ(0, pre_->AllocSpatialPictures(&context_, &param_));
    return pre_;
  }

  CMemoryAlign memory_;
  wels_test::LogRecorder log_;
  SWelsSvcCodingParam param_;
  sWelsEncCtx context_{};
  SVAAFrameInfo vaa_{};
  ScriptedVp vp_;
  CWelsPreProcess* pre_ = nullptr;
};

// Separates the pictures allocated from those in use. In the camera cases the difference is the
// number of long-term references, such as 6 against 4 with two of them, and the source sits at the
// last entry in use. Screen content has its source at entry 0 instead.
TEST_F(PreProcessTest, PictureCountsFollowTheParameters) {
  struct Case {
    const char* name;
    int32_t usage, highest_tid, ltr;
    bool mem_red;
    int32_t count, in_use, source_index;
  } cases[] = {
      {"camera", CAMERA_VIDEO_REAL_TIME, 0, 0, false, 3, 3, 2},
      {"camera, memory reduced", CAMERA_VIDEO_REAL_TIME, 0, 0, true, 2, 2, 1},
      {"camera, three temporal ids, two LTR", CAMERA_VIDEO_REAL_TIME, 2, 2, false, 6, 4, 3},
      {"screen", SCREEN_CONTENT_REAL_TIME, 0, 0, false, 3, 1, 0},
  };
  for (const Case& c : cases) {
    param_.iUsageType = c.usage;
    param_.sLayerInternals[0].iHighestTemporalId = c.highest_tid;
    param_.iLTRRefNum = c.ltr;
    param_.bEnableMemRed = c.mem_red;
    log_.Clear();
    Make();
    EXPECT_TRUE(log_.Has(WELS_LOG_WARNING, std::string("bEnableMemRed=") + (c.mem_red ? "1" : "0"))) << c.name;
    EXPECT_EQ(c.count, pre_->SpatialPicCount(0)) << c.name;
    EXPECT_EQ(c.in_use - 1, pre_->PicsInUseMinusOne(0)) << c.name;
    EXPECT_EQ(pre_->SpatialPic(0, c.source_index), pre_->GetLayerSourcePicture(0)) << c.name;
    // Looks at the last allocated entry, so the pictures beyond those in use are known to exist at
    // the layer's size too.
    EXPECT_EQ(1280, pre_->SpatialPic(0, c.count - 1)->iWidthInPixel) << c.name;
    // The reset sets up the last pictures that the next two checks read.
    ASSERT_EQ(0, pre_->ResetForSource(&context_, 1280, 720));
    const bool screen = c.usage == SCREEN_CONTENT_REAL_TIME;
    // For camera content the last picture starts as the entry just before the source: entry 1 when
    // three are in use. Screen content has none.
    EXPECT_EQ(screen ? nullptr : pre_->SpatialPic(0, c.in_use - 2), pre_->LastPicture(0, 0)) << c.name;
    EXPECT_EQ(nullptr, pre_->LastPicture(0, 1)) << c.name;
    pre_->FreeSpatialPictures(&context_);
    EXPECT_EQ(nullptr, pre_->SpatialPic(0, 0));
    delete pre_;
    pre_ = nullptr;
  }
}

// The source is fitted into the layer with its shape kept. 1000x100 in 640x480 is limited by
// width, giving 100 * 640 / 1000 = 64 rows; 480x640 is limited by height, giving 480 * 480 / 640 =
// 360 columns. For 4000x16 the proportion would be 2.56 rows, and 4 are expected.
TEST_F(PreProcessTest, ScaledSizesAndTheScaledInputPicture) {
  struct Case {
    int32_t layer_w, layer_h, src_w, src_h, scaled_w, scaled_h;
    bool scaled_input;
  } cases[] = {
      {1280, 720, 1920, 1080, 1280, 720, true},
      {1280, 720, 1280, 720, 1280, 720, false},
      {640, 480, 1000, 100, 640, 64, true},
      {640, 480, 480, 640, 360, 480, true},  // taller than the layer
      {640, 480, 4000, 16, 640, 4, true},
  };
  for (const Case& c : cases) {
    // Rebuilt for each case, because ResetForSource writes the source size into the parameters.
    param_ = wels_test::DefaultCodingParam(c.layer_w, c.layer_h);
    Make();
    ASSERT_EQ(0, pre_->ResetForSource(&context_, c.src_w, c.src_h));
    EXPECT_EQ(c.src_w, param_.iSourceWidth);
    EXPECT_EQ(c.src_h, param_.iSourceHeight);
    const SScaledInput& scaled = pre_->ScaledInput();
    EXPECT_EQ(c.scaled_w, scaled.iScaledWidth[0]) << c.src_w << "x" << c.src_h;
    EXPECT_EQ(c.scaled_h, scaled.iScaledHeight[0]) << c.src_w << "x" << c.src_h;
    // Fatal on a mismatch, since the block below dereferences the picture.
    ASSERT_EQ(c.scaled_input, scaled.pPicture != nullptr) << c.src_w << "x" << c.src_h;
    if (c.scaled_input) {
      const SPicture& pic = *scaled.pPicture;
      EXPECT_EQ(c.src_w, pic.iWidthInPixel);
      EXPECT_EQ(c.src_h, pic.iHeightInPixel);
      for (int plane = 0; plane < 3; ++plane) {
        // Chroma planes are half the size in both directions.
        const int32_t w = plane ? c.src_w / 2 : c.src_w, h = plane ? c.src_h / 2 : c.src_h;
        // The bytes from the picture's width to the end of each line are expected to be zero,
        // while the samples inside start at 128, luma included.
        bool tails_zero = true;
        for (int32_t y = 0; y < h; ++y)
          for (int32_t x = w; x < pic.iLineSize[plane]; ++x)
            tails_zero &= pic.pData[plane][y * pic.iLineSize[plane] + x] == 0;
        EXPECT_TRUE(tails_zero) << "plane " << plane;
        EXPECT_EQ(128, pic.pData[plane][0]);
      }
    }
    // A second reset replaces the picture.
    ASSERT_EQ(0, pre_->ResetForSource(&context_, 1280, 720));
    pre_->FreeSpatialPictures(&context_);
    delete pre_;
    pre_ = nullptr;
  }
}

// Covers both ends of the accepted range. A width of 14 and a height of 8 fall under the minimum
// of 16, and the sizes in the loop pass the maximum area.
TEST_F(PreProcessTest, SourcesOutsideTheLimitsAreRefused) {
  Make();
  const uint64_t before = memory_.GetMemoryUsage();
  EXPECT_EQ(-1, pre_->ResetForSource(&context_, 14, 720));
  EXPECT_TRUE(log_.Has(WELS_LOG_ERROR, "Don't support width(14) or height(720) which is less than 16 ")) << log_.Dump();
  EXPECT_EQ(-1, pre_->ResetForSource(&context_, 720, 8));
  // Above 4096 x 2304 samples: refused before any product could wrap or a
  // picture of that size be asked for.
  for (auto size : {std::make_pair(16, 1000000), std::make_pair(65536, 65536), std::make_pair(4098, 2304)}) {
    log_.Clear();
    EXPECT_EQ(-1, pre_->ResetForSource(&context_, size.first, size.second));
    EXPECT_TRUE(log_.AnyContains("above 9437184 samples")) << log_.Dump();
    // A refusal must not have allocated or released anything.
    EXPECT_EQ(before, memory_.GetMemoryUsage());
  }
  // Exactly 9,437,184 samples, so the limit itself is accepted.
  EXPECT_EQ(0, pre_->ResetForSource(&context_, 4096, 2304));
  EXPECT_NE(nullptr, pre_->ScaledInput().pPicture);
}

TEST_F(PreProcessTest, TheFrameworkInterfaceIsMadeOnce) {
  // Create alone makes no interface; that takes a call of CreateVpInterface. No pictures are
  // allocated here either, so teardown also covers freeing an object that has none.
  pre_ = CWelsPreProcess::Create(&context_);
  EXPECT_EQ(nullptr, pre_->VpInterface());
  EXPECT_EQ(0, pre_->CreateVpInterface());
  EXPECT_NE(nullptr, pre_->VpInterface());
  // A second creation answers 1 and leaves no interface, so it takes a third call to have one
  // again.
  EXPECT_EQ(1, pre_->CreateVpInterface());  // destroys the one it had
  EXPECT_EQ(nullptr, pre_->VpInterface());
  EXPECT_EQ(0, pre_->CreateVpInterface());
  EXPECT_EQ(0, pre_->DestroyVpInterface());
  EXPECT_EQ(nullptr, pre_->VpInterface());
}

TEST_F(PreProcessTest, FailedCreationAnswersOne) {
  g_next_vp = nullptr;
  pre_ = CWelsPreProcess::Create(&context_, kScripted);
  EXPECT_EQ(1, pre_->CreateVpInterface());
  // With no interface made there is nothing to hand to the destroy function.
  EXPECT_EQ(0, g_destroyed);
}

// Checks what a camera comparison passes to the framework and what it answers: the idc from Get on
// success, and 0 without any Get on failure.
TEST_F(PreProcessTest, CameraSceneChangeAsksMethodThree) {
  Make();
  ASSERT_EQ(0, pre_->CreateVpInterface());
  // With three pictures in use, entry 2 is the source and entry 1 the picture before it.
  SPicture* current = pre_->SpatialPic(0, 2);
  SPicture* reference = pre_->SpatialPic(0, 1);
  EXPECT_EQ(WelsVP::kSceneChangeLarge, pre_->SceneChangeDetect(current, reference));
  EXPECT_EQ((std::vector<std::string>{"Process(3)", "Get(3)"}), vp_.calls);
  EXPECT_TRUE(vp_.record_was_zero);
  EXPECT_EQ(current->pData[0], vp_.last_src.pPixel[0]);
  EXPECT_EQ(reference->pData[0], vp_.last_dst.pPixel[0]);
  // Only the luma plane is handed over for this comparison.
  EXPECT_EQ(nullptr, vp_.last_src.pPixel[1]);
  EXPECT_EQ(current->iLineSize[0], vp_.last_src.iStride[0]);
  EXPECT_EQ(1280, vp_.last_src.sRect.iRectWidth);
  EXPECT_EQ(720, vp_.last_src.sRect.iRectHeight);
  EXPECT_EQ(8, vp_.last_src.iSizeInBits);
  EXPECT_EQ(WelsVP::kVpFormatI420, vp_.last_src.eFormat);

  vp_.calls.clear();
  vp_.process_result = WelsVP::kVpFailed;
  EXPECT_EQ(0, pre_->SceneChangeDetect(current, reference));
  EXPECT_EQ((std::vector<std::string>{"Process(3)"}), vp_.calls);
  pre_->FreeSpatialPictures(&context_);
  delete pre_;
  pre_ = nullptr;
  // Deleting the object destroys its interface, once.
  EXPECT_EQ(1, g_destroyed);
}

// Follows four pictures through successive updates. The pointers are taken at the start, so each
// check says which picture has moved to which entry.
TEST_F(PreProcessTest, UpdateSpatialPicturesRotatesTheSourceList) {
  SVAAFrameInfo vaa{};
  context_.pVaa = &vaa;
  param_.iLTRRefNum = 1;
  Make();  // 3 in use, 4 allocated
  ASSERT_EQ(0, pre_->ResetForSource(&context_, 1280, 720));
  SPicture* p[4];
  for (int i = 0; i < 4; ++i) p[i] = pre_->SpatialPic(0, i);
  EXPECT_EQ(p[1], pre_->LastPicture(0, 0));
  // Entries p0 p1 p2 p3 become p2 p1 p0 p3: the coded source p2 goes to entry 0 and p0 becomes the
  // next source.
  EXPECT_EQ(0, pre_->UpdateSpatialPictures(&context_, &param_, 0, 0));
  EXPECT_EQ(p[1], pre_->LastPicture(0, 1));  // swapped
  EXPECT_EQ(nullptr, pre_->LastPicture(0, 0));
  EXPECT_EQ(p[2], pre_->SpatialPic(0, 0));  // the coded source at its temporal id's slot
  EXPECT_EQ(p[0], pre_->SpatialPic(0, 2));

  // A long-term picture moved: the slot after the window joins the swap.
  context_.bLtrMarkSent[0][0] = true;
  EXPECT_EQ(0, pre_->UpdateSpatialPictures(&context_, &param_, 0, 0));
  EXPECT_FALSE(context_.bLtrMarkSent[0][0]);
  EXPECT_EQ(p[3], pre_->SpatialPic(0, 2));
  EXPECT_EQ(p[2], pre_->SpatialPic(0, 3));
  EXPECT_EQ(p[0], pre_->SpatialPic(0, 0));

  // A long-term index from feedback beyond the list: no swap of that slot.
  vaa.uiMarkLongTermPicIdx = 5;
  context_.bLtrMarkSent[0][0] = true;
  EXPECT_EQ(0, pre_->UpdateSpatialPictures(&context_, &param_, 0, 0));
  EXPECT_FALSE(context_.bLtrMarkSent[0][0]);
  EXPECT_EQ(p[3], pre_->SpatialPic(0, 0));
  EXPECT_EQ(p[0], pre_->SpatialPic(0, 2));
  EXPECT_EQ(p[2], pre_->SpatialPic(0, 3));

  // A temporal id above 3 resets the last pictures.
  EXPECT_EQ(1, pre_->UpdateSpatialPictures(&context_, &param_, 4, 0));
  EXPECT_EQ(pre_->SpatialPic(0, 1), pre_->LastPicture(0, 0));
  EXPECT_EQ(nullptr, pre_->LastPicture(0, 1));
}

// Two cases without the usual swap: a highest temporal id of 4 resets the last pictures even for a
// frame of id 0, and a screen list is left alone.
TEST_F(PreProcessTest, UpdateSpatialPicturesResetsAWideWindowAndKeepsScreenLists) {
  param_.sLayerInternals[0].iHighestTemporalId = 4;  // c = 5
  Make();
  EXPECT_EQ(1, pre_->UpdateSpatialPictures(&context_, &param_, 0, 0));
  EXPECT_EQ(pre_->SpatialPic(0, 4), pre_->LastPicture(0, 0));
  pre_->FreeSpatialPictures(&context_);
  // pre_ is not set to null because Make replaces it before anything reads it.
  delete pre_;
  param_.sLayerInternals[0].iHighestTemporalId = 0;
  param_.iUsageType = SCREEN_CONTENT_REAL_TIME;
  Make();
  SPicture* first = pre_->SpatialPic(0, 0);
  EXPECT_EQ(0, pre_->UpdateSpatialPictures(&context_, &param_, 0, 0));
  // Screen lists are reordered by UpdateSrcPicList and UpdateSrcPicListLtr instead, so this call
  // must not move entry 0.
  EXPECT_EQ(first, pre_->SpatialPic(0, 0));
}

// The object hangs on context_.pVPP and not on pre_, so teardown does not free it.
// DestroyPreprocess has to release its pictures, or the memory check fails.
TEST_F(PreProcessTest, TheEncoderServicesMakeAndReleaseTheObject) {
  param_.iUsageType = SCREEN_CONTENT_REAL_TIME;
  IWelsEncoderServices* services = DefaultEncoderServices();
  ASSERT_EQ(0, services->CreatePreprocess(&context_));
  ASSERT_NE(nullptr, context_.pVPP);
  EXPECT_EQ(0, context_.pVPP->PicsInUseMinusOne(0));
  EXPECT_EQ(3, context_.pVPP->SpatialPicCount(0));
  EXPECT_NE(0u, memory_.GetMemoryUsage());
  services->DestroyPreprocess(&context_);
  EXPECT_EQ(nullptr, context_.pVPP);
  // A second call finds the pointer null and must cope with that.
  services->DestroyPreprocess(&context_);
}

// An I420 source of w x h with every plane its own constant.
struct SSource {
  // u and v take their size from y, which works because y is declared first. 1280x720 gives
  // 921,600 luma and 230,400 samples for each chroma plane.
  SSource(int32_t w, int32_t h) : y(static_cast<size_t>(w) * h, 77), u(y.size() / 4, 99), v(y.size() / 4, 111) {
    picture.iColorFormat = videoFormatI420;
    picture.iPicWidth = w;
    picture.iPicHeight = h;
    // The picture points into this object's own vectors, so a copy would still refer to the
    // original's samples.
    picture.pData[0] = y.data();
    picture.pData[1] = u.data();
    picture.pData[2] = v.data();
    picture.iStride[0] = w;
    picture.iStride[1] = picture.iStride[2] = w / 2;
  }
  std::vector<uint8_t> y, u, v;
  SWelsSourcePicture picture = {};
};

// Parameters are sent on the first frame only, and all of them before the first Process. With
// everything switched on, methods 16 and 15 get parameters but no Process, and the Process(2) seen
// with denoise and ans does not run.
TEST_F(PreProcessTest, FilterCallsOfTheFirstAndLaterFrames) {
  struct Case {
    const char* name;
    bool denoise, bide, nr_sharp, ans, cas, eq;
    int32_t src_w, src_h;
    std::vector<std::string> first, later;
  } cases[] = {
      {"all filters",
       true, true, true, true, true, true, 1280, 720,
       {"Set(17)", "Set(13)", "Set(16)", "Set(14)", "Set(15)", "Process(17)", "Process(13)", "Process(14)"},
       {"Process(17)", "Process(13)", "Process(14)"}},
      {"denoise and ans", true, false, false, true, false, false, 1280, 720,
       {"Set(16)", "Process(2)", "Process(16)"}, {"Process(2)", "Process(16)"}},
      {"none, scaled down", false, false, false, false, false, false, 1920, 1080, {"Process(5)"}, {"Process(5)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    param_.bEnableDenoise = c.denoise;
    param_.bEnableBide = c.bide;
    param_.bEnableNrSharp = c.nr_sharp;
    param_.bEnableAns = c.ans;
    param_.bEnableCas = c.cas;
    param_.bEnableEq = c.eq;
    // Switched off so that no comparison calls mix with the filter calls in the log.
    param_.bEnableSceneChangeDetect = false;
    vp_.calls.clear();
    log_.Clear();
    Make();
    SSource source(c.src_w, c.src_h);
    EXPECT_EQ(1, pre_->BuildSpatialPicList(&context_, &source.picture));
    EXPECT_EQ(c.first, vp_.calls);
    EXPECT_EQ(c.denoise, log_.Has(WELS_LOG_WARNING, "denoise enabled"));
    // Checked only where eq is on, since the scripted object is shared by the cases and would
    // otherwise show the values of an earlier one.
    if (c.eq) {
      EXPECT_EQ(static_cast<double>(param_.fEqGain), vp_.eq[0]);
      EXPECT_EQ(static_cast<double>(param_.fEqOffset), vp_.eq[1]);
    }
    vp_.calls.clear();
    // The same object takes a second frame, which must repeat the Process calls without the Set
    // calls.
    EXPECT_EQ(1, pre_->BuildSpatialPicList(&context_, &source.picture));
    EXPECT_EQ(c.later, vp_.calls);
    // The context's list entry has to refer to the layer's own source picture, not to the caller's
    // buffers.
    EXPECT_EQ(pre_->GetLayerSourcePicture(0), context_.sSpatialPicList[0].pSrc);
    EXPECT_EQ(0, context_.sSpatialPicList[0].iDid);
    pre_->FreeSpatialPictures(&context_);
    delete pre_;
    pre_ = nullptr;
  }
}

// Cas switched on after the first frame runs with the filter's own
// strength: its parameters are sent on the first frame only.
TEST_F(PreProcessTest, FilterSwitchedOnLaterGetsNoParameters) {
  param_.bEnableSceneChangeDetect = false;
  Make();
  SSource source(1280, 720);
  EXPECT_EQ(1, pre_->BuildSpatialPicList(&context_, &source.picture));
  // With no filter running and a source of the layer's size, the framework is not called at all.
  EXPECT_TRUE(vp_.calls.empty());
  param_.bEnableCas = true;
  EXPECT_EQ(1, pre_->BuildSpatialPicList(&context_, &source.picture));
  EXPECT_EQ((std::vector<std::string>{"Process(14)"}), vp_.calls);
}

// Camera scene change at GOP position 0: against the layer's last picture,
// and, while the receiver asks for recovery, against the source of the
// confirmed long-term reference (the slot after the window); no comparison
// for an index beyond the list, nor on a frame already forced to IDR.
TEST_F(PreProcessTest, CameraSceneChangeReferenceFollowsTheRecoveryRequest) {
  param_.iLTRRefNum = 1;  // 3 in use, 4 allocated
  SLTRState ltr{};
  context_.pLtr = &ltr;
  Make();
  ASSERT_EQ(0, pre_->ResetForSource(&context_, 1280, 720));  // the last pictures
  SSource source(1280, 720);
  struct Case {
    const char* name;
    bool recovery, idr;
    uint8_t confirmed;
    int32_t reference;  // -1: the last picture, -2: no comparison
  } cases[] = {
      {"no request", false, false, 0, -1},
      {"recovery, confirmed 0", true, false, 0, 3},
      {"recovery, index beyond the list", true, false, 1, -2},
      {"forced IDR", true, true, 0, -2},
  };
  // Three pictures are in use, so confirmed index 0 means entry 3, the last of the four allocated.
  // Index 1 would be entry 4, which does not exist, and no comparison is made.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ltr.bLtrRecoveryRequested = c.recovery;
    vaa_.uiValidLongTermPicIdx = c.confirmed;
    param_.sLayerInternals[0].bEncCurFrmAsIdrFlag = c.idr;
    // Reset for each case, or the flag set by an earlier one would still be standing.
    vaa_.bSceneChangeFlag = false;
    vp_.calls.clear();
    // Read before the build, so the expected value is the last picture as it stood when the frame
    // came in.
    SPicture* last = pre_->LastPicture(0, 0);
    ASSERT_EQ(1, pre_->BuildSpatialPicList(&context_, &source.picture));
    if (c.reference == -2) {
      EXPECT_EQ(std::vector<std::string>{}, vp_.calls);
      EXPECT_FALSE(vaa_.bSceneChangeFlag);
      continue;
    }
    ASSERT_EQ((std::vector<std::string>{"Process(3)", "Get(3)"}), vp_.calls);
    SPicture* expected = c.reference == -1 ? last : pre_->SpatialPic(0, c.reference);
    ASSERT_NE(nullptr, expected);
    EXPECT_EQ(expected->pData[0], vp_.last_dst.pPixel[0]);
    EXPECT_EQ(pre_->GetLayerSourcePicture(0)->pData[0], vp_.last_src.pPixel[0]);
    // Follows from the scripted idc, which reports a large change.
    EXPECT_TRUE(vaa_.bSceneChangeFlag);
  }
}

// One object takes sources of different sizes in turn, so each step also checks that the size left
// by the step before does not leak into it.
TEST_F(PreProcessTest, SourceSizesAndPadding) {
  param_.bEnableSceneChangeDetect = false;
  Make();
  // An odd size is coded at the even size below it.
  SSource odd(1281, 721);
  EXPECT_EQ(1, pre_->BuildSpatialPicList(&context_, &odd.picture));
  EXPECT_EQ(1280, param_.iSourceWidth);
  EXPECT_EQ(720, param_.iSourceHeight);

  // A smaller source: copied at its size, the rest luma 0 and chroma 128.
  SSource small(640, 360);
  EXPECT_EQ(1, pre_->BuildSpatialPicList(&context_, &small.picture));
  const SPicture* pic = pre_->GetLayerSourcePicture(0);
  EXPECT_EQ(77, pic->pData[0][0]);
  // Row 359, column 639 is the last copied sample; the next column is already padding.
  EXPECT_EQ(77, pic->pData[0][359 * pic->iLineSize[0] + 639]);
  EXPECT_EQ(0, pic->pData[0][359 * pic->iLineSize[0] + 640]);
  EXPECT_EQ(0, pic->pData[0][719 * pic->iLineSize[0] + 1279]);
  // The copied chroma is 320x180, so its last sample is at row 179, column 319.
  EXPECT_EQ(99, pic->pData[1][179 * pic->iLineSize[1] + 319]);
  EXPECT_EQ(128, pic->pData[1][179 * pic->iLineSize[1] + 320]);
  // The far corner of the 640x360 chroma plane, to show that the padding reaches the end.
  EXPECT_EQ(128, pic->pData[2][359 * pic->iLineSize[2] + 639]);
  EXPECT_EQ(111, pic->pData[2][0]);

  SSource narrow(15, 720);
  // The width of 15 is first made even, which is why the message speaks of 14.
  EXPECT_EQ(-1, pre_->BuildSpatialPicList(&context_, &narrow.picture));
  EXPECT_TRUE(log_.Has(WELS_LOG_ERROR, "Don't support width(14) or height(720) which is less than 16 "));
  // The refusal keeps the 640 x 360 source's size: the same size again is
  // refused again, never copied into pictures made for another size.
  EXPECT_EQ(640, context_.pSvcParam->iSourceWidth);
  EXPECT_EQ(360, context_.pSvcParam->iSourceHeight);
  EXPECT_EQ(-1, pre_->BuildSpatialPicList(&context_, &narrow.picture));
}

// The flag is raised when the coming frame completes the period: with a period of 30, 28 frames
// since the last IDR are too few and 29 are enough. A period of 0 does not raise it.
TEST_F(PreProcessTest, IntraPeriodFlag) {
  param_.bEnableSceneChangeDetect = false;
  Make();
  SSource source(1280, 720);
  for (uint32_t period : {30u, 0u}) {
    param_.uiIntraPeriod = period;
    for (int32_t since : {28, 29}) {
      param_.sLayerInternals[0].iFramesSinceIdr = since;
      log_.Clear();
      EXPECT_EQ(1, pre_->BuildSpatialPicList(&context_, &source.picture));
      const bool expected = period == 30 && since == 29;
      EXPECT_EQ(expected, vaa_.bIdrPeriodFlag) << period << " " << since;
      // The message is expected in the same single case as the flag, so the log is cleared before
      // each build.
      EXPECT_EQ(expected, log_.Has(WELS_LOG_DEBUG, "pSvcParam->uiIntraPeriod=30, pCtx->pVaa->bIdrPeriodFlag=1"));
    }
  }
}

// GOP 8: positions 0, 1, 2, 4 against source entry 0, 3 and 7 against 2,
// 5 and 6 against 1.
TEST_F(PreProcessTest, AnalysisReferenceByGopPosition) {
  param_.uiGopSize = 8;
  param_.iGopStages = 3;
  param_.sLayerInternals[0].iHighestTemporalId = 3;
  param_.bEnableBackgroundDetection = false;
  param_.bEnableAdaptiveQuant = false;
  param_.bSkipVaaCalculation = false;
  context_.eSliceType = 0;
  Make();
  SSource source(1280, 720);
  pre_->BuildSpatialPicList(&context_, &source.picture);
  // The expected source entry for each GOP position. Coding index 13 is position 5 of the second
  // GOP, for instance, and is measured against entry 1.
  const int expected[8] = {0, 0, 0, 2, 0, 1, 1, 2};
  for (int position = 0; position < 8; ++position) {
    param_.sLayerInternals[0].iCodingIndex = 8 + position;
    vp_.calls.clear();
    EXPECT_EQ(0, pre_->AnalyzeSpatialPic(&context_, 0));
    // With background detection and adaptive quantisation off, this one analysis is the only step.
    EXPECT_EQ((std::vector<std::string>{"Set(6)", "Process(6)"}), vp_.calls);
    EXPECT_EQ(pre_->SpatialPic(0, expected[position])->pData[0], vp_.last_dst.pPixel[0]) << position;
    EXPECT_EQ(pre_->GetLayerSourcePicture(0)->pData[0], vp_.last_src.pPixel[0]);
  }
}

// Shows which analysis steps each switch adds. Background detection and adaptive quantisation both
// need the results of method 6, so it runs for them even when the calculation is set to be
// skipped.
TEST_F(PreProcessTest, AnalysisStepsBySwitches) {
  // One flag for each of the 80 x 45 macroblocks, filled with 7 so that a cleared map can be told
  // from an untouched one.
  std::vector<int8_t> background(3600, 7);
  vaa_.pVaaBackgroundMbFlag = background.data();
  struct Case {
    const char* name;
    bool bgd, aq, skip;
    int reference_type;
    std::vector<std::string> calls;
    bool map_cleared;
  } cases[] = {
      {"all off, skipping", false, false, true, 0, {}, false},
      {"background on", true, false, true, 0, {"Set(6)", "Process(6)", "Set(7)", "Process(7)"}, false},
      {"background against an I reference", true, false, true, 2, {"Set(6)", "Process(6)"}, true},
      {"adaptive quantisation on", false, true, true, 0, {"Set(6)", "Process(6)", "Set(8)", "Process(8)", "Get(8)"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    param_.bEnableBackgroundDetection = c.bgd;
    param_.bEnableAdaptiveQuant = c.aq;
    param_.bSkipVaaCalculation = c.skip;
    context_.eSliceType = 0;
    Make();
    SSource source(1280, 720);
    pre_->BuildSpatialPicList(&context_, &source.picture);
    // A frame is built, passed through the update and followed by another, so that the analysis
    // has a preceding picture to refer to.
    pre_->UpdateSpatialPictures(&context_, &param_, 0, 0);
    pre_->BuildSpatialPicList(&context_, &source.picture);
    // Set on all three entries, so the case holds whichever of them is taken as the reference.
    for (int i = 0; i < 3; ++i) pre_->SpatialPic(0, i)->iPictureType = c.reference_type;
    std::fill(background.begin(), background.end(), 7);
    vp_.calls.clear();
    pre_->AnalyzeSpatialPic(&context_, 0);
    EXPECT_EQ(c.calls, vp_.calls);
    EXPECT_EQ(c.map_cleared ? 0 : 7, background[0]);
    pre_->FreeSpatialPictures(&context_);
    delete pre_;
    pre_ = nullptr;
  }
}

// The complexity analysis by rate-control mode: an I frame in mode 0 gets
// none; modes 1 and 3 analyse it with mode -2 and both group arrays cleared.
TEST_F(PreProcessTest, ComplexityAnalysisByRateControlMode) {
  // Filled with 5 so that clearing is visible. The first four values serve as the counts and the
  // last four as the complexities, so one comparison with eight zeros covers both arrays.
  std::vector<int32_t> groups(8, 5);
  SWelsSvcRc rc{};
  rc.iGomCount = 4;
  rc.iNumMbInEachGom = 80;
  rc.pGomAnalysisCount = groups.data();
  rc.pGomAnalysisCmplx = groups.data() + 4;
  context_.pWelsSvcRc = &rc;
  param_.bSkipVaaCalculation = false;
  context_.eSliceType = 2;
  Make();
  SSource source(1280, 720);
  pre_->BuildSpatialPicList(&context_, &source.picture);
  for (int mode : {RC_QUALITY_MODE, RC_BITRATE_MODE, RC_TIMESTAMP_MODE}) {
    param_.iRCMode = mode;
    std::fill(groups.begin(), groups.end(), 5);
    vp_.calls.clear();
    pre_->AnalyzePictureComplexity(&context_, pre_->GetLayerSourcePicture(0), nullptr, 0, false);
    if (mode == RC_QUALITY_MODE) {
      EXPECT_TRUE(vp_.calls.empty());
      continue;
    }
    EXPECT_EQ((std::vector<std::string>{"Set(9)", "Process(9)", "Get(9)"}), vp_.calls) << mode;
    EXPECT_EQ(WelsVP::kComplexityGomVar, vaa_.sComplexityAnalysisParam.iComplexityAnalysisMode);
    EXPECT_EQ(std::vector<int32_t>(8, 0), groups) << mode;
  }
}

// Screen content: the intra-SAD factor is 0.2 and, before any scene-change
// detection, the picture is analysed against itself.
TEST_F(PreProcessTest, ScreenAnalysisAgainstItself) {
  param_.iUsageType = SCREEN_CONTENT_REAL_TIME;
  param_.bEnableBackgroundDetection = false;
  param_.bEnableAdaptiveQuant = false;
  // With detection off no best reference is stored, which is what leads to the picture being
  // compared with itself.
  param_.bEnableSceneChangeDetect = false;
  context_.eSliceType = 0;
  Make();
  SSource source(1280, 720);
  pre_->BuildSpatialPicList(&context_, &source.picture);
  vp_.calls.clear();
  pre_->AnalyzeSpatialPic(&context_, 0);
  EXPECT_EQ((std::vector<std::string>{"Set(6)", "Process(6)"}), vp_.calls);
  EXPECT_FLOAT_EQ(0.2f, vaa_.sVaaCalcInfo.fQuantStrength);
  EXPECT_EQ(pre_->GetLayerSourcePicture(0)->pData[0], vp_.last_dst.pPixel[0]);
  EXPECT_EQ(vp_.last_src.pPixel[0], vp_.last_dst.pPixel[0]);
}

// Screen content at 1280x720 with two source references: entry 2 is the
// first candidate, entry 1 the second.
class ScreenSceneChangeTest : public PreProcessTest {
 protected:
  // Prepares a list of three: the source at entry 0 and references at entries 1 and 2. Their frame
  // numbers 11 and 12 and long-term numbers 1 and 2 tell them apart. Detection is off during the
  // build because the tests call it themselves.
  void SetUp() override {
    PreProcessTest::SetUp();
    param_.iUsageType = SCREEN_CONTENT_REAL_TIME;
    param_.iNumRefFrame = 2;
    param_.bEnableSceneChangeDetect = false;
    Make();
    SSource source(1280, 720);
    pre_->BuildSpatialPicList(&context_, &source.picture);
    for (int k = 1; k <= 2; ++k) {
      SPicture* pic = pre_->SpatialPic(0, k);
      pic->bUsedAsRef = true;
      pic->uiTemporalId = 0;
      pic->iFrameNum = 10 + k;
      pic->iLongTermPicNum = k;
    }
    // Drops the calls made by the build, so a test sees only its own.
    vp_.calls.clear();
  }
  // The candidate chosen for (changed blocks, complexity) answers and QPs of
  // entries 2 and 1.
  int32_t Choose(std::vector<std::pair<int32_t, int64_t>> results, int qp2, int qp1) {
    // The candidates are measured from the highest entry down, so the first pair in results goes
    // to entry 2 and the second to entry 1. The long-term test changes that order.
    pre_->SpatialPic(0, 2)->iFrameAverageQp = qp2;
    pre_->SpatialPic(0, 1)->iFrameAverageQp = qp1;
    vp_.screen_results = std::move(results);
    vp_.screen_refs.clear();
    // Expects success, so a call that should answer 2 has to be made directly.
    EXPECT_EQ(0, pre_->SceneChangeDetect(pre_->GetLayerSourcePicture(0), nullptr));
    return vaa_.sBestRefCandidates[0].iSrcListIdx;
  }
};

// Entry 2 comes first with a complexity of 1000, which sets bounds of 800 and 1100 for entry 1.
// The 500 changed blocks are above the limit of 144, so both are measured.
TEST_F(ScreenSceneChangeTest, BestReferenceByComplexityAndQp) {
  struct Case {
    int64_t second;
    int qp2, qp1;
    int32_t chosen;
  } cases[] = {
      {850, 30, 28, 1},   // within 0.8..1.1: the lower QP wins
      {850, 28, 30, 2},
      {790, 28, 30, 1},   // below 0.8: outright
      {1150, 30, 20, 2},  // above 1.1: never
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.chosen, Choose({{500, 1000}, {500, c.second}}, c.qp2, c.qp1)) << c.second;
    EXPECT_EQ(pre_->SpatialPic(0, c.chosen)->iFrameNum, vaa_.iBestRefFrameNum);
    EXPECT_EQ(1, vaa_.iNumRefCandidates);
  }
  // The closest long-term reference wins below 1.1 times the best: the one
  // last marked in the picture's temporal layer (0), not the index of the
  // picture just coded in a higher one.
  SLTRState ltr{};
  // Names entry 1 as the closest through its long-term number. The other index points at entry 2,
  // so using it by mistake would change the result.
  ltr.iLtrIdxOfTemporalLayer[0] = 1;
  ltr.iCurLtrIdx = 2;
  context_.pLtr = &ltr;
  // 1090 is below 1100, so entry 1 wins even with a QP of 40 against 20. At 1110 it loses.
  EXPECT_EQ(1, Choose({{500, 1000}, {500, 1090}}, 20, 40));
  EXPECT_EQ(2, Choose({{500, 1000}, {500, 1110}}, 20, 20));
  EXPECT_TRUE(log_.Has(WELS_LOG_DEBUG, "iVaaFrameSceneChangeIdc = 0,codingIdx = 0"));
}

// 1 % of 14,400 blocks: 144 changed blocks end the search.
// The screen analysis measures the picture against the source of the
// reference the scene change chose, the scene long-term one for a scene
// picture.
TEST_F(ScreenSceneChangeTest, AnalysisAgainstTheChosenReference) {
  param_.bEnableBackgroundDetection = false;
  param_.bEnableAdaptiveQuant = false;
  context_.eSliceType = 0;
  // 790 is below the bound of 800, which makes entry 1 the best reference.
  ASSERT_EQ(1, Choose({{500, 1000}, {500, 790}}, 30, 30));
  // Entry 2 is stored by hand as the scene reference, so the two runs of the loop must give
  // different pictures.
  vaa_.sBestSceneLtrCandidates[0] = {pre_->SpatialPic(0, 2), 2, nullptr};
  for (const bool scene : {false, true}) {
    SCOPED_TRACE(scene);
    context_.bCurFrameSceneLtr = scene;
    vp_.calls.clear();
    pre_->AnalyzeSpatialPic(&context_, 0);
    EXPECT_EQ((std::vector<std::string>{"Set(6)", "Process(6)"}), vp_.calls);
    EXPECT_EQ(pre_->GetLayerSourcePicture(0)->pData[0], vp_.last_src.pPixel[0]);
    EXPECT_EQ(pre_->SpatialPic(0, scene ? 2 : 1)->pData[0], vp_.last_dst.pPixel[0]);
  }
}

TEST_F(ScreenSceneChangeTest, FewChangedBlocksEndTheSearch) {
  // The second answer would win outright if it were ever asked for, so one stored reference shows
  // that the search stopped at 144.
  Choose({{144, 1000}, {0, 10}}, 30, 30);
  EXPECT_EQ(1u, vp_.screen_refs.size());
  EXPECT_EQ(pre_->SpatialPic(0, 2)->pData[0], vp_.screen_refs[0]);
  // Only the first candidate is measured with scroll detection.
  EXPECT_EQ((std::vector<std::string>{"Set(12)", "Process(12)", "Get(12)", "Set(4)", "Process(4)", "Get(4)"}),
            vp_.calls);
  // One block more is over the limit, and entry 1 is measured as well.
  Choose({{145, 1000}, {0, 10}}, 30, 30);
  EXPECT_EQ(2u, vp_.screen_refs.size());
}

TEST_F(ScreenSceneChangeTest, NoCandidateAndEveryComparisonFailing) {
  // Every comparison failing: the first candidate stands.
  vp_.process_result = -1;
  EXPECT_EQ(0, pre_->SceneChangeDetect(pre_->GetLayerSourcePicture(0), nullptr));
  EXPECT_EQ(2, vaa_.sBestRefCandidates[0].iSrcListIdx);
  vp_.process_result = 0;
  // With both references released the collection stays empty, which is reported as an error and
  // answered with 2.
  for (int k = 1; k <= 2; ++k) pre_->SpatialPic(0, k)->bUsedAsRef = false;
  EXPECT_EQ(2, pre_->SceneChangeDetect(pre_->GetLayerSourcePicture(0), nullptr));
  EXPECT_TRUE(log_.Has(WELS_LOG_ERROR, "SceneChangeDetect() iAvailableRefNum=0 but not I."));
}

// After an I picture the coded source is the only source reference; a P
// picture of a higher temporal layer joins the list at entry 1.
TEST_F(ScreenSceneChangeTest, SourceListFollowsTheCodedPictures) {
  SPicture* coded = pre_->GetLayerSourcePicture(0);
  SPicture* old_first = pre_->SpatialPic(0, 1);
  SPicture* old_second = pre_->SpatialPic(0, 2);
  coded->bUsedAsRef = true;
  coded->iPictureType = 2;
  // The picture type is not 0, so entries 0 and 1 are swapped and entry 2 is released. Both former
  // references end up unused, one of them as the next source.
  pre_->ScreenRefSource()->UpdateSrcPicList(coded, 0, 2);
  EXPECT_EQ(coded, pre_->SpatialPic(0, 1));
  EXPECT_EQ(old_first, pre_->SpatialPic(0, 0));
  EXPECT_FALSE(pre_->SpatialPic(0, 0)->bUsedAsRef);
  EXPECT_FALSE(old_second->bUsedAsRef);

  SPicture* next = pre_->GetLayerSourcePicture(0);
  // Without this flag UpdateSrcPicList would return before touching the list.
  next->bUsedAsRef = true;
  next->iPictureType = 0;
  next->uiTemporalId = 1;
  pre_->ScreenRefSource()->UpdateSrcPicList(next, 0, 2);
  EXPECT_EQ(next, pre_->SpatialPic(0, 1));
  EXPECT_EQ(coded, pre_->SpatialPic(0, 2));
  EXPECT_EQ(old_second, pre_->SpatialPic(0, 0));
}

// The lossless long-term scheme collects long-term references only, the
// closest one first; more than one spatial layer runs no detection.
TEST_F(ScreenSceneChangeTest, LongTermCollectorAndLayerCount) {
  param_.bEnableLongTermReference = true;
  param_.bIsLosslessLink = true;
  for (int k = 1; k <= 2; ++k) {
    pre_->SpatialPic(0, k)->bIsLongRef = true;
    pre_->SpatialPic(0, k)->bIsSceneLTR = true;
  }
  SLTRState ltr{};
  ltr.iLtrIdxOfTemporalLayer[0] = 1;  // entry 1's long-term number
  context_.pLtr = &ltr;
  // Entry 2 is met first while collecting, but place 0 is held for the closest reference. Entry 1
  // is therefore measured first and receives the first answer.
  Choose({{500, 1000}, {500, 900}}, 30, 30);
  ASSERT_EQ(2u, vp_.screen_refs.size());
  EXPECT_EQ(pre_->SpatialPic(0, 1)->pData[0], vp_.screen_refs[0]);
  EXPECT_EQ(pre_->SpatialPic(0, 2)->pData[0], vp_.screen_refs[1]);
  EXPECT_EQ(1, vaa_.sBestSceneLtrCandidates[0].pRefPicture != nullptr ? 1 : 0);
  // A picture that is no long-term reference is not a candidate there.
  pre_->SpatialPic(0, 2)->bIsLongRef = false;
  // One answer is enough now, because entry 1 is the only candidate left.
  Choose({{500, 1000}}, 30, 30);
  EXPECT_EQ(1u, vp_.screen_refs.size());

  param_.iSpatialLayerNum = 2;
  vp_.calls.clear();
  EXPECT_EQ(2, pre_->SceneChangeDetect(pre_->GetLayerSourcePicture(0), nullptr));
  // The layer count is tested before the framework is used, so not even scroll detection has run.
  EXPECT_TRUE(vp_.calls.empty());
  param_.iSpatialLayerNum = 1;
}

// A 4096x2304 black picture through the real framework against references
// white in their top block rows: 239 rows (512 blocks of SAD 16,320 each)
// give 1,997,045,760, whose 1.1 bound 2,196,750,336 passes 32 bits; 251
// rows give 1.05 times that, inside the bounds, so the lower QP wins. All
// white (2,406,481,920 each) is above the judgements' start of 2^31 - 1:
// neither is judged best and the first candidate stands.
TEST_F(PreProcessTest, LargestScreenPictureJudgesInSixtyFourBits) {
  param_ = wels_test::DefaultCodingParam(4096, 2304);
  param_.iUsageType = SCREEN_CONTENT_REAL_TIME;
  param_.iNumRefFrame = 2;
  param_.bEnableSceneChangeDetect = false;
  // The real framework computes the complexities here, so the result rests on actual block sums
  // and not on scripted answers.
  pre_ = CWelsPreProcess::Create(&context_, FrameworkVpFactory());
  ASSERT_EQ(0, pre_->AllocSpatialPictures(&context_, &param_));
  SSource source(4096, 2304);
  std::fill(source.y.begin(), source.y.end(), 0);
  pre_->BuildSpatialPicList(&context_, &source.picture);
  const size_t blocks = (4096 / 8) * (2304 / 8);
  // The real comparison writes a value for each block, so it needs maps of 512 x 288 = 147,456
  // bytes. They are filled with 0xEE beforehand to make the writes visible.
  std::vector<uint8_t> maps[kMaxScreenRefCandidates];
  for (int32_t i = 0; i < kMaxScreenRefCandidates; ++i) {
    maps[i].assign(blocks, 0xEE);
    vaa_.pVaaBlockStaticIdc[i] = maps[i].data();
  }
  // Entry 2 is the first candidate, entry 1 the second.
  const auto paint = [&](int k, int32_t white_block_rows, int32_t qp) {
    SPicture* pic = pre_->SpatialPic(0, k);
    pic->bUsedAsRef = true;
    pic->uiTemporalId = 0;
    pic->iFrameNum = 10 + k;
    pic->iFrameAverageQp = qp;
    for (int32_t y = 0; y < 2304; ++y) memset(pic->pData[0] + y * pic->iLineSize[0], y < 8 * white_block_rows ? 255 : 0, 4096);
  };
  paint(2, 239, 30);
  paint(1, 251, 20);
  ASSERT_EQ(0, pre_->SceneChangeDetect(pre_->GetLayerSourcePicture(0), nullptr));
  // 251 rows give 2,097,315,840, above 0.8 times the first complexity and below 1.1 times it. The
  // choice falls to the QP, and 20 beats 30.
  EXPECT_EQ(1, vaa_.sBestRefCandidates[0].iSrcListIdx);
  EXPECT_EQ(11, vaa_.iBestRefFrameNum);
  // The first block is white and so differs from the black picture. Counting the blocks that share
  // its value must give exactly the painted area, 122,368, and not the whole map.
  EXPECT_EQ(239 * 512, std::count(maps[0].begin(), maps[0].end(), maps[0][0]));

  // Both references are now white throughout, which puts their complexity over the start value.
  // They are rejected before the QP is looked at, so the lower QP of entry 1 does not help it.
  paint(2, 288, 30);
  paint(1, 288, 20);
  ASSERT_EQ(0, pre_->SceneChangeDetect(pre_->GetLayerSourcePicture(0), nullptr));
  EXPECT_EQ(2, vaa_.sBestRefCandidates[0].iSrcListIdx);
  EXPECT_EQ(12, vaa_.iBestRefFrameNum);
}

}  // namespace
}  // namespace wels
