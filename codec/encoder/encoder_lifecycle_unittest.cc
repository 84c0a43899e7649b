// An encoder instance from record to running context and back: the buffers
// its set-up makes and their sizes, teardown leaving the allocator empty,
// every failure path returning its code with no context, re-configuration in
// place and by re-initialisation, and the size-change pair. The stages still
// to be built come as scripted services that allocate what they own.

#include "codec/encoder/encoder_lifecycle.h"

#include <gtest/gtest.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <set>
#include <string>
#include <vector>

#include "codec/common/memory_align.h"
#include "codec/encoder/cabac_engine.h"
#include "codec/encoder/dq_layer.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/encoder_memory.h"
#include "codec/encoder/encoder_results.h"
#include "codec/encoder/encoder_settings.h"
#include "codec/encoder/encoder_services.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/macroblock.h"
#include "codec/encoder/param_test_support.h"
#include "codec/encoder/param_validation.h"
#include "codec/encoder/picture.h"
#include "codec/encoder/paraset_strategy.h"
#include "codec/encoder/rc_state.h"
#include "codec/encoder/scripted_services.h"
#include "codec/encoder/stride_tables.h"
#include "codec/encoder/ref_list.h"
#include "codec/test_support/failing_heap.h"

namespace wels {
namespace {

// Keeps the figure of FreeMemorySvc's report without allocating.
struct FreeReport {
  // Stays -1 until a report arrives, which tells a teardown that reported 0 bytes from one that
  // never had an allocator.
  int32_t remaining = -1;
  // Hands its own address to the log, so an instance must stay where it was constructed; a copy
  // would still report into the original.
  SLogContext context{&FreeReport::Capture, this, nullptr};
  static void Capture(void* self, int32_t, const char* format, va_list args) {
    char text[kMaxLogLineBytes];
    vsnprintf(text, sizeof(text), format, args);
    const char* at = strstr(text, "verify memory usage (");
    if (at != nullptr) static_cast<FreeReport*>(self)->remaining = atoi(at + strlen("verify memory usage ("));
  }
};

SWelsSvcCodingParam Camera(int width, int height) { return wels_test::DefaultCodingParam(width, height, 30.0f); }

// Keeps the services and the recorder next to the context they serve. The destructor's body runs
// before the members are destroyed, so a test that stops at a failed ASSERT is still torn down
// with both alive.
struct Instance {
  wels_test::ScriptedServices services;
  wels_test::LogRecorder log;
  sWelsEncCtx* context = nullptr;
  ~Instance() { WelsUninitEncoderExt(&context); }
  // Takes the record by value because initialisation corrects it in place; the test's own record
  // keeps the values it was given.
  int32_t Init(SWelsSvcCodingParam param) { return WelsInitEncoderExt(&context, &param, log.context(), nullptr, &services); }
  // Tears down; true when the allocator reported nothing left.
  bool Uninit() {
    WelsUninitEncoderExt(&context);
    return log.Has(WELS_LOG_INFO, "FreeMemorySvc(), verify memory usage (0 bytes) after free..");
  }
};

// Three halves of the luma area plus 800, rounded up to a multiple of 4. For 640 x 480 that is
// 460800 + 803 = 461603, and clearing the low two bits gives 461600.
int32_t FrameBytes(int32_t w, int32_t h) { return (3 * w * h / 2 + 803) & ~3; }

TEST(EncoderLifecycleTest, SingleCameraLayer) {
  Instance e;
  ASSERT_EQ(0, e.Init(Camera(640, 480))) << e.log.Dump();
  ASSERT_NE(nullptr, e.context);
  sWelsEncCtx& c = *e.context;
  // Pins the helper to a literal, so the expectations elsewhere that are computed with it rest on
  // a known number.
  EXPECT_EQ(461600, FrameBytes(640, 480));
  // One slice gets twice the frame's bytes plus 800: 2 x 461600 + 800 = 924000.
  EXPECT_EQ(924000, c.iSliceBsBudget[0]);
  EXPECT_EQ(1, c.iLargestSliceNum);
  // Increasing ids, one layer: one SPS and two PPS records, 461600 + 32 + 2 x 16 + 128.
  EXPECT_EQ(461792, c.iFrameBsSize);
  EXPECT_EQ(461792, c.pOut->iBsBufferSize);
  // 3 parameter sets + 2 slice units (with prefix) + 4 + 1.
  EXPECT_EQ(10, c.pOut->iNalCapacity);
  EXPECT_EQ(1, c.iSpsCount);
  EXPECT_EQ(1, c.iPpsCount);
  EXPECT_EQ(c.pSpsArray, c.pActiveSps);
  EXPECT_EQ(c.pPPSArray, c.pActivePps);
  // 640 / 16 and 480 / 16; their product, 1200 macroblocks, is what the analysis buffers are
  // requested for below.
  EXPECT_EQ(40, c.pActiveSps->iMbWidth);
  EXPECT_EQ(30, c.pActiveSps->iMbHeight);
  // These buffers belong to size-limited slices coded with CABAC; a single CAVLC slice has none of
  // them.
  for (uint8_t* buffer : c.pDynamicSliceBs) EXPECT_EQ(nullptr, buffer);
  EXPECT_EQ(nullptr, c.pScratchBuf);
  EXPECT_EQ(1200, e.services.vaa_mbs);
  EXPECT_EQ(26, c.iGlobalQp);
  EXPECT_EQ(5000, c.sCoreState.iStatisticsLogInterval);
  EXPECT_EQ(-1, c.sCoreState.iLastTimeStamp);
  EXPECT_TRUE(c.sCoreState.bDeliveryFlag);
  EXPECT_EQ(c.pSvcParam, c.sCoreState.pSvcParam);
  EXPECT_EQ(64, c.iMvSearchRange);
  // 130 is 2 x 64 + 2, from the search range above. That makes 1041 entries and a span of 520.
  EXPECT_EQ(8 * 130 + 1, c.iMvdCostEntries);
  EXPECT_EQ(4 * 130, c.iMvdCostSpan);
  // The pool holds the reference count plus one pictures, the first the next buffer.
  const SRefList* list = c.ppRefPicListExt[0];
  ASSERT_NE(nullptr, list);
  // Counts the filled slots of the pool, since unused ones stay null.
  int32_t pictures = 0;
  for (SPicture* p : list->pRefPool) pictures += p != nullptr;
  EXPECT_EQ(c.pSvcParam->iMaxNumRefFrame + 1, pictures);
  EXPECT_EQ(list->pRefPool[0], list->pNextBuffer);
  // The layer: macroblocks, map, slice records and deblocking of a single slice.
  const SDqLayer* layer = c.ppDqLayerList[0];
  ASSERT_NE(nullptr, layer);
  EXPECT_EQ(40, layer->iMbWidth);
  EXPECT_EQ(30, layer->iMbHeight);
  EXPECT_NE(nullptr, layer->sSliceEncCtx.pOverallMbMap);
  // The layer points into the context's macroblock list instead of having records of its own.
  EXPECT_EQ(c.ppMbListD[0], layer->sMbDataP);
  EXPECT_FALSE(layer->bDeblockingParallelFlag);
  EXPECT_TRUE(e.services.Called("CreatePreprocess"));
  EXPECT_FALSE(e.services.Called("InitEntropyTables"));  // CAVLC
  EXPECT_FALSE(e.services.Called("RequestMtResource"));
  EXPECT_TRUE(e.log.AnyContains("WelsInitEncoderExt() exit, overall memory usage: ")) << e.log.Dump();
  EXPECT_TRUE(e.Uninit()) << e.log.Dump();
  EXPECT_EQ(nullptr, e.context);
  EXPECT_TRUE(e.services.Called("DestroyPreprocess"));
  EXPECT_TRUE(e.services.Called("FreeVaa"));
}

// The same layout runs with both entropy coders, and the expected differences are the per-slice
// buffers and the call that makes the CABAC tables.
TEST(EncoderLifecycleTest, SizeLimitedSlicesAndTheirBuffers) {
  for (int cabac : {0, 1}) {
    SCOPED_TRACE(cabac ? "CABAC" : "CAVLC");
    Instance e;
    SWelsSvcCodingParam p = Camera(1280, 720);
    p.iEntropyCodingModeFlag = cabac;
    p.sSpatialLayers[0].sSliceArgument.uiSliceMode = SM_SIZELIMITED_SLICE;
    p.sSpatialLayers[0].sSliceArgument.uiSliceSizeConstraint = 1500;  // 1480 after validation
    ASSERT_EQ(0, e.Init(p)) << e.log.Dump();
    const sWelsEncCtx& c = *e.context;
    ASSERT_EQ(1480u, c.pSvcParam->sSpatialLayers[0].sSliceArgument.uiSliceSizeConstraint);
    EXPECT_EQ(35, c.iLargestSliceNum);
    // The frame is 1383200 bytes, which divides into 35 slices of 39520 each; twice that plus 800
    // is the 79840 of the next line.
    EXPECT_EQ(2 * (FrameBytes(1280, 720) / 35) + 800, c.iSliceBsBudget[0]);
    EXPECT_EQ(79840, c.iSliceBsBudget[0]);
    EXPECT_EQ(35, c.ppDqLayerList[0]->iMaxSliceNum);
    // Either all the buffers are there or none is, depending on the coder alone.
    for (uint8_t* buffer : c.pDynamicSliceBs) EXPECT_EQ(cabac != 0, buffer != nullptr);
    EXPECT_EQ(cabac != 0, e.services.Called("InitEntropyTables"));
    EXPECT_TRUE(e.Uninit()) << e.log.Dump();
  }
}

TEST(EncoderLifecycleTest, TwoLayersShareOneBlockOfMacroblockRecords) {
  Instance e;
  SWelsSvcCodingParam p = Camera(640, 352);
  p.iSpatialLayerNum = 2;
  p.sSpatialLayers[1] = p.sSpatialLayers[0];
  p.sSpatialLayers[0].iVideoWidth = 320;
  p.sSpatialLayers[0].iVideoHeight = 176;
  p.sSpatialLayers[0].iSpatialBitrate = 300000;
  p.sSpatialLayers[1].iSpatialBitrate = 700000;
  ASSERT_EQ(0, e.Init(p)) << e.log.Dump();
  const sWelsEncCtx& c = *e.context;
  // The lower layer is 320 x 176, or 20 x 11 = 220 macroblocks, so the upper layer's records start
  // 220 entries into the shared block.
  EXPECT_EQ(c.ppMbListD[0] + 220, c.ppMbListD[1]);
  EXPECT_EQ(c.ppMbListD[1], c.ppDqLayerList[1]->sMbDataP);
  // Layer 1 lies in the second half of the vector array, after the top layer's 880.
  EXPECT_EQ(c.pMvUnitBlock4x4 + 16 * 880, c.ppMbListD[1][0].sMv);
  EXPECT_EQ(c.pMvUnitBlock4x4, c.ppMbListD[0][0].sMv);
  EXPECT_EQ(880, e.services.vaa_mbs);
  // Each layer's block offsets for its padded strides, and its macroblock positions.
  const SStrideTables& tables = *c.pStrideTables;
  // Offsets of 4 x 4 blocks inside a macroblock, in coding order. Block 2 lies four rows down in
  // the first column; block 7 lies four rows down and 12 samples across, so with a stride of 704
  // it is at 4 x 704 + 12 = 2828.
  EXPECT_EQ(4 * 384, tables.pBlockOffset[0][2]);       // luma stride of 320: 320 + 64
  EXPECT_EQ(4 * 704 + 12, tables.pBlockOffset[1][7]);  // of 640: 640 + 64
  // Entries from 16 on are chroma, four blocks to a plane. 19 and 23 are the last block of each
  // plane, four rows down and four samples across, so both have the same offset.
  EXPECT_EQ(4 * 352 + 4, tables.pBlockOffset[1][19]);  // chroma stride of 640: 352
  EXPECT_EQ(4 * 352 + 4, tables.pBlockOffset[1][23]);
  // Macroblock 41 of a row 40 wide is the second one in the second row, and 219 of a row 20 wide
  // is the last one of the last row, since 219 = 10 x 20 + 19.
  EXPECT_EQ(1, tables.pMbIndexX[1][41]);
  EXPECT_EQ(1, tables.pMbIndexY[1][41]);
  EXPECT_EQ(19, tables.pMbIndexX[0][219]);
  EXPECT_EQ(10, tables.pMbIndexY[0][219]);
  // The top layer refers to a subset SPS of its own and a PPS of its own.
  ASSERT_NE(nullptr, c.pDqIdcMap);
  EXPECT_EQ(1, c.pDqIdcMap[1].uiSpatialId);
  EXPECT_EQ(0, c.pDqIdcMap[1].iSpsId);
  EXPECT_EQ(1, c.pDqIdcMap[1].iPpsId);
  // The base layer uses the one plain SPS and the upper layer the one subset SPS, which is why
  // both layers can have SPS id 0; the PPS ids share one numbering and come to two.
  EXPECT_EQ(1, c.iSpsCount);
  EXPECT_EQ(1, c.iSubsetSpsCount);
  EXPECT_EQ(2, c.iPpsCount);
  ASSERT_NE(nullptr, c.pSubsetArray);
  EXPECT_EQ(40, c.pSubsetArray[0].sSps.iMbWidth);
  // Solves the table size for its per-step count and expects the smaller of 243 and twice the
  // range plus 2. A range of 64 would give 130.
  EXPECT_EQ(243 < 2 * c.iMvSearchRange + 2 ? 243 : 2 * c.iMvSearchRange + 2, (c.iMvdCostEntries - 1) / 8);
  EXPECT_TRUE(e.Uninit()) << e.log.Dump();
}

// The cases cover both sources of the range. For camera content it follows the level, 63 at level
// 10 and 64 at the higher ones tried; the screen case reaches 504. The mvd column is twice the
// range plus 2: 128, 130 and 1010.
TEST(EncoderLifecycleTest, SearchRangesOfLevelAndContent) {
  // An unset level becomes the one the layer needs when its SPS is made.
  struct Case {
    int usage;
    int width, height;
    int level, level_after;
    int32_t range, mvd;
  } cases[] = {
      {CAMERA_VIDEO_REAL_TIME, 176, 144, 10, 10, 63, 128},
      {CAMERA_VIDEO_REAL_TIME, 176, 144, 31, 31, 64, 130},
      {CAMERA_VIDEO_REAL_TIME, 640, 480, 0, 22, 64, 130},
      {SCREEN_CONTENT_REAL_TIME, 176, 144, 51, 51, 504, 1010},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "usage " << k.usage << ", level " << k.level);
    Instance e;
    // 15 frames per second: QCIF fits level 1.
    SWelsSvcCodingParam p = wels_test::DefaultCodingParam(k.width, k.height, 15.0f);
    p.iUsageType = k.usage;
    // The low bitrate matters as much as the frame rate: level 10 is expected to survive
    // validation unchanged, so nothing in the record may demand a higher one.
    p.iTargetBitrate = p.sSpatialLayers[0].iSpatialBitrate = 64000;
    p.sSpatialLayers[0].uiLevelIdc = k.level;
    ASSERT_EQ(0, e.Init(p)) << e.log.Dump();
    ASSERT_EQ(k.level_after, e.context->pSvcParam->sSpatialLayers[0].uiLevelIdc);
    EXPECT_EQ(k.range, e.context->iMvSearchRange);
    EXPECT_EQ(8 * k.mvd + 1, e.context->iMvdCostEntries);
    // Screen content: the top layer's feature-search preparation and
    // feature storage with its references.
    const bool screen = k.usage == SCREEN_CONTENT_REAL_TIME;
    // Camera cases check the opposite, that neither screen structure is allocated.
    EXPECT_EQ(screen, e.context->ppDqLayerList[0]->pFeatureSearchPreparation != nullptr);
    EXPECT_EQ(screen, e.context->ppRefPicListExt[0]->pRefPool[0]->pScreenBlockFeatureStorage != nullptr);
    EXPECT_TRUE(e.Uninit()) << e.log.Dump();
  }
}

TEST(EncoderLifecycleTest, SliceThreadsAndSubPelScratch) {
  Instance e;
  SWelsSvcCodingParam p = Camera(640, 480);
  p.iMultipleThreadIdc = 2;
  p.iSubPelRefine = 2;
  p.iComplexityMode = 1 /* medium */;
  p.sSpatialLayers[0].sSliceArgument.uiSliceMode = SM_FIXEDSLCNUM_SLICE;
  p.sSpatialLayers[0].sSliceArgument.uiSliceNum = 4;
  ASSERT_EQ(0, e.Init(p)) << e.log.Dump();
  const sWelsEncCtx& c = *e.context;
  // The thread count in the context is the one decided at run time, not the 2 asked for. The
  // expectations below describe a threaded encoder, so they need at least two.
  if (c.pSvcParam->iMultipleThreadIdc < 2) GTEST_SKIP() << "one processor";
  EXPECT_EQ(2, c.iSliceThreadCount);
  EXPECT_TRUE(e.services.Called("RequestMtResource"));
  // The thread resources are asked for with the same frame size as the context's own bitstream
  // buffer.
  EXPECT_EQ(c.iFrameBsSize, e.services.mt_frame_bytes);
  EXPECT_NE(nullptr, c.pScratchBuf);
  // A quarter of the frame for each of the four slices, doubled, plus 800: 2 x 461600 / 4 + 800 =
  // 231600.
  EXPECT_EQ(2 * FrameBytes(640, 480) / 4 + 800, c.iSliceBsBudget[0]);
  // Several slices, idc 0 made 2: slices are not filtered across, so as they are coded.
  EXPECT_EQ(2, c.ppDqLayerList[0]->iLoopFilterDisableIdc);
  EXPECT_TRUE(c.ppDqLayerList[0]->bDeblockingParallelFlag);
  EXPECT_TRUE(e.Uninit()) << e.log.Dump();
  EXPECT_TRUE(e.services.Called("JoinSliceThreads"));
  EXPECT_TRUE(e.services.Called("ReleaseMtResource"));
}

// Each failing step: its code, its messages, no context and nothing left.
TEST(EncoderLifecycleTest, FailingStepsReturnTheirCodeAndLeaveNoContext) {
  // Names the service to fail, the code it answers with, the code initialisation must return, and
  // the log lines expected at error and warning level. CreatePreprocess appears twice because its
  // message depends on the code.
  struct Case {
    const char* step;
    int32_t code;
    int32_t expected;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
  } cases[] = {
      {"RequestVaa", 1, 1, {"WelsInitEncoderExt(), RequestMemorySvc failed return 1."},
       {"RequestMemorySvc(), RequestMemoryVaaScreen failed!"}},
      {"RequestMtResource", 1, 1, {"WelsInitEncoderExt(), RequestMemorySvc failed return 1."},
       {"RequestMemorySvc(), RequestMtResource failed!"}},
      {"InitEntropyTables", 1, 1, {}, {}},
      {"CreatePreprocess", 1, 1, {"WelsInitEncoderExt(), pOut of memory in case new CWelsPreProcess()."}, {}},
      {"CreatePreprocess", 4, 4, {"WelsInitEncoderExt(), pVPP alloc spatial pictures failed"}, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.step << " answering " << k.code);
    Instance e;
    e.services.fail = k.step;
    e.services.fail_code = k.code;
    SWelsSvcCodingParam p = Camera(320, 240);
    // CABAC, two threads and two slices are needed for the entropy and thread steps to be called
    // at all; a default record would pass them by and nothing would fail.
    p.iEntropyCodingModeFlag = 1;
    p.iMultipleThreadIdc = 2;
    p.sSpatialLayers[0].sSliceArgument.uiSliceMode = SM_FIXEDSLCNUM_SLICE;
    p.sSpatialLayers[0].sSliceArgument.uiSliceNum = 2;
    const int32_t result = e.Init(p);
    if (strcmp(k.step, "RequestMtResource") == 0 && !e.services.Called("RequestMtResource")) {
      continue;  // one processor: no slice threads to fail
    }
    EXPECT_EQ(k.expected, result);
    EXPECT_EQ(nullptr, e.context);
    for (const std::string& line : k.errors) EXPECT_TRUE(e.log.Has(WELS_LOG_ERROR, line)) << line << e.log.Dump();
    for (const std::string& line : k.warnings) EXPECT_TRUE(e.log.Has(WELS_LOG_WARNING, line)) << line;
    // The report comes from the teardown that initialisation runs on its own failure, so the
    // buffers made before the failing step were given back.
    EXPECT_TRUE(e.log.Has(WELS_LOG_INFO, "FreeMemorySvc(), verify memory usage (0 bytes) after free..")) << e.log.Dump();
  }
}

// These refusals come before any context block is made, so there is nothing to tear down and the
// pointer stays null.
TEST(EncoderLifecycleTest, RefusedSettingsBeforeAnyContext) {
  wels_test::LogRecorder log;
  sWelsEncCtx* context = nullptr;
  SWelsSvcCodingParam p = Camera(640, 480);
  EXPECT_EQ(1, WelsInitEncoderExt(nullptr, &p, log.context(), nullptr));
  EXPECT_TRUE(log.AnyContains("WelsInitEncoderExt(), NULL == ppCtx(")) << log.Dump();
  EXPECT_EQ(1, WelsInitEncoderExt(&context, nullptr, log.context(), nullptr));

  // 7.5 of 30 frames per second is a decimation by 4 that a GOP of 2 cannot make.
  p.uiGopSize = 2;
  p.iTemporalLayerNum = 2;
  p.sLayerInternals[0].fOutputFrameRate = 7.5f;
  p.sSpatialLayers[0].fFrameRate = 7.5f;
  wels_test::ScriptedServices services;
  EXPECT_EQ(16, WelsInitEncoderExt(&context, &p, log.context(), nullptr, &services));
  EXPECT_EQ(nullptr, context);
  EXPECT_TRUE(log.AnyContains("WelsInitEncoderExt(), DetermineTemporalSettings failed return 16 (check in/out"))
      << log.Dump();
  // The scripted services were passed in but not touched, which shows that the temporal check
  // stops the start before any stage runs.
  EXPECT_TRUE(services.calls.empty());
}

// This build's own services: CAVLC and CABAC encoders start and stop with
// every buffer given back; the CABAC one holds the initial context states.
TEST(EncoderLifecycleTest, BuildStartsCavlcAndCabacEncoders) {
  for (int cabac : {0, 1}) {
    SCOPED_TRACE(cabac ? "CABAC" : "CAVLC");
    wels_test::LogRecorder log;
    sWelsEncCtx* context = nullptr;
    SWelsSvcCodingParam p = Camera(640, 480);
    p.iEntropyCodingModeFlag = cabac;
    // Leaves out the services argument, so the default set is used and the real stages run instead
    // of scripted ones.
    ASSERT_EQ(0, WelsInitEncoderExt(&context, &p, log.context(), nullptr)) << log.Dump();
    ASSERT_NE(nullptr, context);
    EXPECT_NE(nullptr, context->pVaa);
    EXPECT_EQ(cabac != 0, context->pCabacInitTable != nullptr);
    if (cabac) EXPECT_EQ(CabacInitState(0, 0, 26), context->pCabacInitTable->uiStates[0][26][460]);
    WelsUninitEncoderExt(&context);
    EXPECT_TRUE(log.Has(WELS_LOG_INFO, "FreeMemorySvc(), verify memory usage (0 bytes) after free..")) << log.Dump();
  }
}

// Lets 0 allocations succeed, then 1, then 2 and so on until initialisation gets through, so each
// allocation on the path is once the one that fails. Each round must return the memory code, leave
// no context and give back what it took.
TEST(EncoderLifecycleTest, EveryAllocationFailingInTurn) {
  if (!wels_test::ScopedFailingHeap::Available()) GTEST_SKIP() << "the heap cannot be made to fail here";
  for (bool screen : {false, true}) {
    SCOPED_TRACE(screen ? "screen" : "camera");
    int32_t successes = 0;
    for (;; ++successes) {
      wels_test::ScriptedServices services;
      FreeReport report;
      SWelsSvcCodingParam p = Camera(64, 64);
      p.iUsageType = screen ? SCREEN_CONTENT_REAL_TIME : CAMERA_VIDEO_REAL_TIME;
      // CABAC with size-limited slices adds the per-slice buffers, so their failure is tried as
      // well.
      p.iEntropyCodingModeFlag = 1;
      p.sSpatialLayers[0].sSliceArgument.uiSliceMode = SM_SIZELIMITED_SLICE;
      sWelsEncCtx* context = nullptr;
      int32_t result;
      {
        // The inner scope ends the heap's failing before the assertions below, which may need
        // memory to build their messages.
        wels_test::ScopedFailingHeap heap(successes);
        result = WelsInitEncoderExt(&context, &p, &report.context, nullptr, &services);
        if (result == 0) {
          WelsUninitEncoderExt(&context);
          EXPECT_EQ(0, report.remaining);
          break;
        }
      }
      ASSERT_EQ(1, result) << "after " << successes << " allocations";
      ASSERT_EQ(nullptr, context);
      // Once the allocator existed, teardown found it empty.
      if (report.remaining != -1) {
        ASSERT_EQ(0, report.remaining) << "after " << successes << " allocations";
      }
    }
    // Keeps the test from passing by accident: if the heap did not really fail, the first round
    // would succeed and the loop would prove nothing.
    EXPECT_GT(successes, 40);
  }
}

TEST(EncoderLifecycleTest, BitrateChangeRunsInPlace) {
  Instance e;
  ASSERT_EQ(0, e.Init(Camera(640, 480)));
  // The same context address and the same memory figure afterwards show that nothing was torn down
  // or allocated for the change.
  sWelsEncCtx* before = e.context;
  const uint32_t usage = e.context->pMemAlign->GetMemoryUsage();
  SWelsSvcCodingParam p = Camera(640, 480);
  p.iTargetBitrate = p.sSpatialLayers[0].iSpatialBitrate = 500000;
  // Drops the lines of the start, so what is checked below comes from the adjustment alone.
  e.log.Clear();
  EXPECT_EQ(0, WelsEncoderParamAdjust(&e.context, &p));
  EXPECT_EQ(before, e.context);
  EXPECT_EQ(usage, e.context->pMemAlign->GetMemoryUsage());
  EXPECT_EQ(500000, e.context->pSvcParam->iTargetBitrate);
  EXPECT_EQ(500000, e.context->pSvcParam->sSpatialLayers[0].iSpatialBitrate);
  // NeedsReinit logs under this name whenever it finds a reason to restart, so silence means the
  // in-place path was taken.
  EXPECT_FALSE(e.log.AnyContains("WelsEncoderParamAdjust()")) << e.log.Dump();
  EXPECT_TRUE(e.Uninit());
}

TEST(EncoderLifecycleTest, SizeChangeReinitialisesKeepingIdsAndStatistics) {
  Instance e;
  ASSERT_EQ(0, e.Init(Camera(640, 480)));
  // Written straight into the running context to stand for an encoder that has been at work. The
  // values differ from what a fresh start sets, such as 5000 for the log interval, so finding them
  // again proves they were carried over.
  e.context->pSvcParam->sLayerInternals[0].uiIdrPicId = 7;
  e.context->sCoreState.sStatistics[0].uiInputFrameCount = 42;
  e.context->sCoreState.iStatisticsLogInterval = 1234;
  e.context->sCoreState.iStatisticsStartTs = 777;
  SWelsSvcCodingParam p = Camera(320, 240);
  EXPECT_EQ(0, WelsEncoderParamAdjust(&e.context, &p));
  ASSERT_NE(nullptr, e.context);
  EXPECT_EQ(320, e.context->pSvcParam->sSpatialLayers[0].iVideoWidth);
  EXPECT_EQ(20, e.context->ppDqLayerList[0]->iMbWidth);
  // Checks the whole array, not just the one layer in use, because the kept id is spread over
  // every entry.
  for (const SSpatialLayerInternal& internal : e.context->pSvcParam->sLayerInternals) {
    EXPECT_EQ(7, internal.uiIdrPicId);
  }
  EXPECT_EQ(42u, e.context->sCoreState.sStatistics[0].uiInputFrameCount);
  EXPECT_EQ(1234, e.context->sCoreState.iStatisticsLogInterval);
  EXPECT_EQ(777, e.context->sCoreState.iStatisticsStartTs);
  // The old record was freed in the restart, so the core state must point at the new one.
  EXPECT_EQ(e.context->pSvcParam, e.context->sCoreState.pSvcParam);
  EXPECT_TRUE(e.log.AnyContains("WelsEncoderParamAdjust(),bSimulcastAVC(0,0),iSpatialLayerNum(1,1),"
                                "iPicWidth(640,320)"))
      << e.log.Dump();
  EXPECT_TRUE(e.log.Has(WELS_LOG_INFO, "FreeMemorySvc(), verify memory usage (0 bytes) after free.."));
  EXPECT_TRUE(e.Uninit());
}

TEST(EncoderLifecycleTest, UsageChangeIsRefusedAndFailedReinitLeavesNoEncoder) {
  Instance e;
  ASSERT_EQ(0, e.Init(Camera(640, 480)));
  sWelsEncCtx* before = e.context;
  SWelsSvcCodingParam screen = Camera(640, 480);
  screen.iUsageType = SCREEN_CONTENT_REAL_TIME;
  // The refusal comes before any teardown, so the address and the usage type are those of the
  // encoder started above.
  EXPECT_EQ(2, WelsEncoderParamAdjust(&e.context, &screen));
  EXPECT_EQ(before, e.context);
  EXPECT_EQ(CAMERA_VIDEO_REAL_TIME, e.context->pSvcParam->iUsageType);
  EXPECT_TRUE(e.log.Has(WELS_LOG_ERROR,
                        "WelsEncoderParamAdjust(), does not expect in-middle change of iUsgaeType from 0 to 1"));

  // Null arguments are turned away before anything is read, and the second call leaves the running
  // encoder in place for the next step.
  EXPECT_EQ(1, WelsEncoderParamAdjust(nullptr, &screen));
  EXPECT_EQ(1, WelsEncoderParamAdjust(&e.context, nullptr));

  // The larger width forces a restart, and the service fails only after the old encoder is gone;
  // the result is 1 with no context to fall back on.
  e.services.fail = "RequestVaa";
  SWelsSvcCodingParam wider = Camera(800, 480);
  EXPECT_EQ(1, WelsEncoderParamAdjust(&e.context, &wider));
  EXPECT_EQ(nullptr, e.context);
}

// The pair is called directly, without WelsEncoderParamAdjust. The addresses taken beforehand show
// which members live through it, while the output and layer buffers are released and made again
// for the new size.
TEST(EncoderLifecycleTest, ResolutionChangePairKeepsTheLongLivedMembers) {
  Instance e;
  ASSERT_EQ(0, e.Init(Camera(640, 480)));
  sWelsEncCtx* c = e.context;
  SLTRState* ltr = c->pLtr;
  SWelsSvcRc* rc = c->pWelsSvcRc;
  SRefList* list = c->ppRefPicListExt[0];
  SDqIdc* map = c->pDqIdcMap;
  SWelsSvcCodingParam* param = c->pSvcParam;
  FreeMemoryResolutionChange(c);
  EXPECT_EQ(nullptr, c->pOut);
  EXPECT_EQ(nullptr, c->ppDqLayerList[0]);
  // The size is changed between the two calls, so the buffers are released under the size they
  // were made for and requested under the new one.
  c->pSvcParam->sSpatialLayers[0].iVideoWidth = 320;
  c->pSvcParam->sSpatialLayers[0].iVideoHeight = 240;
  ASSERT_EQ(0, RequestMemoryResolutionChange(c)) << e.log.Dump();
  EXPECT_EQ(ltr, c->pLtr);
  EXPECT_EQ(rc, c->pWelsSvcRc);
  EXPECT_EQ(list, c->ppRefPicListExt[0]);
  EXPECT_EQ(map, c->pDqIdcMap);
  EXPECT_EQ(param, c->pSvcParam);
  EXPECT_EQ(20, c->ppDqLayerList[0]->iMbWidth);
  // 320 x 240 needs 116000 bytes a frame, so the budget is 2 x 116000 + 800 = 232800.
  EXPECT_EQ(2 * FrameBytes(320, 240) + 800, c->iSliceBsBudget[0]);
  EXPECT_EQ(c->ppMbListD[0], c->ppDqLayerList[0]->sMbDataP);
  // Nothing of the first set-up is left behind.
  EXPECT_TRUE(e.Uninit()) << e.log.Dump();
}

// The checks of the memory request itself, reached through a size change on
// a record that validation would not have let through.
TEST(EncoderLifecycleTest, MemoryRequestRefusesImpossibleLayouts) {
  Instance e;
  ASSERT_EQ(0, e.Init(Camera(320, 240)));
  sWelsEncCtx* c = e.context;
  SWelsSvcCodingParam& p = *c->pSvcParam;
  // Each case spoils one thing in a good record and names the line that must be logged. The
  // lambdas capture nothing, which lets them convert to the plain function pointer.
  const struct {
    const char* change;
    void (*apply)(SWelsSvcCodingParam*);
    int level;
    const char* line;
  } cases[] = {
      {"five layers", [](SWelsSvcCodingParam* q) { q->iSpatialLayerNum = 5; }, WELS_LOG_WARNING,
       "RequestMemorySvc() failed due to invalid iNumDependencyLayers(5)!"},
      {"GOP 0", [](SWelsSvcCodingParam* q) { q->uiGopSize = 0; }, WELS_LOG_WARNING,
       "RequestMemorySvc() failed due to invalid uiIntraPeriod(0) (=multipler of uiGopSize(0)!"},
      {"intra period 6 of GOP 4", [](SWelsSvcCodingParam* q) {
         // 6 is not a whole number of GOPs of 4; 4 or 8 would be.
         q->uiGopSize = 4;
         q->uiIntraPeriod = 6;
       },
       WELS_LOG_WARNING, "RequestMemorySvc() failed due to invalid uiIntraPeriod(6) (=multipler of uiGopSize(4)!"},
      {"36 slices", [](SWelsSvcCodingParam* q) { q->sSpatialLayers[0].sSliceArgument.uiSliceNum = 36; },
       WELS_LOG_ERROR, "AcquireLayersNals(), num_of_slice(36) > MAX_SLICES_NUM(35) per (iDid= 0, qid= 0) settings!"},
  };
  // Copied before any case runs, so each one starts from the record that initialisation accepted.
  const SWelsSvcCodingParam good = p;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.change);
    // Releases the buffers while the record still describes them; the damage is done afterwards.
    FreeMemoryResolutionChange(c);
    k.apply(&p);
    e.log.Clear();
    EXPECT_EQ(1, RequestMemoryResolutionChange(c));
    EXPECT_TRUE(e.log.Has(k.level, k.line)) << e.log.Dump();
    // The slice count is refused one level down, so the caller adds its own warning to the error.
    if (k.level == WELS_LOG_ERROR) {
      EXPECT_TRUE(e.log.Has(WELS_LOG_WARNING, "RequestMemorySvc(), AcquireLayersNals failed(1)!"));
    }
    p = good;
    // Clears what the refused request may have made before the good record is tried again. That
    // request has to succeed, or the next case would start without buffers.
    FreeMemoryResolutionChange(c);
    ASSERT_EQ(0, RequestMemoryResolutionChange(c)) << e.log.Dump();
  }
  EXPECT_TRUE(e.Uninit()) << e.log.Dump();
}

