/*
 * Splits a loop over an index range among the calling thread and worker threads kept between runs.
 * pal_parallel_run admits one run at a time to the process-wide pool; a run that finds it taken
 * stays on its own thread. run() sizes the worker list, wraps the loop in a shared PalJob, hands
 * it to each started worker and executes share 0 itself. Workers spin, then sleep, until a job
 * arrives; the last to finish sets the job's done flag, for which the caller waits in the same two
 * stages. Exceptions are parked in the job until then.
 */
#include "pxf/pal_thread_pool.h"

#include <immintrin.h>
#include <math.h>

#include <algorithm>
#include <exception>

#include "pxf/pxf_cpu.h"
#include "pxf/pxf_runtime.h"

namespace pxf {

// One parallel run. The counters sit on cache lines of their own.
struct PalJob {
  PalJob(PalLoop& loop, const PalRange& r, int32_t s, bool split, int t, int workers)
      : body(loop), range(r), stripes(s), static_split(split), threads(t), started_workers(workers) {}

  PalLoop& body;
  const PalRange range;
  const int32_t stripes;
  const bool static_split;
  const int threads;
  // Workers handed the job; each counts itself complete once.
  const int started_workers;
  alignas(64) std::atomic<int64_t> next_task{0};
  alignas(64) std::atomic<int32_t> active_workers{0};
  alignas(64) std::atomic<int32_t> completed_workers{0};
  alignas(64) std::atomic<bool> done{false};
  rtc::Mutex error_mutex;
  std::exception_ptr error RTC_GUARDED_BY(error_mutex);

  // Runs thread k's share: its static slice, or chunks until none is left.
  void Execute(uint32_t k) {
    const int64_t n = range.size();
    if (static_split) {
      // Multiplying before dividing makes slice k end where slice k + 1 begins, so the slices
      // leave no gap. 10 indexes among 3 threads give [0, 3), [3, 6) and [6, 10); 2 among 4 give
      // [0, 0), [0, 1), [1, 1) and [1, 2), and body is called for the empty ones too.
      const int64_t begin = k * n / threads;
      const int64_t end = std::min(n, (k + 1) * n / threads);
      body(PalRange{static_cast<int32_t>(range.start + begin), static_cast<int32_t>(range.start + std::max(begin, end))});
      return;
    }
    // A stripe count of -1 becomes a huge unsigned value, so the limit decides: 16 for 4 threads,
    // 120 for 60. A count of 0 is raised to 1, which makes the first chunk the whole range.
    const uint32_t limit = std::max(std::min(4 * threads, 100), 2 * threads);
    const int64_t m = std::max<uint32_t>(std::min(static_cast<uint32_t>(stripes), limit), 1);
    for (;;) {
      // Chunks shrink as the work runs out: 64 indexes with m = 16 start with 4, then 60 / 16 = 3.
      // The loaded value may be stale by the time of the fetch_add, but that step alone reserves
      // indexes, so chunks stay disjoint.
      const int64_t chunk = std::max<int64_t>((n - next_task.load(std::memory_order_relaxed)) / m, 1);
      const int64_t id = next_task.fetch_add(chunk, std::memory_order_relaxed);
      if (id >= n) return;
      body(PalRange{static_cast<int32_t>(range.start + id), static_cast<int32_t>(range.start + std::min(id + chunk, n))});
    }
  }

  // Must run inside a catch block, where current_exception has something to read. The first
  // failure is kept and later ones are dropped.
  void Fail() {
    rtc::MutexLock held(&error_mutex);
    if (!error) error = std::current_exception();
  }

  // Called by the caller once every thread has left the job: nothing writes
  // the error any more, so it is read without the mutex.
  void RethrowError() RTC_NO_THREAD_SAFETY_ANALYSIS {
    if (error) std::rethrow_exception(error);
  }
};

namespace {

std::atomic<int> g_loop_running{0};
std::atomic<PalThreadPool*> g_pool{nullptr};

constexpr int kWorkerSpinRounds = 2000;
constexpr int kCallerSpinRounds = 10000;

// Bursts of pause hints in the first rounds and every odd round after them.
void SpinPause(int round) {
  if (round < 16 || (round & 1) != 0) {
    for (int i = 0; i < 16; ++i) _mm_pause();
  }
}

PalThreadPool& ProcessPool() {
  static PalThreadPool* const pool = [] {
    PalThreadPool* created = new PalThreadPool(pxf_num_cpus());
    g_pool.store(created, std::memory_order_release);
    return created;
  }();
  return *pool;
}

}  // namespace

class PalWorkerThread {
 public:
  PalWorkerThread(PalThreadPool& pool, uint32_t id) : pool_(pool), id_(id) {}

