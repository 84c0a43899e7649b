#ifndef CODEC_COMMON_WORKER_THREAD_H_
#define CODEC_COMMON_WORKER_THREAD_H_

// The codec's threads: a lock holder, a thread that sleeps on its event
// and works once per wake-up, the task interface with its sinks, and the
// worker thread of the pool, which runs one task per assignment.

#include <stdint.h>

#include <atomic>

#include "codec/common/thread_lib.h"

namespace wels {

// Members it guards are declared `T x_ RTC_GUARDED_BY(lock_);`.
class RTC_LOCKABLE CWelsLock {
 public:
  CWelsLock() { WelsLockInit(&mutex_); }
  ~CWelsLock() { WelsLockDestroy(&mutex_); }
  CWelsLock(const CWelsLock&) = delete;
  CWelsLock& operator=(const CWelsLock&) = delete;
  // The analysis sees the member taken; callers see this lock taken.
  void Lock() RTC_EXCLUSIVE_LOCK_FUNCTION() RTC_NO_THREAD_SAFETY_ANALYSIS { WelsLockAcquire(&mutex_); }
  void Unlock() RTC_UNLOCK_FUNCTION() RTC_NO_THREAD_SAFETY_ANALYSIS { WelsLockRelease(&mutex_); }

 private:
  WELS_MUTEX mutex_;
};

// Holds a lock for its scope.
class RTC_SCOPED_LOCKABLE CWelsAutoLock {
 public:
  explicit CWelsAutoLock(CWelsLock& lock) RTC_EXCLUSIVE_LOCK_FUNCTION(lock) : lock_(lock) { lock_.Lock(); }
  ~CWelsAutoLock() RTC_UNLOCK_FUNCTION() { lock_.Unlock(); }
  CWelsAutoLock(const CWelsAutoLock&) = delete;
  CWelsAutoLock& operator=(const CWelsAutoLock&) = delete;

 private:
  CWelsLock& lock_;
};

class IWelsTask;

// Told of each task's end: run, or dropped unrun by a drain.
class IWelsTaskSink {
 public:
  virtual ~IWelsTaskSink() = default;
  virtual int32_t OnTaskExecuted(IWelsTask* task) = 0;
  virtual int32_t OnTaskCancelled(IWelsTask* task) = 0;
};

class IWelsTask {
 public:
  explicit IWelsTask(IWelsTaskSink* sink) : m_pSink(sink) {}
  virtual ~IWelsTask() = default;
  virtual int32_t Execute() = 0;
  IWelsTaskSink* GetSink() const { return m_pSink; }

 protected:
  IWelsTaskSink* m_pSink;  // may be null
};

// A thread that waits on its event and calls DoWork once per wake-up (a
// signal during DoWork makes one more pass) until it is stopped. A subclass
// stops the thread in its own destructor, before its DoWork goes away.
class CWelsThread {
 public:
  CWelsThread();
  virtual ~CWelsThread();
  CWelsThread(const CWelsThread&) = delete;
  CWelsThread& operator=(const CWelsThread&) = delete;

  // 0 once the thread runs (at once when it already did); -1 without an
  // event, else the thread creation's failure.
  virtual int32_t Start();
  // Stops and joins the thread; nothing when it does not run.
  virtual void Stop();
  bool GetRunning() const { return running_.load(std::memory_order_acquire); }
  // Wakes the thread; callable from any thread.
  void SignalThread();

 protected:
  virtual void ThreadLoop();
  virtual void DoWork() = 0;

 private:
  static void* ThreadEntry(void* self);

  WELS_THREAD_HANDLE thread_{};
  WELS_EVENT event_ = nullptr;
  CWelsLock state_lock_;  // the stop flag's writes, and the event counter
  std::atomic<bool> running_{false};
  std::atomic<bool> stop_{false};
  int32_t event_counter_ RTC_GUARDED_BY(state_lock_) = 1;
};

class CWelsTaskThread;

// The pool's side of a worker: told when a task starts and when it ends.
class IWelsTaskThreadSink {
 public:
  virtual ~IWelsTaskThreadSink() = default;
  virtual int32_t OnTaskStart(CWelsTaskThread* thread, IWelsTask* task) = 0;
  virtual int32_t OnTaskStop(CWelsTaskThread* thread, IWelsTask* task) = 0;
};

class CWelsTaskThread : public CWelsThread {
 public:
  explicit CWelsTaskThread(IWelsTaskThreadSink* sink);
  ~CWelsTaskThread() override;
  // Hands the worker its next task and wakes it; -1 when it does not run.
  int32_t AssignTask(IWelsTask* task);

 protected:
  void DoWork() override;

 private:
  CWelsLock task_lock_;  // held while a task is assigned, run and reported
  IWelsTaskThreadSink* sink_;
  IWelsTask* task_ RTC_GUARDED_BY(task_lock_) = nullptr;
};

}  // namespace wels

#endif  // CODEC_COMMON_WORKER_THREAD_H_
