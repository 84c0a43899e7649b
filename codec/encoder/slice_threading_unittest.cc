// The slice-threading resources and what the slice tasks share: the
// set-up's failures, each slice's NAL units in its own buffer and their
// gathering into the frame, and the re-balancing of fixed slices by the
// time each took.

#include "codec/encoder/slice_threading.h"

#include <string.h>

#include <algorithm>
#include <vector>

#include "codec/common/memory_align.h"
#include "codec/common/thread_pool.h"
#include "codec/test_support/failing_heap.h"
#include "codec/encoder/core_run_test_support.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/inter_mb_decision.h"
#include "codec/encoder/encoder_results.h"
#include "codec/encoder/layer_test_support.h"
#include "codec/encoder/nal_encap.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/param_test_support.h"
#include "codec/encoder/rc_state.h"
#include "codec/encoder/slice.h"
#include "codec/encoder/task_manage.h"
#include "gtest/gtest.h"
#include "test/support/video_tools.h"

namespace wels {
namespace {

TEST(SliceThreadingSetUpTest, RefusesBadArgumentsAndLeavesNothingBehind) {
  SWelsSvcCodingParam param = wels_test::DefaultCodingParam();
  param.iMultipleThreadIdc = 2;
  EXPECT_EQ(1, InitSliceThreading(nullptr, &param, 1000, false));
  sWelsEncCtx* none = nullptr;
  EXPECT_EQ(1, InitSliceThreading(&none, &param, 1000, false));

  wels_test::LogRecorder log;
  CMemoryAlign memory(16);
  sWelsEncCtx context;
  memset(&context, 0, sizeof context);
  context.sLogCtx = *log.context();
  context.pMemAlign = &memory;
  context.pSvcParam = &param;
  sWelsEncCtx* handle = &context;
  EXPECT_EQ(1, InitSliceThreading(&handle, nullptr, 1000, false));
  EXPECT_EQ(1, InitSliceThreading(&handle, &param, 0, false));
  EXPECT_EQ(1, InitSliceThreading(&handle, &param, -5, false));
  EXPECT_EQ(0u, memory.GetMemoryUsage());
  // The set-up makes its record, its locks, the task manager and a buffer
  // per pool worker (at most four); the teardown frees all of it.
  ASSERT_EQ(0, InitSliceThreading(&handle, &param, 1000, false)) << log.Dump();
  ASSERT_NE(nullptr, context.pSliceThreadRes);
  ASSERT_NE(nullptr, context.pTaskManage);
  const SSliceThreading& made = *context.pSliceThreadRes;
  EXPECT_EQ(4, made.iMutexesReady);
  const int32_t pool = context.pTaskManage->GetThreadPoolThreadNum();
  ASSERT_EQ(pool < kMaxSliceThreads ? pool : kMaxSliceThreads, made.iThreadBsBufferCount);
  for (int32_t i = 0; i < kMaxSliceThreads; ++i)
    EXPECT_EQ(i < made.iThreadBsBufferCount, made.pThreadBsBuffer[i] != nullptr) << i;
  UninitSliceThreading(&handle);
  EXPECT_EQ(nullptr, context.pSliceThreadRes);
  EXPECT_EQ(nullptr, context.pTaskManage);
  EXPECT_EQ(0u, memory.GetMemoryUsage());
  UninitSliceThreading(&handle);  // nothing left to free
  UninitSliceThreading(nullptr);
  // Each allocation failing in turn, with the pool already running: the
  // set-up answers 1 and nothing stays allocated, until it succeeds.
  if (!wels_test::ScopedFailingHeap::Available()) return;
  context.sLogCtx = SLogContext{};
  ASSERT_NE(nullptr, CWelsThreadPool::Acquire());
  for (int successes = 0;; ++successes) {
    ASSERT_LT(successes, 200);
    int result;
    {
      wels_test::ScopedFailingHeap heap(successes);
      result = InitSliceThreading(&handle, &param, 1000, false);
    }
    if (result == 0) break;
    EXPECT_EQ(1, result) << successes;
    EXPECT_EQ(nullptr, context.pSliceThreadRes) << successes;
    EXPECT_EQ(nullptr, context.pTaskManage) << successes;
    EXPECT_EQ(0u, memory.GetMemoryUsage()) << successes;
  }
  UninitSliceThreading(&handle);
  EXPECT_EQ(0u, memory.GetMemoryUsage());
  CWelsThreadPool::Release();
}

// Slices with their own output buffers over a 10x4 layer.
class SliceOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    param_ = wels_test::DefaultCodingParam();
    sWelsEncCtx* context = layer_.context();
    context->pSvcParam = &param_;
    context->pCurDqLayer = layer_.layer();
    layer_.SetSlices({10, 20, 10});
    for (int i = 0; i < 3; ++i) {
      SWelsSliceBs& bs = layer_.slice(i)->sSliceBs;
      out_[i].assign(64, 0);
      raw_[i].assign(64, 0);
      bs.pBs = out_[i].data();
      bs.pBsRawNal = raw_[i].data();
      bs.uiSize = 64;
    }
    frame_.assign(100, 0xee);
    lengths_.assign(8, 0);
    memset(&out_record_, 0, sizeof out_record_);
    out_record_.pNalLen = lengths_.data();
    out_record_.iNalCapacity = 8;
    context->pOut = &out_record_;
    context->pFrameBs = frame_.data();
    context->iFrameBsSize = 100;
    memset(&info_, 0, sizeof info_);
    info_.pNalLengthInByte = lengths_.data();
  }
  // A closed NAL entry of the slice holding `bytes` payload bytes.
  void AddNal(int slice, int type, const std::vector<uint8_t>& bytes) {
    SWelsSliceBs& bs = layer_.slice(slice)->sSliceBs;
    payloads_.push_back(bytes);
    SNalListEntry& nal = bs.sNalList[bs.iNalIndex < 2 ? bs.iNalIndex : 1];
    nal.pPayload = payloads_.back().data();
    nal.iPayloadBytes = static_cast<int32_t>(bytes.size());
    nal.eNalType = type;
    nal.uiNalRefIdc = 3;
    ++bs.iNalIndex;
  }

