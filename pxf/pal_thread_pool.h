#ifndef PXF_PAL_THREAD_POOL_H_
#define PXF_PAL_THREAD_POOL_H_

#include <pthread.h>
#include <stdint.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <vector>

#include "webrtc/rtc_base/mutex.h"

// The worker pool that splits a loop over picture rows among threads.

namespace pxf {

// A half-open range of loop indexes.
struct PalRange {
  int32_t start = 0;
  int32_t end = 0;
  int32_t size() const { return end - start; }
};

// A loop body: processes the indexes of the range it is given.
class PalLoop {
 public:
  virtual ~PalLoop() = default;
  virtual void operator()(const PalRange& range) = 0;
};

// Runs `body` over every index of `range` exactly once, on the calling thread
// and up to threads - 1 workers of the process-wide pool, and returns when all
// of it is done. A run started while another holds the pool (on any thread,
// or from inside a body) runs serially. An exception from a body reaches the
// caller once every thread has left the job.
void pal_parallel_run(const PalRange& range, PalLoop& body, uint32_t threads, bool static_split, double stripes);

struct PalJob;
class PalWorkerThread;

class PalThreadPool {
 public:
  // Starts a worker thread: pthread_create's contract (0 or an error number).
  typedef int (*ThreadStarter)(pthread_t* thread, void* (*entry)(void*), void* argument);

  explicit PalThreadPool(int processors, ThreadStarter starter = nullptr);
  // Stops and joins the workers (the process-wide pool is never destroyed).
  ~PalThreadPool();
  PalThreadPool(const PalThreadPool&) = delete;
  PalThreadPool& operator=(const PalThreadPool&) = delete;

  void run(const PalRange& range, PalLoop& body, uint32_t threads, bool static_split, double stripes);
  // Grows or shrinks the worker list to `workers`; called under the pool mutex.
  void reconfigure(int workers) RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);

  // The thread count of the last run, caller included.
  int thread_count() const { return thread_count_.load(std::memory_order_acquire); }
  int worker_count();
  int started_worker_count();

 private:
  friend class PalWorkerThread;
  void NotifyDone(PalJob& job);
  // Hands `job` to every started worker. Called by the run whose job is
  // current_job_: no other run changes the worker list meanwhile, so it is
  // read without the mutex.
  void HandOverToWorkers(const std::shared_ptr<PalJob>& job) RTC_NO_THREAD_SAFETY_ANALYSIS;

  const int processors_;
  const ThreadStarter starter_;
  std::atomic<int> thread_count_;
  rtc::Mutex mutex_;
  rtc::Mutex notify_mutex_;
  std::condition_variable_any completion_;
  std::vector<std::unique_ptr<PalWorkerThread>> workers_ RTC_GUARDED_BY(mutex_);
  std::shared_ptr<PalJob> current_job_ RTC_GUARDED_BY(mutex_);
};

// The process-wide pool, null until a parallel run created it.
PalThreadPool* pal_existing_pool();

}  // namespace pxf

#endif  // PXF_PAL_THREAD_POOL_H_
