// Reference strategies on pools of real pictures: the class per content,
// the references an I, a P and a recovering P picture get, the short list
// after a temporal-layer-0 picture, the lossless scheme's long-term slots,
// released pictures, the screen list's debug lines, the wrapped picture
// number difference, and half-sample planes defined 32 samples beyond the
// picture.

#include "codec/encoder/ref_strategy.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "codec/common/expand_picture.h"
#include "codec/common/memory_align.h"
#include "codec/encoder/dq_layer.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/param_test_support.h"
#include "codec/encoder/picture.h"
#include "codec/encoder/ref_list.h"
#include "codec/encoder/vaa_frame_info.h"

namespace wels {
namespace {

// Records which long-term decisions the lists asked for.
class ScriptedLtr : public IWelsLtrMarking {
 public:
  // Each override appends one word and a space, so a test can compare the whole order of calls as
  // one string or search it for a single call. The marking itself never happens here, so a test
  // that needs a long-term picture files it by hand.
  void ResetLtrState(int32_t layer) override { calls += "reset" + std::to_string(layer) + " "; }
  void MarkPicLtr() override { calls += "mark "; }
  void MarkPicScreen() override { calls += "screen "; }
  void UpdateOnIntra() override { calls += "intra "; }
  void UpdateOnP() override { calls += "p "; }
  std::string calls;
};

// The screen pre-processing's side: candidates by rank, calls recorded.
class ScriptedScreenSource : public IWelsScreenRefSource {
 public:
  // The source is handed out for every rank, while the index is -1 once the rank passes the end of
  // `candidates`. With {0, 2}, ranks 0, 1 and 2 give 0, 2 and -1.
  int32_t GetBestRefCandidate(int32_t rank, bool /*scene_ltr_only*/, SPicture** source) override {
    *source = &kept;
    return rank < static_cast<int32_t>(candidates.size()) ? candidates[rank] : -1;
  }
  void AnalyseScreenReference(SPicture* reference, SPicture* /*source*/) override {
    calls += "analyse" + std::to_string(reference->iFrameNum) + " ";
  }
  void UpdateSrcPicList(SPicture* source, int32_t /*layer*/, int32_t short_ref_count) override {
    // The short-term count comes first, then the source's frame number: "short1:0 " means one
    // short-term picture and a source with frame number 0.
    calls += "short" + std::to_string(short_ref_count) + ":" + std::to_string(source->iFrameNum) + " ";
  }
  void UpdateSrcPicListLtr(SPicture* source, int32_t /*layer*/, SPicture** /*long_list*/) override {
    calls += "long:" + std::to_string(source->iLongTermPicNum) + " ";
  }
  std::vector<int32_t> candidates;
  SPicture kept{};
  std::string calls;
};

// Fixture with one spatial layer of 48x32 pictures and a context wired by hand to the members
// below. Tests change `param_`, `ltr_` and `context_` directly, then drive a strategy through
// Strategy() and Code() or call its methods one at a time.
class RefStrategyTest : public ::testing::Test {
 protected:
  RefStrategyTest() : memory_(16) {}
  void SetUp() override {
    param_ = wels_test::DefaultCodingParam(48, 32);
    param_.iNumRefFrame = 2;
    param_.iLTRRefNum = 1;
    context_.pSvcParam = &param_;
    context_.pMemAlign = &memory_;
    context_.pFuncList = &funcs_;
    context_.pCurDqLayer = &layer_;
    context_.ppRefPicListExt[0] = &list_;
    context_.pLtr = ltr_;
    context_.pLtrMarking = &scripted_;
    // A small modulus keeps the arithmetic of the wrapped frame number easy to follow.
    context_.iMaxFrameNum = 16;
    funcs_.sExpandPicFunc.pfExpandLumaBorder = WelsExpandLumaBorder_c;
    funcs_.sExpandPicFunc.pfExpandChromaBorder[0] = WelsExpandChromaBorder_c;
    funcs_.sExpandPicFunc.pfExpandChromaBorder[1] = WelsExpandChromaBorder_c;
    // The bound is inclusive: two reference frames need three pool pictures, two to refer to and
    // one to code the next picture into.
    for (int32_t i = 0; i <= param_.iNumRefFrame; ++i) {
      list_.pRefPool[i] = AllocPicture(&memory_, 48, 32, true, 0, true);
      // A fatal failure in SetUp keeps the test body from running on a pool with gaps, while
      // TearDown still runs.
      ASSERT_NE(list_.pRefPool[i], nullptr);
    }
    context_.pScratchBuf = static_cast<uint8_t*>(memory_.AllocAligned(4096, "pEncCtx->pScratchBuf"));
  }
  void TearDown() override {
    // The loop variable is a reference so that FreePicture gets the address of the pool slot
    // itself, not of a copy.
    for (SPicture*& p : list_.pRefPool) FreePicture(&memory_, &p);
    memory_.FreeAligned(context_.pScratchBuf, "pEncCtx->pScratchBuf");
    // Everything taken from `memory_` has to be back by now, so a test that replaces the pool must
    // free the pictures allocated in SetUp first.
    EXPECT_EQ(memory_.GetMemoryUsage(), 0u);
  }
  // Returns a strategy ready for its first picture. The lists are reset before the buffer is
  // chosen, because the choice depends on which pool pictures are free. The caller owns the
  // strategy, and calling this again within one test starts over with empty lists.
  std::unique_ptr<IWelsReferenceStrategy> Strategy(int32_t usage = CAMERA_VIDEO_REAL_TIME, bool ltr = false) {
    std::unique_ptr<IWelsReferenceStrategy> s(NewReferenceStrategy(&context_, usage, ltr));
    ResetRefList(&context_);
    s->SelectNextBuffer();
    return s;
  }
  // Codes one picture: its references, then its filing.
  bool Code(IWelsReferenceStrategy* s, int32_t slice_type, uint8_t temporal_id, int32_t frame_num) {
    context_.eSliceType = slice_type;
    context_.uiTemporalId = temporal_id;
    context_.iFrameNum = frame_num;
    context_.iPOC = 2 * frame_num;
    const bool found = s->BuildRefList(context_.iPOC);
    // Filing has to succeed even when no reference was found, so the result of the list building
    // is kept apart and returned for the caller to judge.
    EXPECT_TRUE(s->UpdateRefList());
    return found;
  }

