#include "webrtc/rtc_base/messagequeuemanager.h"

#include <algorithm>
#include <atomic>

#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/messagequeue.h"

namespace rtc {

namespace {

// One lock guards both the registry pointer and the registry's list, so a
// Clear never reaches a registry that another thread is destroying. It is
// never destroyed: handlers may be destroyed during process exit.
CriticalSection& RegistryLock() {
  static CriticalSection* const lock = new CriticalSection();
  return *lock;
}

MessageQueueManager* g_instance = nullptr;  // Guarded by RegistryLock().
std::atomic<bool> gCheckPerformance{false};

}  // namespace

MessageQueueManager::MessageQueueManager() {
  gCheckPerformance.store(false);
}

MessageQueueManager::~MessageQueueManager() = default;

void MessageQueueManager::Add(MessageQueue* queue) {
  CritScope cs(&RegistryLock());
  if (!g_instance)
    g_instance = new MessageQueueManager();
  g_instance->queues_.push_back(queue);
}

void MessageQueueManager::Remove(MessageQueue* queue) {
  CritScope cs(&RegistryLock());
  if (!g_instance)
    return;
  std::vector<MessageQueue*>& queues = g_instance->queues_;
  auto it = std::find(queues.begin(), queues.end(), queue);
  if (it != queues.end())
    queues.erase(it);
  if (queues.empty()) {
    delete g_instance;
    g_instance = nullptr;
  }
}

void MessageQueueManager::Clear(MessageHandler* handler) {
  // The payloads are destroyed once no lock is held: a payload's destructor
  // may do anything, including destroying and joining a thread that is
  // waiting for this lock.
  MessageList removed;
  {
    CritScope cs(&RegistryLock());
    if (g_instance) {
      for (MessageQueue* queue : g_instance->queues_)
        queue->Clear(handler, MQID_ANY, &removed);
    }
  }
  for (Message& msg : removed)
    delete msg.data;
}

void MessageQueueManager::EnableDispatchTiming() {
  gCheckPerformance.store(true);
}

bool MessageQueueManager::DispatchTimingEnabled() {
  return gCheckPerformance.load();
}

}  // namespace rtc
