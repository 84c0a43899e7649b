/*
 * Tests the task manager on the real thread pool, and two slice tasks by calling Execute directly.
 * TaskContext supplies the zeroed encoder state that both groups start from, and each test sets
 * only the fields it depends on. The batch test replaces the manager's tasks with ones that block
 * at a gate, so that it controls when reports can arrive. The slice-task tests pass a null sink
 * and check the slot flags, the slice records and the picture's result afterwards.
 */
#include "codec/encoder/task_manage.h"

#include <string.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <typeinfo>
#include <vector>

#include "codec/encoder/dq_layer.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/param_test_support.h"
#include "codec/encoder/scripted_services.h"
#include "codec/encoder/slice.h"
#include "codec/encoder/slice_encoding_task.h"
#include "codec/encoder/slice_threading.h"
#include "codec/test_support/gate.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

using wels_test::Gate;

// A zeroed context with coding parameters, a recorded log, the scripted
// services and the slice-threading slots.
class TaskContext {
 public:
  // The structures are cleared first, as a later memset would wipe the pointers and locks set up
  // below. The log and the services are declared after the context but are already constructed
  // when this body runs.
  TaskContext() {
    memset(&context_, 0, sizeof(context_));
    memset(&param_, 0, sizeof(param_));
    memset(&threading_, 0, sizeof(threading_));
    context_.pSvcParam = &param_;
    context_.sLogCtx = *log_.context();
    context_.pServices = &services_;
    context_.pSliceThreadRes = &threading_;
    WelsLockInit(&threading_.mtxThreadSlot);
    WelsLockInit(&threading_.mtxSliceBufferGrow);
    WelsLockInit(&context_.mtxSliceResult);
    param_.iMultipleThreadIdc = 4;
    param_.bSliceLoadBalance = true;
  }
  ~TaskContext() {
    WelsLockDestroy(&threading_.mtxThreadSlot);
    WelsLockDestroy(&threading_.mtxSliceBufferGrow);
    WelsLockDestroy(&context_.mtxSliceResult);
  }
  sWelsEncCtx* context() { return &context_; }
  SWelsSvcCodingParam* param() { return &param_; }
  SSliceThreading* threading() { return &threading_; }
  wels_test::LogRecorder& log() { return log_; }
  wels_test::ScriptedServices& services() { return services_; }

 private:
  sWelsEncCtx context_;
  SWelsSvcCodingParam param_;
  SSliceThreading threading_;
  wels_test::LogRecorder log_;
  wels_test::ScriptedServices services_;
};

// The expected counts are 3, 4, 2 and 0: layer 1 takes its 4 from iSliceThreadCount, the others
// take uiSliceNum.
TEST(TaskManageTest, EachLayerGetsAMapTaskAndASliceTaskOfItsSlicingPerSlice) {
  TaskContext t;
  t.context()->iSliceThreadCount = 4;
  SSliceArgument* slicing[MAX_SPATIAL_LAYER_NUM];
  for (int d = 0; d < MAX_SPATIAL_LAYER_NUM; ++d) slicing[d] = &t.param()->sSpatialLayers[d].sSliceArgument;
  slicing[0]->uiSliceMode = SM_FIXEDSLCNUM_SLICE;
  slicing[0]->uiSliceNum = 3;
  slicing[1]->uiSliceMode = SM_SIZELIMITED_SLICE;
  slicing[1]->uiSliceNum = 7;  // not what size-limited slicing counts
  slicing[2]->uiSliceMode = SM_RASTER_SLICE;
  slicing[2]->uiSliceNum = 2;
  slicing[3]->uiSliceNum = 0;  // no slices: no tasks
  // The flag is read when the tasks are created, so each value needs a new manager.
  for (bool balance : {true, false}) {
    t.param()->bSliceLoadBalance = balance;
    std::unique_ptr<IWelsTaskManage> manager(CreateTaskManage(t.context()));
    ASSERT_NE(nullptr, manager);
    // TaskCount and Task are not part of the interface; the cast holds because CreateTaskManage
    // makes this very class.
    auto* base = static_cast<CWelsTaskManageBase*>(manager.get());
    const int want[MAX_SPATIAL_LAYER_NUM] = {3, 4, 2, 0};
    for (int d = 0; d < MAX_SPATIAL_LAYER_NUM; ++d) {
      ASSERT_EQ(want[d], base->TaskCount(d)) << d;
      for (int i = 0; i < want[d]; ++i) {
        EXPECT_EQ(typeid(CWelsUpdateMbMapTask), typeid(*base->Task(kUpdateMbMapTasks, d, i)));
        const std::type_info& kind = typeid(*base->Task(kSliceEncodingTasks, d, i));
        // Layer 1 is tested first because size-limited slicing decides the task type whether or
        // not balancing is on.
        if (d == 1) {
          EXPECT_EQ(typeid(CWelsConstrainedSizeSlicingEncodingTask), kind);
        } else if (balance) {
          EXPECT_EQ(typeid(CWelsLoadBalancingSlicingEncodingTask), kind);
        } else {
          EXPECT_EQ(typeid(CWelsSliceEncodingTask), kind);
        }
      }
      // Null just past the last index shows that the list holds no more tasks than the count says.
      EXPECT_EQ(nullptr, base->Task(kSliceEncodingTasks, d, want[d]));
    }
  }
}

