#ifndef CODEC_COMMON_THREAD_POOL_H_
#define CODEC_COMMON_THREAD_POOL_H_

// The process-wide pool of worker threads that every encoder shares. The
// first Acquire fixes the worker count; tasks go to idle workers in
// submission order, and the pool's own thread hands waiting tasks to
// workers as they come free. The last Release drains and ends every worker.
// Lock order: the singleton lock, the pool lock, then one list lock or a
// worker's task lock (under which the list locks and the task sink's own
// lock are taken).

#include <stdint.h>

#include "codec/common/pointer_list.h"
#include "codec/common/worker_thread.h"

namespace wels {

constexpr int32_t kMaxPoolWorkers = 4;  // the encoder's slice-thread slots

class CWelsThreadPool : public CWelsThread, public IWelsTaskThreadSink {
 public:
  // Takes effect only while no one holds the pool: -1 then, the count kept;
  // else 0, with 1 worker for n <= 0.
  static int32_t SetThreadCount(int32_t n);
  static int32_t GetThreadCount();
  // The pool, created and started on the first reference; null when its
  // workers cannot start (the count of references unchanged).
  static CWelsThreadPool* Acquire();
  // Drops a reference; the last one drains the pool, joins every thread and
  // deletes it.
  static void Release();

  // 0 when the task went to a worker or was queued; -1 for a null task, one
  // already waiting, or no memory (the task will not run; its sink hears
  // nothing).
  int32_t SubmitTask(IWelsTask* task);

  int32_t OnTaskStart(CWelsTaskThread* thread, IWelsTask* task) override;
  int32_t OnTaskStop(CWelsTaskThread* thread, IWelsTask* task) override;

  int32_t WaitingTaskCount();
  int32_t IdleWorkerCount();
  int32_t BusyWorkerCount();
  // The waiting list's room, for its growth.
  int32_t WaitingTaskCapacity();

 private:
  CWelsThreadPool() = default;
  ~CWelsThreadPool() override;

  int32_t Init();
  int32_t Uninit();
  void DoWork() override;  // the dispatcher
  // Cancels the waiting tasks and waits until every worker is idle again.
  void DrainWorkers() RTC_EXCLUSIVE_LOCKS_REQUIRED(pool_lock_);
  void CancelWaitingTasks();
  int32_t SpawnWorker() RTC_EXCLUSIVE_LOCKS_REQUIRED(pool_lock_);

  void ReturnIdleWorker(CWelsTaskThread* worker);
  CWelsTaskThread* TakeIdleWorker();
  void MarkWorkerBusy(CWelsTaskThread* worker);
  int32_t UnmarkWorkerBusy(CWelsTaskThread* worker);
  bool EnqueueWaitingTask(IWelsTask* task);
  IWelsTask* TakeWaitingTask();

  CWelsPointerList<IWelsTask> waiting_tasks_ RTC_GUARDED_BY(waiting_lock_);
  CWelsPointerList<CWelsTaskThread> idle_workers_ RTC_GUARDED_BY(idle_lock_);
  CWelsPointerList<CWelsTaskThread> busy_workers_ RTC_GUARDED_BY(busy_lock_);
  CWelsLock pool_lock_;
  CWelsLock waiting_lock_;
  CWelsLock idle_lock_;
  CWelsLock busy_lock_;
  int32_t spawned_ RTC_GUARDED_BY(pool_lock_) = 0;  // workers started; all of them idle once drained
};

}  // namespace wels

#endif  // CODEC_COMMON_THREAD_POOL_H_