// The tags of the instance's own blocks (pictures, slice records and maps
// carry tags of their own and are left out), as the allocator hears them.
struct TagLog {
  // One entry for each event, '+' for an allocation and '-' for a release, in the order they
  // happen, so a single comparison checks both the set of buffers and their order.
  std::vector<std::string> tags;
  static void Hear(void* self, bool allocated, const char* tag) {
    static const std::set<std::string> kInstanceTags = {
        "pEncCtx->pScratchBuf", "SWelsEncoderOutput", "pOut->pBsBuffer", "pOut->sNalList", "pOut->pNalLen",
        "pFrameBs", "DynamicSliceBs", "pIntra4x4PredModeBlocks", "pNonZeroCountBlocks", "pMvUnitBlock4x4",
        "pRefIndexBlock4x4", "pSadCostMb", "SLTRState", "pWelsSvcRc", "pVaa", "pRefList", "pDqLayer",
        "pFeatureSearchPreparation", "pSpsArray", "pSubsetArray", "pPPSArray", "pDqIdcMap", "ppMbListD",
        "ppMbListD[0]", "pMvdCostTable", "SWelsSvcCodingParam", "SWelsFuncPtrList", "SStrideTables", "pBase"};
    if (kInstanceTags.count(tag) != 0) {
      static_cast<TagLog*>(self)->tags.push_back(std::string(allocated ? "+" : "-") + tag);
    }
  }
};