// Tasks that wait at a gate, to see the batch held until its last report.
class GatedTask : public IWelsTask {
 public:
  GatedTask(IWelsTaskSink* sink, Gate* gate, std::atomic<int>* runs) : IWelsTask(sink), gate_(gate), runs_(runs) {}
  int32_t Execute() override {
    gate_->Wait();
    // Counted only after the gate, so the total stays 0 while it is closed; atomic because several
    // pool threads add to it.
    ++*runs_;
    return 0;
  }

 private:
  Gate* gate_;
  std::atomic<int>* runs_;
};

// Init reaches this CreateTasks through the virtual call, so the batch code under test is the base
// class's own while the tasks are gated ones.
class GatedTaskManage : public CWelsTaskManageBase {
 public:
  Gate gate;
  std::atomic<int> runs{0};

 protected:
  int32_t CreateTasks(sWelsEncCtx* context, int32_t layer) override {
    const int32_t n = static_cast<int32_t>(context->pSvcParam->sSpatialLayers[layer].sSliceArgument.uiSliceNum);
    // The base version is replaced completely, so the count ExecuteTaskList reads has to be set
    // here.
    m_iTaskNum[layer] = n;
    for (int32_t i = 0; i < n; ++i) {
      m_pcTaskLists[kSliceEncodingTasks][layer].AppendUnique(new GatedTask(this, &gate, &runs));
      m_pcTaskLists[kUpdateMbMapTasks][layer].AppendUnique(new GatedTask(this, &gate, &runs));
    }
    return 0;
  }
};

TEST(TaskManageTest, ABatchReturnsAfterItsLastReportAndAnEmptyLayerAtOnce) {
  TaskContext t;
  // Two threads for 3 and then 5 tasks: some must queue until a thread is free, and the batch has
  // to wait for those as well.
  t.param()->iMultipleThreadIdc = 2;
  t.param()->sSpatialLayers[0].sSliceArgument.uiSliceNum = 3;
  t.param()->sSpatialLayers[1].sSliceArgument.uiSliceNum = 5;
  GatedTaskManage manager;
  ASSERT_EQ(0, manager.Init(t.context()));
  EXPECT_EQ(2, manager.GetThreadPoolThreadNum());
  manager.ExecuteTasks(2);  // no slices in layer 2
  EXPECT_EQ(0, manager.ExecuteTaskList(kSliceEncodingTasks));
  EXPECT_EQ(0, manager.runs.load());
  for (int layer : {0, 1}) {
    manager.runs = 0;
    manager.gate.Close();
    // The zeroed context has no pCurDqLayer, so this call only selects the layer. A map batch
    // started here would block this thread at the closed gate.
    manager.ExecuteTasks(layer);  // the layer being coded runs its own list
    std::atomic<bool> returned{false};
    // ExecuteTaskList blocks its caller, so it runs on another thread and leaves this one free to
    // open the gate.
    std::thread batch([&] {
      manager.ExecuteTaskList(kSliceEncodingTasks);
      returned = true;
    });
    // Holds whatever the timing: with the gate closed no task can report, even if the batch thread
    // has not started yet.
    EXPECT_FALSE(returned.load());
    manager.gate.Open();
    batch.join();
    EXPECT_EQ(layer == 0 ? 3 : 5, manager.runs.load());
  }
  // Done while gate and runs still exist, because the tasks point to them; the base destructor
  // runs only after these members are gone.
  manager.Uninit();
}