  CMemoryAlign memory_;
  SWelsSvcCodingParam param_;
  SEncoderFuncList funcs_{};
  SDqLayer layer_{};
  SRefList list_{};
  SLTRState ltr_[MAX_SPATIAL_LAYER_NUM] = {};
  ScriptedLtr scripted_;
  sWelsEncCtx context_{};
};

TEST_F(RefStrategyTest, ClassByContent) {
  struct Case {
    int32_t usage;
    bool ltr, initiative;
    const char* kind;
  } cases[] = {
      {CAMERA_VIDEO_REAL_TIME, true, false, "TemporalLayer"},
      {2, false, false, "TemporalLayer"},  // any usage but screen content
      {SCREEN_CONTENT_REAL_TIME, false, false, "Screen"},
      {SCREEN_CONTENT_REAL_TIME, true, true, "Screen"},
      {SCREEN_CONTENT_REAL_TIME, true, false, "LosslessWithLtr"},
  };
  // The last two cases differ only in `bEncInitiativeLTR`, which is therefore set before the
  // strategy is created.
  for (const Case& c : cases) {
    param_.bEncInitiativeLTR = c.initiative;
    std::unique_ptr<IWelsReferenceStrategy> s(NewReferenceStrategy(&context_, c.usage, c.ltr));
    ASSERT_NE(s, nullptr);
    // Dereferencing gives the dynamic type. The text of a type name depends on the compiler, so
    // only a substring is looked for.
    const std::string name = typeid(*s).name();
    EXPECT_NE(name.find(std::string("CWelsReference_") + c.kind), std::string::npos) << name;
    // The screen class name must appear exactly in the cases that expect it, which also rules it
    // out for the temporal-layer and lossless cases.
    EXPECT_EQ(name.find("CWelsReference_Screen") != std::string::npos, std::string(c.kind) == "Screen") << name;
  }
}

TEST_F(RefStrategyTest, IntraHasNoReferenceAndReleasesThePool) {
  auto s = Strategy();
  EXPECT_FALSE(Code(s.get(), 0, 0, 1));  // a P picture before any reference
  // The flags are set by hand on a picture that was not filed, so the checks below show which of
  // them the release clears.
  list_.pRefPool[1]->bUsedAsRef = true;
  list_.pRefPool[1]->bIsLongRef = true;
  list_.pRefPool[1]->bIsSceneLTR = true;
  context_.eSliceType = 2;
  context_.iNumRef0 = 3;
  EXPECT_TRUE(s->BuildRefList(0));
  EXPECT_EQ(context_.iNumRef0, 0);
  EXPECT_EQ(context_.pRefList0[0], nullptr);
  const SPicture* p = list_.pRefPool[1];
  EXPECT_EQ(p->iPoc, -1);
  EXPECT_EQ(p->iFrameNum, -1);
  EXPECT_EQ(p->iLongTermPicNum, -1);
  EXPECT_EQ(p->iMarkFrameNum, -1);
  EXPECT_EQ(p->uiTemporalId, 255);
  EXPECT_EQ(p->uiSpatialId, 255);
  EXPECT_FALSE(p->bUsedAsRef);
  EXPECT_FALSE(p->bIsLongRef);
  EXPECT_TRUE(p->bIsSceneLTR);  // kept
  EXPECT_EQ(p->uiRecieveConfirmed, 2);
  EXPECT_EQ(list_.uiShortRefCount, 0);
  EXPECT_EQ(list_.pNextBuffer, list_.pRefPool[0]);
  // The whole string is compared, so a second reset or any marking call since the fixture was
  // built would fail as well.
  EXPECT_EQ(scripted_.calls, "reset0 ");
}

TEST_F(RefStrategyTest, ShortListAcrossTemporalLayers) {
  param_.sLayerInternals[0].iHighestTemporalId = 1;
  auto s = Strategy();
  EXPECT_TRUE(Code(s.get(), 2, 0, 0));
  SPicture* idr = list_.pShortRefList[0];
  EXPECT_TRUE(Code(s.get(), 0, 1, 1));
  EXPECT_EQ(context_.pRefList0[0], idr);
  EXPECT_EQ(layer_.pRefPic, idr);
  // Camera video has no separate source picture to keep, unlike the screen schemes below, where
  // this entry holds the source that came with the candidate.
  EXPECT_EQ(layer_.pRefOri[0], idr);  // the reference is its own source
  EXPECT_EQ(list_.uiShortRefCount, 2);
  // The newest picture stands first, so index 0 is now the layer 1 picture and the IDR picture has
  // moved to index 1.
  SPicture* t1 = list_.pShortRefList[0];
  EXPECT_EQ(t1->uiTemporalId, 1);

  EXPECT_TRUE(Code(s.get(), 0, 0, 2));
  // The list is searched past its newest entry, since a layer 0 picture may not refer to layer 1.
  EXPECT_EQ(context_.pRefList0[0], idr);  // the T1 picture is above the current layer
  // After a temporal-layer-0 P picture only it stays short-term.
  EXPECT_EQ(list_.uiShortRefCount, 1);
  EXPECT_EQ(list_.pShortRefList[0]->iFrameNum, 2);
  EXPECT_EQ(list_.pShortRefList[1], nullptr);
  EXPECT_FALSE(idr->bUsedAsRef);
  EXPECT_FALSE(t1->bUsedAsRef);
  // Frames 0, 1 and 2 have used all three pool pictures. The next buffer can only be one of the
  // two just released, which is why the release has to come before the choice.
  EXPECT_EQ(context_.pDecPic, list_.pNextBuffer);
  EXPECT_FALSE(context_.pDecPic->bUsedAsRef);

  // A list of higher-layer pictures only: no reference, the picture goes IDR.
  list_.pShortRefList[0]->uiTemporalId = 1;
  context_.eSliceType = 0;
  context_.uiTemporalId = 0;
  EXPECT_FALSE(s->BuildRefList(6));
  EXPECT_EQ(context_.iNumRef0, 0);
}

TEST_F(RefStrategyTest, AFullShortListReleasesWhatItDrops) {
  // The three pictures from SetUp are freed first. Overwriting their pointers would lose them and
  // fail the memory check in TearDown.
  for (SPicture*& p : list_.pRefPool) FreePicture(&memory_, &p);
  param_.iNumRefFrame = 6;
  param_.sLayerInternals[0].iHighestTemporalId = 1;
  for (int32_t i = 0; i <= 6; ++i) list_.pRefPool[i] = AllocPicture(&memory_, 48, 32, true, 0, false);
  auto s = Strategy();
  EXPECT_TRUE(Code(s.get(), 2, 0, 0));
  SPicture* oldest = list_.pShortRefList[0];
  for (int32_t f = 1; f <= 5; ++f) EXPECT_TRUE(Code(s.get(), 0, 1, f));  // no T0 picture prunes the list
  // Six pictures were filed, frames 0 to 5, but the list holds five, so frame 0 falls out. Five of
  // the seven pool pictures stay in use and two are free.
  EXPECT_EQ(list_.uiShortRefCount, 5);
  EXPECT_FALSE(oldest->bUsedAsRef);  // dropped from the full list, back in the pool
  int32_t used = 0;
  for (int32_t i = 0; i <= 6; ++i) used += list_.pRefPool[i]->bUsedAsRef ? 1 : 0;
  EXPECT_EQ(used, 5);
  // Fifteen more pictures pass through a pool of seven, which works only if every picture dropped
  // from the list is released. The fatal check stops at the first frame that finds no reference.
  for (int32_t f = 6; f <= 20; ++f) ASSERT_TRUE(Code(s.get(), 0, 1, f)) << f;
}

TEST_F(RefStrategyTest, RecoveryTakesOnlyAConfirmedLongTermReference) {
  param_.bEnableLongTermReference = true;
  auto s = Strategy();
  EXPECT_TRUE(Code(s.get(), 2, 0, 0));
  SPicture* ltr = list_.pShortRefList[0];
  // The scripted marking only records its calls, so the IDR picture is entered in the long-term
  // list by hand. It stays in the short-term list too, which shows that recovery ignores that
  // list.
  list_.pLongRefList[0] = ltr;
  list_.uiLongRefCount = 1;
  ltr_[0].bLtrRecoveryRequested = true;
  context_.eSliceType = 0;
  context_.iFrameNum = 5;
  EXPECT_FALSE(s->BuildRefList(10));  // not confirmed: none, though short-term pictures exist
  EXPECT_EQ(context_.iNumRef0, 0);
  // The value 1 means the receiver has confirmed the picture. A released picture carries 2, and
  // neither 2 nor any other unconfirmed state is enough for recovery.
  ltr->uiRecieveConfirmed = 1;
  EXPECT_TRUE(s->BuildRefList(10));
  EXPECT_EQ(context_.pRefList0[0], ltr);
  EXPECT_EQ(ltr_[0].iLastRecoverFrameNum, 5);
  EXPECT_TRUE(s->UpdateRefList());
  // The string is searched, not compared, because the IDR picture coded earlier may have left
  // calls of its own in it.
  EXPECT_NE(scripted_.calls.find("p "), std::string::npos);
}

TEST_F(RefStrategyTest, LosslessSlotIsReplacedAndTheCountKept) {
  param_.bEnableLongTermReference = true;
  param_.iLTRRefNum = 2;
  auto s = Strategy(SCREEN_CONTENT_REAL_TIME, true);
  context_.eSliceType = 2;
  EXPECT_TRUE(s->BuildRefList(0));
  // No screen source is attached to the context in this test, and filing succeeds without one.
  EXPECT_TRUE(s->UpdateRefList());  // the IDR picture files into slot 0
  EXPECT_EQ(list_.uiLongRefCount, 1);
  EXPECT_EQ(ltr_[0].iCurLtrIdx, 1);
  context_.eSliceType = 0;
  // The picture has to be noted before filing, because UpdateRefList moves `pDecPic` on to the
  // next buffer.
  SPicture* first = context_.pDecPic;
  EXPECT_TRUE(s->UpdateRefList());  // slot 1
  EXPECT_EQ(list_.pLongRefList[1], first);
  EXPECT_EQ(list_.uiLongRefCount, 2);
  SPicture* second = context_.pDecPic;
  EXPECT_TRUE(s->UpdateRefList());  // slot 1 again: the earlier picture goes
  EXPECT_EQ(list_.pLongRefList[1], second);
  // Replacing an occupied slot must not raise the count: it stays at two, although three pictures
  // have been filed by now.
  EXPECT_EQ(list_.uiLongRefCount, 2);
  EXPECT_EQ(first->uiRecieveConfirmed, 2);
  EXPECT_FALSE(first->bUsedAsRef);
  EXPECT_TRUE(second->bIsLongRef);
  EXPECT_EQ(second->iLongTermPicNum, 1);
  // Without the screen pre-processing its candidates are missing: no reference.
  EXPECT_FALSE(s->BuildRefList(4));
}

TEST_F(RefStrategyTest, ScreenSchemesKeepTheSourceBesideTheReconstruction) {
  ScriptedScreenSource source;
  context_.pScreenRefSource = &source;
  SPicture src{};
  // One source picture serves every frame of this test, so its fields show the identity it was
  // given last.
  context_.pEncPic = &src;
  auto screen = Strategy(SCREEN_CONTENT_REAL_TIME, false);
  EXPECT_TRUE(Code(screen.get(), 2, 0, 0));
  context_.eSliceType = 0;
  context_.iFrameNum = 1;
  EXPECT_TRUE(screen->BuildRefList(2));
  screen->AnalyseRefList();
  EXPECT_TRUE(screen->UpdateRefList());
  // The source took the identity of the reconstruction it was coded into.
  EXPECT_EQ(src.iFrameNum, 1);
  EXPECT_TRUE(src.bUsedAsRef);
  // The analysis received the reference with frame number 0. The last entry shows one short-term
  // picture and a source that already carries frame number 1, so the identity is copied before the
  // source is reported.
  EXPECT_EQ(source.calls, "short0:0 short1:0 analyse0 short1:1 ");

  param_.bEnableLongTermReference = true;
  param_.iLTRRefNum = 2;
  // Cleared so that the string holds only the calls of the lossless scheme from here on.
  source.calls.clear();
  auto lossless = Strategy(SCREEN_CONTENT_REAL_TIME, true);
  EXPECT_TRUE(Code(lossless.get(), 2, 0, 0));
  SPicture* slot0 = list_.pLongRefList[0];
  ASSERT_NE(slot0, nullptr);
  source.candidates = {0, 2};  // slot 2 is empty: skipped
  SVAAFrameInfo vaa{};
  // Both ranks are asked for. Rank 0 leads to slot 0 and rank 1 to the empty slot 2, so two
  // candidates yield one reference.
  vaa.iNumRefCandidates = 2;
  context_.pVaa = &vaa;
  context_.eSliceType = 0;
  context_.iFrameNum = 1;
  wels_test::LogRecorder log;
  context_.sLogCtx = *log.context();
  EXPECT_TRUE(lossless->BuildRefList(2));
  EXPECT_EQ(context_.iNumRef0, 1);
  EXPECT_EQ(context_.pRefList0[0], slot0);
  // The source belongs to the chosen candidate and comes from the screen side. It is not the
  // reconstruction that the reference list points to.
  EXPECT_EQ(layer_.pRefOri[0], &source.kept);
  // The chosen reference and every long-term slot the list was built from.
  for (const char* line :
       {"WelsBuildRefListScreen(), current iFrameNum = 1, current Tid = 0, ref iFrameNum = 0, ref uiTemporalId = 0, "
        "ref is Scene LTR = 1, LTR count = 1,iNumRef = 1",
        "WelsBuildRefListScreen(), CurrentFramePoc=2, isLTR=0",
        "WelsBuildRefListScreen()\tRefLot[0]: iPoc=0, iPictureType=0, bUsedAsRef=1, bIsLongRef=1, bIsSceneLTR=1, "
        "uiTemporalId=0, iFrameNum=0, iMarkFrameNum=-1, iLongTermPicNum=0, uiRecieveConfirmed=2",
        "WelsBuildRefListScreen()\tRefLot[1]: NULL"}) {
    EXPECT_TRUE(log.Has(WELS_LOG_DEBUG, line)) << line << "\n" << log.Dump();
  }
  // `iLTRRefNum` is 2, so the dump ends after slots 0 and 1.
  EXPECT_FALSE(log.AnyContains("RefLot[2]")) << log.Dump();
  // Without this, lines from the first build could satisfy the checks on the second.
  log.Clear();
  source.candidates = {-1};  // no valid index: the newest usable slot from the top, once
  vaa.iNumRefCandidates = 1;
  EXPECT_TRUE(lossless->BuildRefList(2));
  EXPECT_EQ(context_.iNumRef0, 1);
  EXPECT_EQ(context_.pRefList0[0], slot0);
  EXPECT_TRUE(log.Has(WELS_LOG_DEBUG,
                      "WelsBuildRefListScreen(), ref !current iFrameNum = 1, ref iFrameNum = 0,LTR number = 1"))
      << log.Dump();
  EXPECT_NE(source.calls.find("long:0"), std::string::npos);
}

TEST_F(RefStrategyTest, NoBufferLeftIsAFailureNotAMissingPicture) {
  auto s = Strategy();
  for (int32_t i = 0; i <= param_.iNumRefFrame; ++i) list_.pRefPool[i]->bUsedAsRef = true;
  SPicture* before = context_.pDecPic;
  // With no current picture there is nothing to file, so the failure can come only from the search
  // for the next buffer, which finds all three pool pictures in use.
  context_.pDecPic = nullptr;
  context_.eSliceType = 0;
  context_.uiTemporalId = 1;
  EXPECT_FALSE(s->UpdateRefList());
  EXPECT_EQ(context_.pDecPic, nullptr);
  context_.pDecPic = before;
  context_.pCurDqLayer = nullptr;
  EXPECT_FALSE(s->UpdateRefList());
}

TEST_F(RefStrategyTest, PictureNumberDifferenceWrapsByMaxFrameNum) {
  SPicture ref{};
  context_.pRefList0[0] = &ref;
  context_.iNumRef0 = 0;
  // The count decides, not the pointer: entry 0 is set, yet with a count of zero the result is -1.
  EXPECT_EQ(RefAbsDiffPicNumMinus1(&context_), -1);
  context_.iNumRef0 = 1;
  ref.iFrameNum = 3;
  context_.iFrameNum = 5;
  EXPECT_EQ(RefAbsDiffPicNumMinus1(&context_), 1);
  ref.iFrameNum = 15;
  context_.iFrameNum = 1;
  // 1 - 15 - 1 is -15, and adding the modulus 16 gives 1, the same difference as between frames 5
  // and 3 above.
  EXPECT_EQ(RefAbsDiffPicNumMinus1(&context_), 1 - 15 - 1 + 16);
}

// Each computed sample holds its row and column in the computed area.
void ScriptedHalfPlanes(uint8_t* hor, uint8_t* ver, uint8_t* cen, const uint8_t* /*src*/, intptr_t stride,
                        int32_t width, int32_t height, int16_t* /*scratch*/) {
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // Neighbouring columns differ by 3 and neighbouring rows by 7, so a plane shifted by one
      // sample shows up. The offsets 0, 1 and 2 tell the three planes apart. Values wrap at 256,
      // and the test wraps its expectation the same way.
      const uint8_t v = static_cast<uint8_t>(x * 3 + y * 7);
      hor[y * stride + x] = v;
      ver[y * stride + x] = static_cast<uint8_t>(v + 1);
      cen[y * stride + x] = static_cast<uint8_t>(v + 2);
    }
  }
}

