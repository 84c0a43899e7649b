#include "ua/signal/nexo_agent/nexo_agent_module.h"

bool AgentModule::StartOwnNetworkThread() {
  std::unique_ptr<rtc::Thread> thread = rtc::Thread::CreateWithSocketServer();
  // Named, so that per-thread CPU readings (/proc, perf) can tell it apart.
  if (thread) thread->SetName("AgentIpcThread", nullptr);
  if (!thread || !thread->Start())
    return false;
  owned_thread_ = std::move(thread);
  network_thread_ = owned_thread_.get();
  return true;
}

void AgentModule::StopOwnNetworkThread() {
  if (owned_thread_)
    owned_thread_->Stop();
  owned_thread_.reset();
  network_thread_ = nullptr;
}