TEST(TaskManageTest, ASecondEncoderWithAnotherCountSharesThePoolAndSaysSo) {
  // Declared before the managers and therefore destroyed after them, since each manager keeps a
  // pointer to its context.
  TaskContext first, second;
  first.param()->iMultipleThreadIdc = 2;
  second.param()->iMultipleThreadIdc = 3;
  std::unique_ptr<IWelsTaskManage> a(CreateTaskManage(first.context()));
  // The first manager still holds the pool here, which is why the count of 3 is refused and 2
  // stays in use.
  std::unique_ptr<IWelsTaskManage> b(CreateTaskManage(second.context()));
  ASSERT_NE(nullptr, a);
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(2, b->GetThreadPoolThreadNum());
  EXPECT_TRUE(second.log().Has(WELS_LOG_WARNING, "Set Thread Num to 3 did not succeed, current thread num in use: 2"))
      << second.log().Dump();
  EXPECT_FALSE(first.log().AnyContains("did not succeed"));
}

TEST(SliceEncodingTaskTest, ATaskWithoutAFreeSlotFailsThePicture) {
  TaskContext t;
  for (bool& busy : t.threading()->bThreadSlotBusy) busy = true;
  t.context()->iEncodeResult = 0;
  CWelsSliceEncodingTask task(nullptr, t.context(), 5);
  EXPECT_EQ(4, task.Execute());
  EXPECT_TRUE(t.log().Has(WELS_LOG_WARNING,
                          "[MT] CWelsSliceEncodingTask InitTask(), Cannot find available thread for m_iSliceIdx = 5"))
      << t.log().Dump();
  EXPECT_EQ(4, t.context()->iEncodeResult);
  // A task that found no slot must not free one either, as all of them belong to others.
  for (bool busy : t.threading()->bThreadSlotBusy) EXPECT_TRUE(busy);
}

// Size-limited slicing: an empty partition marks its slice record unused,
// writes nothing and gives its slot back.
TEST(SliceEncodingTaskTest, AnEmptyPartitionCodesNoSlice) {
  TaskContext t;
  t.context()->iSliceThreadCount = 2;
  std::vector<SSlice> slices(4);
  int32_t first_mb[4] = {0, 40, 0, 0}, mb_count[4] = {40, 40, 0, 0};
  SDqLayer layer;
  memset(&layer, 0, sizeof(layer));
  layer.bPerThreadSliceBuffers = true;
  layer.pFirstMbIdxOfSlice = first_mb;
  layer.pCountMbNumInSlice = mb_count;
  layer.iMaxSliceNum = 4;
  for (int slot = 0; slot < 2; ++slot) {
    // Each slot owns two consecutive records: slot 0 has slices 0 and 1, slot 1 has slices 2 and
    // 3. The task in slot 1 therefore marks slices[2].
    layer.sThreadSliceBuffer[slot].pSliceBuffer = &slices[slot * 2];
    layer.sThreadSliceBuffer[slot].iMaxSliceNum = 2;
  }
  // Partition 1 begins and ends at macroblock 40, which leaves it nothing to code.
  layer.FirstMbIdxOfPartition[1] = layer.EndMbIdxOfPartition[1] = 40;
  t.context()->pCurDqLayer = &layer;
  t.context()->pSvcParam->sLayerInternals[0].iCodingIndex = 0;
  t.threading()->bThreadSlotBusy[0] = true;  // the task takes slot 1
  CWelsConstrainedSizeSlicingEncodingTask task(nullptr, t.context(), 1);
  EXPECT_EQ(0, task.Execute());
  EXPECT_EQ(1, task.ThreadIdx());
  EXPECT_EQ(-1, slices[2].iSliceIdx);
  EXPECT_EQ(0, layer.sThreadSliceBuffer[1].iUsedSliceNum);
  EXPECT_FALSE(t.threading()->bThreadSlotBusy[1]);
  for (const char* call : t.services().calls) EXPECT_STRNE("WriteSliceBs", call);
  EXPECT_EQ(0, t.context()->iEncodeResult);
}

}  // namespace
}  // namespace wels
