/*
 * Builds an encoder's slice and map tasks once at set-up and runs them in batches on the shared
 * thread pool. Init takes the pool and fills the lists, ExecuteTasks selects a layer, and
 * ExecuteTaskList submits that layer's list and blocks. The tasks answer through OnTaskExecuted or
 * OnTaskCancelled, and the last report ends the wait. One counter and one event serve every batch,
 * so two batches of the same manager must not overlap.
 */
#include "codec/encoder/task_manage.h"

#include <new>

#include "codec/common/trace.h"
#include "codec/encoder/dq_layer.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/slice_encoding_task.h"

namespace wels {

CWelsTaskManageBase::CWelsTaskManageBase() { WelsSemaphoreOpen(&m_hTaskEvent, "TaskManage"); }

CWelsTaskManageBase::~CWelsTaskManageBase() {
  Uninit();
  WelsSemaphoreClose(&m_hTaskEvent, "TaskManage");
}

int32_t CWelsTaskManageBase::Init(sWelsEncCtx* context) {
  m_pEncCtx = context;
  m_iThreadNum = context->pSvcParam->iMultipleThreadIdc;
  const int32_t refused = CWelsThreadPool::SetThreadCount(m_iThreadNum);
  m_pThreadPool = CWelsThreadPool::Acquire();
  // A refused count is only logged: the encoder goes on with the number the pool already runs, for
  // instance 2 when it asked for 3.
  if (refused != 0) {
    WelsLogPrint(&context->sLogCtx, WELS_LOG_WARNING,
                 "Set Thread Num to %d did not succeed, current thread num in use: %d", m_iThreadNum,
                 CWelsThreadPool::GetThreadCount());
  }
  // The pool pointer is already stored here, so Uninit still gives the pool back after this
  // failure.
  if (m_pThreadPool == nullptr || m_hTaskEvent == nullptr) return 1;
  int32_t result = 0;
  for (int32_t d = 0; d < MAX_SPATIAL_LAYER_NUM; ++d) result |= CreateTasks(context, d);
  return result;
}

int32_t CWelsTaskManageBase::CreateTasks(sWelsEncCtx* context, int32_t layer) {
  const SWelsSvcCodingParam& param = *context->pSvcParam;
  const SSliceArgument& slicing = param.sSpatialLayers[layer].sSliceArgument;
  const bool size_limited = slicing.uiSliceMode == SM_SIZELIMITED_SLICE;
  // Size-limited slicing gets one task per slice thread, whatever uiSliceNum says: 4 threads and a
  // uiSliceNum of 7 make 4 tasks of each kind.
  const int32_t n = size_limited ? context->iSliceThreadCount : static_cast<int32_t>(slicing.uiSliceNum);
  m_iTaskNum[layer] = n > 0 ? n : 0;
  // Out of memory is a failed set-up, never an exception out of the encoder.
  for (int32_t i = 0; i < n; ++i) {
    IWelsTask* task = new (std::nothrow) CWelsUpdateMbMapTask(this, context, i);
    if (task == nullptr || !m_pcTaskLists[kUpdateMbMapTasks][layer].AppendUnique(task)) {
      // A task that was not listed belongs to nobody and is deleted here; those listed earlier are
      // left for DestroyTasks.
      delete task;
      return 1;
    }
  }
  for (int32_t i = 0; i < n; ++i) {
    IWelsTask* task;
    if (size_limited) {
      task = new (std::nothrow) CWelsConstrainedSizeSlicingEncodingTask(this, context, i);
    } else if (param.bSliceLoadBalance) {
      task = new (std::nothrow) CWelsLoadBalancingSlicingEncodingTask(this, context, i);
    } else {
      task = new (std::nothrow) CWelsSliceEncodingTask(this, context, i);
    }
    if (task == nullptr || !m_pcTaskLists[kSliceEncodingTasks][layer].AppendUnique(task)) {
      delete task;
      return 1;
    }
  }
  return 0;
}

void CWelsTaskManageBase::DestroyTasks() {
  for (int32_t d = 0; d < MAX_SPATIAL_LAYER_NUM; ++d) {
    for (auto& kind_lists : m_pcTaskLists) {
      while (IWelsTask* task = kind_lists[d].PopFront()) delete task;
    }
    m_iTaskNum[d] = 0;
  }
}

// May run twice, by an explicit call and again from the destructor: the lists are then empty and
// the cleared pointer prevents a second Release.
void CWelsTaskManageBase::Uninit() {
  DestroyTasks();
  if (m_pThreadPool != nullptr) {
    CWelsThreadPool::Release();
    m_pThreadPool = nullptr;
  }
}

// The lists are built from the coding parameters of the initialisation; a
// layer's own list runs while it is coded (higher layers may slice
// differently from layer 0).
void CWelsTaskManageBase::ExecuteTasks(int32_t layer) {
  m_iCurDid = layer;
  if (m_pEncCtx->pCurDqLayer != nullptr && m_pEncCtx->pCurDqLayer->bNeedAdjustingSlicing) {
    ExecuteTaskList(kUpdateMbMapTasks);
  }
}

int32_t CWelsTaskManageBase::ExecuteTaskList(int32_t kind) {
  const int32_t n = m_iTaskNum[m_iCurDid];
  CWelsPointerList<IWelsTask>& list = m_pcTaskLists[kind][m_iCurDid];
  {
    // The count is set before the first submit because a task may report while later ones are
    // still being submitted. The lock ends with this block, since SignalReport takes it too.
    CWelsAutoLock lock(m_cLockTask);
    m_iWaitTaskNum = n;
  }
  // With no tasks there would be no report to end the wait below.
  if (n == 0) return 0;
  for (int32_t i = 0; i < n; ++i) {
    // A task the pool cannot take is reported here, so the batch still ends.
    if (m_pThreadPool->SubmitTask(list.At(i)) != 0) SignalReport();
  }
  WelsSemaphoreWait(&m_hTaskEvent, nullptr, &m_iWaitTaskNum);
  return 0;
}

int32_t CWelsTaskManageBase::GetThreadPoolThreadNum() { return CWelsThreadPool::GetThreadCount(); }

int32_t CWelsTaskManageBase::SignalReport() {
  CWelsAutoLock lock(m_cLockTask);
  return WelsSemaphorePost(&m_hTaskEvent, nullptr, &m_iWaitTaskNum);
}

// A cancelled task counts like an executed one; otherwise the batch would wait for it forever.
int32_t CWelsTaskManageBase::OnTaskExecuted(IWelsTask*) { return SignalReport(); }
int32_t CWelsTaskManageBase::OnTaskCancelled(IWelsTask*) { return SignalReport(); }

IWelsTaskManage* CreateTaskManage(sWelsEncCtx* context) {
  if (context == nullptr) return nullptr;
  CWelsTaskManageBase* manager = new (std::nothrow) CWelsTaskManageBase();
  if (manager == nullptr) return nullptr;
  if (manager->Init(context) != 0) {
    delete manager;  // runs Uninit
    return nullptr;
  }
  return manager;
}

}  // namespace wels