  ~PalWorkerThread() {
    if (!created_) return;
    Stop();
    pthread_join(thread_, nullptr);
  }

  // 0 or the error number of the failed start.
  int Start(PalThreadPool::ThreadStarter starter) {
    const int ret = starter != nullptr ? starter(&thread_, &Entry, this) : pthread_create(&thread_, nullptr, &Entry, this);
    created_ = ret == 0;
    return ret;
  }

  bool created() const { return created_; }
  uint32_t id() const { return id_; }

  void Stop() {
    {
      rtc::MutexLock held(&mutex_);
      stop_.store(true, std::memory_order_release);
      // A stop must raise wake_ as well, since the spin and the sleep in Loop test only that flag.
      wake_.store(true, std::memory_order_release);
    }
    wake_up_.notify_all();
  }

  // The single slot never overwrites a waiting job: a run ends only after each worker it handed a
  // job has finished it. active_ is read under the mutex the worker holds when it goes to sleep,
  // so a spinning worker costs no notify and a sleeping one is not missed.
  void HandOver(const std::shared_ptr<PalJob>& job) {
    bool sleeping = false;
    {
      rtc::MutexLock held(&mutex_);
      job_ = job;
      sleeping = !active_.load(std::memory_order_relaxed);
      wake_.store(true, std::memory_order_release);
    }
    if (sleeping) wake_up_.notify_all();
  }

 private:
  static void* Entry(void* self) {
    static_cast<PalWorkerThread*>(self)->Loop();
    return nullptr;
  }

  void Loop() {
    while (!stop_.load(std::memory_order_acquire)) {
      for (int round = 0; round < kWorkerSpinRounds && !wake_.load(std::memory_order_acquire); ++round) SpinPause(round);
      // This reference keeps the PalJob alive while the worker signals completion, when the caller
      // may already have dropped its own.
      std::shared_ptr<PalJob> job;
      {
        rtc::MutexLock held(&mutex_);
        while (!wake_.load(std::memory_order_acquire)) {
          active_.store(false, std::memory_order_relaxed);
          wake_up_.wait(mutex_);
          active_.store(true, std::memory_order_relaxed);
        }
        job = std::move(job_);
        job_.reset();
        wake_.store(false, std::memory_order_release);
      }
      if (!stop_.load(std::memory_order_acquire) && job) Work(*job);
    }
  }

  // Every worker handed a job counts itself complete, share empty or not, so
  // the caller's wait always ends.
  void Work(PalJob& job) {
    job.active_workers.fetch_add(1, std::memory_order_acq_rel);
    try {
      job.Execute(id_);
    } catch (...) {
      job.Fail();
    }
    const int completed = job.completed_workers.fetch_add(1, std::memory_order_acq_rel) + 1;
    if (completed == job.started_workers) pool_.NotifyDone(job);
  }