TEST_F(RefStrategyTest, HalfSamplePlanesOnlyForReferencedLayers) {
  param_.iSubPelRefine = 2;
  param_.sLayerInternals[0].iHighestTemporalId = 2;
  funcs_.sMcFuncs.pfLumaHalfPlanes = ScriptedHalfPlanes;
  auto s = Strategy();
  context_.eSliceType = 0;
  context_.uiTemporalId = 2;  // the top layer: nothing refers to it
  SPicture* top = context_.pDecPic;
  // Marker bytes: if the planes were computed for this picture, the first byte would not keep its
  // value.
  memset(top->pSubPelBuf, 0xEE, 10);
  EXPECT_TRUE(s->UpdateRefList());
  EXPECT_FALSE(top->bSubPelPlanesReady);
  EXPECT_EQ(top->pSubPelBuf[0], 0xEE);

  context_.uiTemporalId = 1;
  // Read again because the filing above moved on to another buffer.
  SPicture* pic = context_.pDecPic;
  EXPECT_TRUE(s->UpdateRefList());
  ASSERT_TRUE(pic->bSubPelPlanesReady);
  const int32_t w = 48, h = 32, stride = pic->iLineSize[0];
  for (int32_t k = 1; k <= 3; ++k) {
    const uint8_t* plane = pic->pRefPlanes[k];
    for (int32_t y = -32; y < h + 32; ++y) {
      // The computed area starts 8 samples above and to the left of the picture, hence the + 8.
      // Rows beyond it repeat its first or last row: for height 32, rows -32 to -8 copy row 0 and
      // rows 39 to 63 copy row 47.
      const int32_t cy = y < -8 ? 0 : y > h + 7 ? h + 15 : y + 8;  // computed row it copies
      for (int32_t x = -32; x < w + 32; ++x) {
        // Columns are copied from further inside: the four outermost computed on the left are
        // overwritten too. For width 48, columns -32 to -4 all hold computed column 4, and columns
        // 51 to 79 hold column 59.
        const int32_t cx = x < -4 ? 4 : x > w + 3 ? w + 11 : x + 8;  // computed column it copies
        const uint8_t expected = static_cast<uint8_t>(cx * 3 + cy * 7 + (k - 1));
        ASSERT_EQ(plane[y * stride + x], expected) << "plane " << k << " at " << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace wels