// The order the buffers are made and released in, for a layer with every
// optional buffer of camera content: sub-sample scratch, size-limited CABAC
// slice buffers.
TEST(EncoderLifecycleTest, MemoryIsRequestedAndFreedInItsOrder) {
  wels_test::ScriptedServices services;
  wels_test::LogRecorder log;
  SWelsSvcCodingParam p = Camera(640, 480);
  p.iEntropyCodingModeFlag = 1;
  p.iSubPelRefine = 2;
  p.iComplexityMode = 1;
  p.sSpatialLayers[0].sSliceArgument.uiSliceMode = SM_SIZELIMITED_SLICE;
  // The same two steps that initialisation runs before it copies the record; the memory request
  // reads their results.
  ASSERT_EQ(0, ParamValidationExt(log.context(), &p));
  ASSERT_EQ(0, DetermineTemporalSettings(&p));
  // The context as the initialisation makes it, the allocator observed.
  sWelsEncCtx* c = static_cast<sWelsEncCtx*>(calloc(1, sizeof(sWelsEncCtx)));
  ASSERT_NE(nullptr, c);
  c->sLogCtx = *log.context();
  c->pServices = &services;
  c->pMemAlign = new CMemoryAlign(16);
  TagLog heard;
  // Set before the first aligned allocation, so the observer hears every block from this
  // allocator.
  c->pMemAlign->SetTagObserver(&TagLog::Hear, &heard);
  c->pSvcParam = static_cast<SWelsSvcCodingParam*>(
      c->pMemAlign->AllocAlignedZeroed(sizeof(SWelsSvcCodingParam), "SWelsSvcCodingParam"));
  *c->pSvcParam = p;
  c->pFuncList = static_cast<SEncoderFuncList*>(
      c->pMemAlign->AllocAlignedZeroed(sizeof(SEncoderFuncList), "SWelsFuncPtrList"));
  ASSERT_EQ(0, WelsInitFunctionTable(c, c->pSvcParam, 0));
  c->iSliceThreadCount = 1;
  // Forgets the record and the function table allocated by hand above, leaving only what
  // RequestMemorySvc asks for.
  heard.tags.clear();
  ASSERT_EQ(0, RequestMemorySvc(&c, nullptr)) << log.Dump();
  // Four slice buffers in a row come from combining size-limited slices with CABAC, and the
  // scratch buffer at the front from the sub-sample refinement. A buffer added to the request has
  // to be entered here at its place.
  const std::vector<std::string> requested = {
      "+pEncCtx->pScratchBuf", "+SWelsEncoderOutput", "+pOut->pBsBuffer", "+pOut->sNalList", "+pOut->pNalLen",
      "+pFrameBs", "+DynamicSliceBs", "+DynamicSliceBs", "+DynamicSliceBs", "+DynamicSliceBs",
      "+pIntra4x4PredModeBlocks", "+pNonZeroCountBlocks", "+pMvUnitBlock4x4", "+pRefIndexBlock4x4", "+pSadCostMb",
      "+SLTRState", "+SStrideTables", "+pBase", "+pWelsSvcRc", "+pVaa", "+pRefList", "+pDqLayer", "+pSpsArray", "+pPPSArray", "+pDqIdcMap",
      "+ppMbListD", "+ppMbListD[0]", "+pMvdCostTable"};
  EXPECT_EQ(requested, heard.tags);
  heard.tags.clear();
  FreeMemorySvc(&c);
  // Has 30 entries against the 28 requested: the record and the function table made by hand are
  // released too, at the very end. Blocks held by another go before their holder, such as pBase
  // before SStrideTables and ppMbListD[0] before ppMbListD, since the holder has the pointer to
  // them.
  const std::vector<std::string> freed = {
      "-pBase", "-SStrideTables", "-pDqIdcMap", "-pEncCtx->pScratchBuf", "-pOut->pBsBuffer", "-pOut->sNalList", "-pOut->pNalLen",
      "-SWelsEncoderOutput", "-pFrameBs", "-DynamicSliceBs", "-DynamicSliceBs", "-DynamicSliceBs",
      "-DynamicSliceBs", "-pSpsArray", "-pPPSArray", "-pIntra4x4PredModeBlocks", "-pNonZeroCountBlocks",
      "-pMvUnitBlock4x4", "-pRefIndexBlock4x4", "-ppMbListD[0]", "-ppMbListD", "-pSadCostMb", "-SLTRState",
      "-pDqLayer", "-pRefList", "-pVaa", "-pWelsSvcRc", "-pMvdCostTable", "-SWelsSvcCodingParam",
      "-SWelsFuncPtrList"};
  EXPECT_EQ(freed, heard.tags);
  EXPECT_EQ(nullptr, c);
  EXPECT_TRUE(log.Has(WELS_LOG_INFO, "FreeMemorySvc(), verify memory usage (0 bytes) after free.."));
}

}  // namespace
}  // namespace wels
