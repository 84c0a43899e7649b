// The pool's round trip, a task submitted until its sink hears it ran,
// beside a bare semaphore post to another thread and its answer.

#include <semaphore.h>

#include <thread>

#include "benchmark/benchmark.h"
#include "codec/common/thread_pool.h"

namespace wels {
namespace {

class PostingSink : public IWelsTaskSink {
 public:
  explicit PostingSink(sem_t* done) : done_(done) {}
  int32_t OnTaskExecuted(IWelsTask*) override { return sem_post(done_); }
  int32_t OnTaskCancelled(IWelsTask*) override { return sem_post(done_); }

 private:
  sem_t* done_;
};

class EmptyTask : public IWelsTask {
 public:
  explicit EmptyTask(IWelsTaskSink* sink) : IWelsTask(sink) {}
  int32_t Execute() override { return 0; }
};

void BM_PoolSubmitToReport(benchmark::State& state) {
  sem_t done;
  sem_init(&done, 0, 0);
  PostingSink sink(&done);
  EmptyTask task(&sink);
  CWelsThreadPool* pool = CWelsThreadPool::Acquire();
  for (auto _ : state) {
    pool->SubmitTask(&task);
    sem_wait(&done);
  }
  CWelsThreadPool::Release();
  sem_destroy(&done);
}
BENCHMARK(BM_PoolSubmitToReport);

// The reference: a post that another thread answers with a post.
void BM_SemaphorePingPong(benchmark::State& state) {
  sem_t ping, pong;
  sem_init(&ping, 0, 0);
  sem_init(&pong, 0, 0);
  bool stop = false;
  std::thread peer([&] {
    for (;;) {
      sem_wait(&ping);
      if (stop) return;
      sem_post(&pong);
    }
  });
  for (auto _ : state) {
    sem_post(&ping);
    sem_wait(&pong);
  }
  stop = true;
  sem_post(&ping);
  peer.join();
  sem_destroy(&ping);
  sem_destroy(&pong);
}
BENCHMARK(BM_SemaphorePingPong);

}  // namespace
}  // namespace wels