  wels_test::Layer layer_{10, 4, 0};
  SWelsSvcCodingParam param_;
  std::vector<uint8_t> out_[3], raw_[3], frame_;
  std::vector<int32_t> lengths_;
  std::vector<std::vector<uint8_t>> payloads_ = std::vector<std::vector<uint8_t>>();
  SWelsEncoderOutput out_record_;
  SLayerBsInfo info_;
};

TEST_F(SliceOutputTest, SlicesAreWrittenAndGatheredInSliceOrder) {
  payloads_.reserve(8);
  AddNal(0, 1, {0x11, 0x22});
  AddNal(1, 1, {0x80});
  AddNal(1, 1, {0x33, 0x44, 0x55});
  AddNal(2, 1, {0x66});
  int32_t written = 0;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(0, WriteSliceBs(layer_.context(), &layer_.slice(i)->sSliceBs, i, &written));
    EXPECT_EQ(layer_.slice(i)->sSliceBs.uiBsPos, written);
  }
  // Start code, header byte, payload.
  EXPECT_EQ(7, layer_.slice(0)->sSliceBs.iNalLen[0]);
  EXPECT_EQ(6, layer_.slice(1)->sSliceBs.iNalLen[0]);
  EXPECT_EQ(8, layer_.slice(1)->sSliceBs.iNalLen[1]);
  EXPECT_EQ(6, layer_.slice(2)->sSliceBs.iNalLen[0]);
  int32_t appended = 0;
  ASSERT_EQ(0, CopySliceBsToFrame(layer_.context(), &info_, 3, &appended));
  EXPECT_EQ(7 + 14 + 6, appended);
  EXPECT_EQ(27, layer_.context()->iFrameBsPos);
  EXPECT_EQ(4, info_.iNalCount);
  EXPECT_EQ((std::vector<int32_t>{7, 6, 8, 6}), std::vector<int32_t>(lengths_.begin(), lengths_.begin() + 4));
  const uint8_t expected[] = {0, 0, 0, 1, 0x61, 0x11, 0x22, 0, 0, 0, 1, 0x61, 0x80};
  EXPECT_EQ(0, memcmp(expected, frame_.data(), sizeof expected));
  EXPECT_EQ(0x66, frame_[26]);
  EXPECT_EQ(0xee, frame_[27]);
}

