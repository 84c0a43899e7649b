#include "codec/common/thread_pool.h"

#include <assert.h>

#include <new>

namespace wels {
namespace {

// The process-wide state; the lock exists before any encoder does.
struct PoolSingleton {
  CWelsLock lock;
  CWelsThreadPool* pool RTC_GUARDED_BY(lock) = nullptr;
  int32_t references RTC_GUARDED_BY(lock) = 0;
  // Under the lock too; the pool's Init reads it while Acquire holds it,
  // which the analysis cannot see through Singleton().
  int32_t thread_count = kMaxPoolWorkers;
};

PoolSingleton& Singleton() {
  static PoolSingleton singleton;
  return singleton;
}

}  // namespace

int32_t CWelsThreadPool::SetThreadCount(int32_t n) {
  PoolSingleton& s = Singleton();
  CWelsAutoLock lock(s.lock);
  if (s.references != 0) return -1;
  s.thread_count = n <= 0 ? 1 : n;
  return 0;
}

int32_t CWelsThreadPool::GetThreadCount() {
  PoolSingleton& s = Singleton();
  CWelsAutoLock lock(s.lock);
  return s.thread_count;
}

CWelsThreadPool* CWelsThreadPool::Acquire() {
  PoolSingleton& s = Singleton();
  CWelsAutoLock lock(s.lock);
  if (s.pool == nullptr) s.pool = new (std::nothrow) CWelsThreadPool();
  if (s.pool == nullptr) return nullptr;
  if (s.references == 0 && s.pool->Init() != 0) {
    s.pool->Uninit();
    delete s.pool;
    s.pool = nullptr;
    return nullptr;
  }
  ++s.references;
  return s.pool;
}

void CWelsThreadPool::Release() {
  PoolSingleton& s = Singleton();
  CWelsAutoLock lock(s.lock);
  if (s.references <= 0 || --s.references != 0) return;
  // Uninit drains until every worker is back, so it cannot refuse here and
  // the pool goes only after all its threads are joined.
  s.pool->Uninit();
  delete s.pool;
  s.pool = nullptr;
}

CWelsThreadPool::~CWelsThreadPool() { Stop(); }

int32_t CWelsThreadPool::Init() {
  CWelsAutoLock lock(pool_lock_);
  const int32_t workers = Singleton().thread_count;
  assert(workers <= kMaxPoolWorkers);
  for (int32_t i = 0; i < workers; ++i) {
    if (SpawnWorker() != 0) return -1;
  }
  return Start() == 0 ? 0 : -1;
}

int32_t CWelsThreadPool::Uninit() {
  CWelsAutoLock lock(pool_lock_);
  DrainWorkers();
  // The dispatcher ends first, giving back any worker it holds; only then
  // is the idle list the whole set of workers.
  Stop();
  DrainWorkers();
  CWelsAutoLock idle(idle_lock_);
  while (CWelsTaskThread* worker = idle_workers_.PopFront()) {
    worker->Stop();
    delete worker;
  }
  spawned_ = 0;
  return 0;
}

// A worker counts as back once it is idle again: one handed a task but not
// yet started is neither idle nor busy.
void CWelsThreadPool::DrainWorkers() {
  CancelWaitingTasks();
  while (BusyWorkerCount() != 0 || IdleWorkerCount() != spawned_) WelsSleepMs(10);
}

void CWelsThreadPool::CancelWaitingTasks() {
  CWelsAutoLock lock(waiting_lock_);
  while (IWelsTask* task = waiting_tasks_.PopFront()) {
    if (task->GetSink() != nullptr) task->GetSink()->OnTaskCancelled(task);
  }
}

int32_t CWelsThreadPool::SpawnWorker() {
  CWelsTaskThread* worker = new (std::nothrow) CWelsTaskThread(this);
  if (worker == nullptr) return -1;
  if (worker->Start() != 0) {
    delete worker;
    return -1;
  }
  ++spawned_;
  ReturnIdleWorker(worker);
  return 0;
}

int32_t CWelsThreadPool::SubmitTask(IWelsTask* task) {
  if (task == nullptr) return -1;
  CWelsAutoLock lock(pool_lock_);
  if (WaitingTaskCount() == 0) {
    if (CWelsTaskThread* worker = TakeIdleWorker()) {
      worker->AssignTask(task);
      return 0;
    }
  }
  if (!EnqueueWaitingTask(task)) return -1;
  SignalThread();
  return 0;
}

void CWelsThreadPool::DoWork() {
  while (WaitingTaskCount() != 0) {
    CWelsTaskThread* worker = TakeIdleWorker();
    if (worker == nullptr) return;
    IWelsTask* task = TakeWaitingTask();
    if (task == nullptr) {
      ReturnIdleWorker(worker);
      continue;
    }
    worker->AssignTask(task);
  }
}

int32_t CWelsThreadPool::OnTaskStart(CWelsTaskThread* thread, IWelsTask*) {
  MarkWorkerBusy(thread);
  return 0;
}

int32_t CWelsThreadPool::OnTaskStop(CWelsTaskThread* thread, IWelsTask* task) {
  UnmarkWorkerBusy(thread);
  ReturnIdleWorker(thread);
  if (task != nullptr && task->GetSink() != nullptr) task->GetSink()->OnTaskExecuted(task);
  SignalThread();
  return 0;
}

void CWelsThreadPool::ReturnIdleWorker(CWelsTaskThread* worker) {
  CWelsAutoLock lock(idle_lock_);
  idle_workers_.AppendUnique(worker);
}

CWelsTaskThread* CWelsThreadPool::TakeIdleWorker() {
  CWelsAutoLock lock(idle_lock_);
  return idle_workers_.PopFront();
}

void CWelsThreadPool::MarkWorkerBusy(CWelsTaskThread* worker) {
  CWelsAutoLock lock(busy_lock_);
  if (worker != nullptr) busy_workers_.Append(worker);
}

int32_t CWelsThreadPool::UnmarkWorkerBusy(CWelsTaskThread* worker) {
  CWelsAutoLock lock(busy_lock_);
  return busy_workers_.Remove(worker) ? 0 : -1;
}

bool CWelsThreadPool::EnqueueWaitingTask(IWelsTask* task) {
  CWelsAutoLock lock(waiting_lock_);
  return waiting_tasks_.AppendUnique(task);
}

IWelsTask* CWelsThreadPool::TakeWaitingTask() {
  CWelsAutoLock lock(waiting_lock_);
  return waiting_tasks_.PopFront();
}

int32_t CWelsThreadPool::WaitingTaskCount() {
  CWelsAutoLock lock(waiting_lock_);
  return waiting_tasks_.Count();
}

int32_t CWelsThreadPool::WaitingTaskCapacity() {
  CWelsAutoLock lock(waiting_lock_);
  return waiting_tasks_.Capacity();
}

int32_t CWelsThreadPool::IdleWorkerCount() {
  CWelsAutoLock lock(idle_lock_);
  return idle_workers_.Count();
}

int32_t CWelsThreadPool::BusyWorkerCount() {
  CWelsAutoLock lock(busy_lock_);
  return busy_workers_.Count();
}

}  // namespace wels
