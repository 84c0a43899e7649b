#include "ua/api/log_impl/log_component/log_task_worker.h"

#include <chrono>

namespace {

constexpr std::chrono::milliseconds kIdleCheck(300);

}  // namespace

LogTaskWorker::LogTaskWorker() : state_(std::make_shared<State>()) {}

LogTaskWorker::~LogTaskWorker() {
  stop();
  state_->quit.store(true);
  if (thread_.joinable()) thread_.detach();
}

void LogTaskWorker::start() { thread_ = std::thread(Loop, state_); }

void LogTaskWorker::post(std::shared_ptr<LogTask> task) {
  if (state_->quit.load()) return;
  task->sequence = state_->posted.fetch_add(1) + 1;
  rtc::MutexLock lock(&state_->lock);
  if (state_->stopped) return;
  state_->queue.push_back(std::move(task));
  state_->wake.notify_one();
}

void LogTaskWorker::stop() {
  std::deque<std::shared_ptr<LogTask>> dropped;
  {
    rtc::MutexLock lock(&state_->lock);
    state_->stopped = true;
    dropped.swap(state_->queue);
    state_->wake.notify_one();
  }
  // What the dropped tasks captured goes outside the lock.
}

void LogTaskWorker::stopAndQuit() {
  stop();
  state_->quit.store(true);
}

void LogTaskWorker::clear() {
  std::deque<std::shared_ptr<LogTask>> dropped;
  rtc::MutexLock lock(&state_->lock);
  dropped.swap(state_->queue);
}

void LogTaskWorker::invalidateAll() {
  state_->invalidated_up_to.store(state_->posted.load());
}

bool LogTaskWorker::isValid(uint64_t sequence) const {
  return state_->invalidated_up_to.load() < sequence;
}

void LogTaskWorker::JoinForTesting() {
  if (thread_.joinable()) thread_.join();
}

void LogTaskWorker::Loop(std::shared_ptr<State> state) {
  while (!state->quit.load()) {
    std::shared_ptr<LogTask> task;
    {
      rtc::MutexLock lock(&state->lock);
      while (state->queue.empty() && !state->stopped) {
        state->wake.wait_for(state->lock, kIdleCheck);
      }
      if (state->queue.empty()) return;
      task = std::move(state->queue.front());
      state->queue.pop_front();
    }
    task->function(task->sequence);
    // May destroy the owner and the worker; `state` stays alive here.
    task.reset();
  }
}