TEST_F(SliceOutputTest, ThreeUnitsAreNotWrittenAndTooMuchIsNotGathered) {
  payloads_.reserve(8);
  SWelsSliceBs& bs = layer_.slice(0)->sSliceBs;
  AddNal(0, 1, {1});
  AddNal(0, 1, {2});
  bs.iNalIndex = 3;
  int32_t written = -1;
  EXPECT_EQ(0, WriteSliceBs(layer_.context(), &bs, 0, &written));
  EXPECT_EQ(0, written);
  EXPECT_EQ(0, bs.uiBsPos);
  // Three slices of 40 bytes each into a frame of 100.
  for (int i = 0; i < 3; ++i) {
    layer_.slice(i)->sSliceBs.uiBsPos = 40;
    layer_.slice(i)->sSliceBs.iNalIndex = 1;
  }
  int32_t appended = -1;
  EXPECT_EQ(ENC_RETURN_MEMOVERFLOWFOUND, CopySliceBsToFrame(layer_.context(), &info_, 3, &appended));
  EXPECT_EQ(0, appended);
  EXPECT_EQ(0, layer_.context()->iFrameBsPos);
  EXPECT_EQ(0xee, frame_[0]);
  EXPECT_EQ(0, CopySliceBsToFrame(layer_.context(), &info_, 2, &appended));
  EXPECT_EQ(80, appended);
}

// Fixed slices of a 10x8 layer with the times they took.
class RebalanceTest : public ::testing::Test {
 protected:
  void Slices(const std::vector<int>& counts, const std::vector<uint32_t>& times, bool two_rows = false) {
    layer_ = two_rows ? &small_ : &big_;
    layer_->SetSlices(counts);
    first_.assign(counts.size(), 0);
    count_.assign(counts.begin(), counts.end());
    for (size_t i = 1; i < counts.size(); ++i) first_[i] = first_[i - 1] + counts[i - 1];
    SDqLayer* dq = layer_->layer();
    dq->pFirstMbIdxOfSlice = first_.data();
    dq->pCountMbNumInSlice = count_.data();
    for (size_t i = 0; i < counts.size(); ++i) {
      layer_->slice(i)->iSliceMbNum = counts[i];
      layer_->slice(i)->uiSliceConsumeTime = times[i];
    }
    param_ = wels_test::DefaultCodingParam();
    param_.iRCMode = RC_OFF_MODE;
    layer_->context()->pSvcParam = &param_;
    layer_->context()->pWelsSvcRc = &rc_;
    memset(&rc_, 0, sizeof rc_);
  }
  wels_test::Layer big_{10, 8, 0};
  wels_test::Layer small_{10, 2, 0};
  wels_test::Layer* layer_ = &big_;
  std::vector<int32_t> first_, count_;
  SWelsSvcCodingParam param_;
  SWelsSvcRc rc_;
};