  PalThreadPool& pool_;
  const uint32_t id_;
  pthread_t thread_{};
  bool created_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<bool> wake_{false};
  rtc::Mutex mutex_;
  std::shared_ptr<PalJob> job_ RTC_GUARDED_BY(mutex_);
  // False exactly while the worker sleeps on wake_up_.
  std::atomic<bool> active_{true};
  std::condition_variable_any wake_up_;
};

PalThreadPool::PalThreadPool(int processors, ThreadStarter starter)
    : processors_(processors > 0 ? processors : 1), starter_(starter), thread_count_(processors_) {}

PalThreadPool::~PalThreadPool() {
  rtc::MutexLock held(&mutex_);
  reconfigure(0);
}

int PalThreadPool::worker_count() {
  rtc::MutexLock held(&mutex_);
  return static_cast<int>(workers_.size());
}

int PalThreadPool::started_worker_count() {
  rtc::MutexLock held(&mutex_);
  return static_cast<int>(std::count_if(workers_.begin(), workers_.end(), [](const auto& w) { return w->created(); }));
}

// New ids follow the list size and surplus workers leave from the end, so ids stay 1 to count and
// match the share numbers, 0 being the caller's. Joining under the pool mutex cannot deadlock,
// because a stopping worker never takes that mutex.
void PalThreadPool::reconfigure(int workers) {
  const size_t count = static_cast<size_t>(std::max(workers, 0));
  while (workers_.size() < count) {
    const uint32_t id = static_cast<uint32_t>(workers_.size()) + 1;
    auto worker = std::make_unique<PalWorkerThread>(*this, id);
    const int ret = worker->Start(starter_);
    // Kept without a thread: the caller runs its share.
    if (ret != 0) pxf_log(kPxfLogError, "PalWorkerThread", 268, "id %d can not create thread, ret: %d", id, ret);
    workers_.push_back(std::move(worker));
  }
  if (workers_.size() > count) {
    for (size_t i = count; i < workers_.size(); ++i) workers_[i]->Stop();
    workers_.resize(count);  // joins the stopped threads
  }
}

void PalThreadPool::NotifyDone(PalJob& job) {
  if (job.done.exchange(true, std::memory_order_acq_rel)) return;
  // Taken so that a caller between testing the flag and waiting cannot miss it.
  { rtc::MutexLock held(&notify_mutex_); }
  completion_.notify_all();
}

void PalThreadPool::run(const PalRange& range, PalLoop& body, uint32_t threads, bool static_split, double stripes) {
  const int t = static_cast<int>(std::min(static_cast<uint32_t>(processors_), threads));
  thread_count_.store(t, std::memory_order_release);
  const int64_t n = range.size();
  const bool parallel = n * stripes >= 2.0 || (n > 1 && stripes <= 0);
  std::shared_ptr<PalJob> job;
  std::vector<uint32_t> unstarted;
  if (t > 1 && parallel) {
    rtc::MutexLock held(&mutex_);
    if (!current_job_) {
      reconfigure(t - 1);
      int started = 0;
      for (const auto& worker : workers_) {
        if (worker->created())
          ++started;
        else
          unstarted.push_back(worker->id());
      }
      job = std::make_shared<PalJob>(body, range, static_cast<int32_t>(stripes), static_split, t, started);
      current_job_ = job;
    }
  }
  if (!job) {
    body(range);
    return;
  }

  HandOverToWorkers(job);
  try {
    job->Execute(0);
    // A dynamic run needs no such pass: the chunks a missing worker would have taken go to the
    // other threads.
    if (static_split) {
      for (uint32_t id : unstarted) job->Execute(id);
    }
  } catch (...) {
    // The exception must not leave yet: workers may still be calling body, which the caller may
    // destroy once run returns.
    job->Fail();
  }

  // With no worker started nobody calls NotifyDone, and the wait below would never end.
  if (job->started_workers == 0) job->done.store(true, std::memory_order_release);
  for (int round = 0; round < kCallerSpinRounds && !job->done.load(std::memory_order_acquire); ++round) SpinPause(round);
  if (!job->done.load(std::memory_order_acquire)) {
    rtc::MutexLock held(&notify_mutex_);
    while (!job->done.load(std::memory_order_acquire))
      completion_.wait(notify_mutex_);
  }
  {
    // Cleared before the rethrow, so a failed run leaves the pool free for the next.
    rtc::MutexLock held(&mutex_);
    current_job_.reset();
  }
  job->RethrowError();
}

void PalThreadPool::HandOverToWorkers(const std::shared_ptr<PalJob>& job) {
  for (const auto& worker : workers_) {
    if (worker->created()) worker->HandOver(job);
  }
}

void pal_parallel_run(const PalRange& range, PalLoop& body, uint32_t threads, bool static_split, double stripes) {
  if (range.end <= range.start) return;
  int idle = 0;
  if (!g_loop_running.compare_exchange_strong(idle, 1, std::memory_order_acq_rel)) {
    body(range);
    return;
  }
  // Declared once the flag is won, so every later way out, an exception from a body included,
  // releases it.
  struct ClearOnExit {
    ~ClearOnExit() { g_loop_running.store(0, std::memory_order_release); }
  } clear;
  const int64_t n = range.size();
  double count = 1.0;
  if (stripes <= 0)
    count = static_cast<double>(n);
  else if (stripes > 1)
    count = std::min(stripes, static_cast<double>(n));
  // A stripe count that rounds to 1 stays serial: 1.4 does, while 1.5 rounds to 2 in the default
  // rounding mode and goes to the pool. Counts above 0 and up to 1 leave count at 1.
  if (n < 2 || nearbyint(count) == 1.0) {
    body(range);
    return;
  }
  ProcessPool().run(range, body, threads, static_split, stripes);
}

PalThreadPool* pal_existing_pool() { return g_pool.load(std::memory_order_acquire); }

}  // namespace pxf
