#ifndef CODEC_ENCODER_TASK_MANAGE_H_
#define CODEC_ENCODER_TASK_MANAGE_H_

// An encoder's slice tasks and macroblock-map update tasks, per spatial
// layer, handed to the process-wide thread pool as a batch: the encoding
// thread waits until every task of the batch has reported.

#include <stdint.h>

#include "codec/common/pointer_list.h"
#include "codec/common/thread_pool.h"
#include "codec/common/worker_thread.h"
#include "codec/encoder/encoder_context.h"

namespace wels {

enum ETaskKind { kSliceEncodingTasks = 0, kUpdateMbMapTasks = 1 };

class IWelsTaskManage {
 public:
  virtual ~IWelsTaskManage() = default;
  virtual int32_t Init(sWelsEncCtx* context) = 0;
  virtual void Uninit() = 0;
  // Selects the layer `ExecuteTaskList` runs; a re-balanced layer renews
  // its slices' macroblock maps first.
  virtual void ExecuteTasks(int32_t /*layer*/) {}
  virtual int32_t ExecuteTaskList(int32_t kind) = 0;
  virtual int32_t GetThreadPoolThreadNum() = 0;
};

class CWelsTaskManageBase : public IWelsTaskManage, public IWelsTaskSink {
 public:
  CWelsTaskManageBase();
  ~CWelsTaskManageBase() override;
  CWelsTaskManageBase(const CWelsTaskManageBase&) = delete;
  CWelsTaskManageBase& operator=(const CWelsTaskManageBase&) = delete;

  int32_t Init(sWelsEncCtx* context) override;
  void Uninit() override;
  void ExecuteTasks(int32_t layer) override;
  // Runs the kind's list of the layer selected last (the one being coded)
  // and returns after its last report: 0.
  int32_t ExecuteTaskList(int32_t kind) override;
  int32_t GetThreadPoolThreadNum() override;

  int32_t OnTaskExecuted(IWelsTask* task) override;
  int32_t OnTaskCancelled(IWelsTask* task) override;

  int32_t TaskCount(int32_t layer) const { return m_iTaskNum[layer]; }
  IWelsTask* Task(int32_t kind, int32_t layer, int32_t index) const { return m_pcTaskLists[kind][layer].At(index); }

 protected:
  // The layer's tasks of both kinds, the same number of each: 0, or 1 when
  // a task cannot be listed.
  virtual int32_t CreateTasks(sWelsEncCtx* context, int32_t layer);

  CWelsPointerList<IWelsTask> m_pcTaskLists[2][MAX_SPATIAL_LAYER_NUM];
  int32_t m_iTaskNum[MAX_SPATIAL_LAYER_NUM] = {};

 private:
  void DestroyTasks();
  int32_t SignalReport();

  sWelsEncCtx* m_pEncCtx = nullptr;
  CWelsThreadPool* m_pThreadPool = nullptr;
  int32_t m_iThreadNum = 0;
  int32_t m_iWaitTaskNum = 0;  // reports still awaited by the batch
  WELS_EVENT m_hTaskEvent = nullptr;
  CWelsLock m_cLockTask;  // serialises the reports
  int32_t m_iCurDid = 0;
};

// A manager with the tasks of every layer, or null (no context, no pool, or
// a task that could not be listed).
IWelsTaskManage* CreateTaskManage(sWelsEncCtx* context);

}  // namespace wels

#endif  // CODEC_ENCODER_TASK_MANAGE_H_