TEST_F(RebalanceTest, RatiosFollowTheSpeeds) {
  Slices({40, 40}, {300, 100});
  CalcSliceComplexRatio(layer_->layer());
  // Speeds (4000 + 150) / 300 = 13 and (4000 + 50) / 100 = 40; S = 53.
  EXPECT_EQ(25, layer_->slice(0)->iSliceComplexRatio);  // (26 + 1300) / 53
  EXPECT_EQ(75, layer_->slice(1)->iSliceComplexRatio);  // (26 + 4000) / 53
  Slices({40, 40}, {0, 100});
  CalcSliceComplexRatio(layer_->layer());
  EXPECT_EQ(99, layer_->slice(0)->iSliceComplexRatio);  // speed 4000 untimed, S 4040
  EXPECT_EQ(1, layer_->slice(1)->iSliceComplexRatio);
}

TEST_F(RebalanceTest, SpreadThresholds) {
  struct {
    std::vector<uint32_t> times;
    bool adjust;
  } cases[] = {
      {{100, 100}, false},           {{100, 104}, false},  // rms 0.0098
      {{100, 110}, true},            {{100}, false},       // one slice: threshold 1.0
      {{100, 100, 100, 130}, true},  {{100, 100, 100, 102}, false},
      {{0, 0}, false},
  };
  for (const auto& c : cases) {
    std::vector<SSlice> records(c.times.size());
    std::vector<SSlice*> list;
    for (size_t i = 0; i < c.times.size(); ++i) {
      memset(&records[i], 0, sizeof records[i]);
      records[i].uiSliceConsumeTime = c.times[i];
      list.push_back(&records[i]);
    }
    EXPECT_EQ(c.adjust, NeedDynamicAdjust(list.data(), static_cast<int32_t>(list.size()))) << c.times[0] << ".." << c.times.back();
  }
  EXPECT_FALSE(NeedDynamicAdjust(nullptr, 2));
  SSlice* missing[2] = {nullptr, nullptr};
  EXPECT_FALSE(NeedDynamicAdjust(missing, 2));
}

TEST_F(RebalanceTest, SlowSliceGivesUpMacroblocks) {
  Slices({40, 40}, {300, 100});
  CalcSliceComplexRatio(layer_->layer());
  DynamicAdjustSlicing(layer_->context(), layer_->layer(), 0);
  EXPECT_EQ(20, count_[0]);  // (80 * 25 + 50) / 100
  EXPECT_EQ(60, count_[1]);
  EXPECT_EQ(20, first_[1]);
  EXPECT_TRUE(layer_->layer()->bNeedAdjustingSlicing);
  EXPECT_EQ(1, layer_->map()[20]);
}

TEST_F(RebalanceTest, LayoutsThatStay) {
  // Three slices: an odd count is never re-balanced.
  Slices({30, 30, 20}, {300, 100, 100});
  CalcSliceComplexRatio(layer_->layer());
  DynamicAdjustSlicing(layer_->context(), layer_->layer(), 0);
  EXPECT_EQ((std::vector<int32_t>{30, 30, 20}), count_);
  // Rate control on with a GOM of 40 macroblocks: 2 x 40 covers the picture.
  Slices({40, 40}, {300, 100});
  param_.iRCMode = RC_BITRATE_MODE;
  rc_.iNumMbInEachGom = 40;
  CalcSliceComplexRatio(layer_->layer());
  DynamicAdjustSlicing(layer_->context(), layer_->layer(), 0);
  EXPECT_EQ((std::vector<int32_t>{40, 40}), count_);
  EXPECT_FALSE(layer_->layer()->bNeedAdjustingSlicing);
  // Four slices over two rows: each must keep a row, so the third would be
  // left empty and the split stays as it was.
  Slices({5, 5, 5, 5}, {100, 130, 100, 100}, true);
  CalcSliceComplexRatio(layer_->layer());
  DynamicAdjustSlicing(layer_->context(), layer_->layer(), 0);
  EXPECT_EQ((std::vector<int32_t>{5, 5, 5, 5}), count_);
  EXPECT_FALSE(layer_->layer()->bNeedAdjustingSlicing);
}

