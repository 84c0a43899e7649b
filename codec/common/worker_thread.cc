#include "codec/common/worker_thread.h"

namespace wels {

CWelsThread::CWelsThread() {
  // Without its event the thread cannot start; Start reports it.
  WelsSemaphoreOpen(&event_, "CWelsThread");
}

CWelsThread::~CWelsThread() {
  Stop();
  WelsSemaphoreClose(&event_, "CWelsThread");
}

int32_t CWelsThread::Start() {
  if (event_ == nullptr) return -1;
  if (GetRunning()) return 0;
  {
    CWelsAutoLock lock(state_lock_);
    stop_.store(false, std::memory_order_release);
  }
  const int32_t result = WelsThreadStart(&thread_, &CWelsThread::ThreadEntry, this);
  if (result != 0) return result;
  while (!GetRunning()) WelsSleepMs(1);
  return 0;
}

void CWelsThread::Stop() {
  if (!GetRunning()) return;
  {
    CWelsAutoLock lock(state_lock_);
    stop_.store(true, std::memory_order_release);
  }
  SignalThread();
  WelsThreadWait(thread_);
}

// The event protocol's counter is shared by every signalling thread, so the
// signals and the thread's reset are taken one at a time.
void CWelsThread::SignalThread() {
  CWelsAutoLock lock(state_lock_);
  WelsSemaphorePost(&event_, nullptr, &event_counter_);
}

void* CWelsThread::ThreadEntry(void* self) {
  CWelsThread* thread = static_cast<CWelsThread*>(self);
  {
    CWelsAutoLock lock(thread->state_lock_);
    thread->running_.store(true, std::memory_order_release);
  }
  thread->ThreadLoop();
  return nullptr;
}

void CWelsThread::ThreadLoop() {
  for (;;) {
    WelsSemaphoreWait(&event_, nullptr, &event_counter_);
    if (stop_.load(std::memory_order_acquire)) break;
    {
      CWelsAutoLock lock(state_lock_);
      event_counter_ = 1;
    }
    DoWork();
  }
  CWelsAutoLock lock(state_lock_);
  running_.store(false, std::memory_order_release);
}

CWelsTaskThread::CWelsTaskThread(IWelsTaskThreadSink* sink) : sink_(sink) { WelsThreadSetName("CWelsTaskThread"); }

CWelsTaskThread::~CWelsTaskThread() { Stop(); }

int32_t CWelsTaskThread::AssignTask(IWelsTask* task) {
  CWelsAutoLock lock(task_lock_);
  if (!GetRunning()) return -1;
  task_ = task;
  SignalThread();
  return 0;
}

void CWelsTaskThread::DoWork() {
  CWelsAutoLock lock(task_lock_);
  // A wake-up without a task (a signal that came while the last one ran)
  // has nothing to report.
  if (task_ == nullptr) return;
  if (sink_ != nullptr) sink_->OnTaskStart(this, task_);
  task_->Execute();
  if (sink_ != nullptr) sink_->OnTaskStop(this, task_);
  task_ = nullptr;
}

}  // namespace wels