TEST_F(RebalanceTest, MapTaskGivesTheSliceItsMacroblocks) {
  Slices({25, 55}, {1, 1});
  for (int k = 0; k < 80; ++k) layer_->map()[k] = k < 25 ? 0 : 1;
  UpdateSliceMbMap(layer_->layer(), 1);
  EXPECT_EQ(1, layer_->mb(25).uiSliceId);
  EXPECT_EQ(0, layer_->mb(25).uiNeighbourFlags & LEFT_MB_POS);
  EXPECT_EQ(0, layer_->mb(34).uiNeighbourFlags & TOP_MB_POS);  // above it slice 0
  EXPECT_NE(0, layer_->mb(35).uiNeighbourFlags & TOP_MB_POS);
}

// 1080p in four fixed slices, the deblocking kept inside each slice: the
// stream is the same on one, two and four threads; with re-balancing, on
// a picture whose top half costs far more than the rest, the slices move
// and ffmpeg still decodes the reconstruction.
class ThreadedSlicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "ffmpeg missing";
  }
  static SWelsEncParamExt FourSlices(int threads, bool balance) {
    SWelsEncParamExt p = wels_test::CoreRun::Coded(1920, 1080, 26, 0, SM_FIXEDSLCNUM_SLICE, 4);
    p.iMultipleThreadIdc = static_cast<uint16_t>(threads);
    p.bSliceLoadBalance = balance;
    p.iLoopFilterDisableIdc = 2;
    return p;
  }
};

constexpr const char* kNoisyTop =
    "testsrc2=size=1920x1080:rate=30,geq=lum='if(lt(Y,H/2),random(1)*255,lum(X,Y))':cb='cb(X,Y)':cr='cr(X,Y)'";

TEST_F(ThreadedSlicesTest, ThreadCountsKeepTheStream) {
  std::vector<uint8_t> streams[3];
  const int counts[3] = {1, 2, 4};
  for (int i = 0; i < 3; ++i) {
    wels_test::CoreRun run;
    run.inter_decision = MdInterMb;
    ASSERT_TRUE(run.Encode(FourSlices(counts[i], false), "testsrc2", 3)) << run.error << run.log.Dump();
    for (const auto& r : run.results) ASSERT_EQ(0, r.iResult) << counts[i] << " threads\n" << run.log.Dump();
    EXPECT_EQ(run.Dumped(), run.Decoded()) << counts[i] << " threads";
    streams[i] = kiv_test::ReadFileBytes(run.StreamPath());
  }
  EXPECT_FALSE(streams[0].empty());
  EXPECT_TRUE(streams[0] == streams[1]);
  EXPECT_TRUE(streams[0] == streams[2]);
}

TEST_F(ThreadedSlicesTest, BalancedSlicesFollowTheirCosts) {
  wels_test::CoreRun run;
  run.inter_decision = MdInterMb;
  ASSERT_TRUE(run.Encode(FourSlices(4, true), kNoisyTop, 8)) << run.error << run.log.Dump();
  for (const auto& r : run.results) ASSERT_EQ(0, r.iResult) << run.log.Dump();
  EXPECT_EQ("", run.DecodeErrors());
  EXPECT_EQ(run.Dumped(), run.Decoded());
  std::vector<std::vector<int64_t>> firsts;
  for (const kiv_test::TraceSection& sec : kiv_test::TraceHeaders(run.StreamPath())) {
    if (sec.title.find("Slice") == std::string::npos) continue;
    const int64_t first = sec.Get("first_mb_in_slice").value_or(-1);
    if (first == 0) firsts.emplace_back();
    firsts.back().push_back(first);
  }
  ASSERT_EQ(8u, firsts.size());
  // The second slice starts earlier once the noisy first one was timed (on
  // a loaded machine a picture's times may mislead, so not in every one).
  int64_t earliest = firsts.front()[1];
  for (const std::vector<int64_t>& picture : firsts) earliest = std::min(earliest, picture[1]);
  EXPECT_LT(earliest, firsts.front()[1]);
}

}  // namespace
}  // namespace wels
