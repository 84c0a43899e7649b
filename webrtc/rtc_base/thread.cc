#include "webrtc/rtc_base/thread.h"

#include <errno.h>
#include <sched.h>
#include <stdio.h>
#include <time.h>

#include <unordered_map>

#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/nullsocketserver.h"
#include "webrtc/rtc_base/platform_thread_types.h"
#include "webrtc/rtc_base/timeutils.h"

namespace rtc {

namespace {

// " 0x" and |object| in the C library's pointer format, cut to 15
// characters.
std::string PointerSuffix(const void* object) {
  char buffer[16];
  snprintf(buffer, sizeof(buffer), " 0x%p", object);
  return buffer;
}

// The one handler of every PostTask message: runs the closure, then
// destroys it.
class ClosureRunner : public MessageHandler {
 public:
  void OnMessage(Message* msg) override {
    ClosureMessageData* closure = static_cast<ClosureMessageData*>(msg->data);
    closure->Run();
    delete closure;
  }
};

// Never destroyed: threads still running at process exit may hold its
// messages.
MessageHandler* PostTaskHandler() {
  static MessageHandler* const handler = new ClosureRunner();
  return handler;
}

// The target each thread waits for inside Send, kept outside the threads
// so that a walk down a chain reads no thread's own state.
class InvokeChains {
 public:
  // Links |caller| to |target|; returns the target it waited for before
  // (an invoke made while serving a request inside an outer one).
  const Thread* Link(const Thread* caller, const Thread* target) {
    MutexLock lock(&mutex_);
    const Thread*& link = targets_[caller];
    const Thread* outer = link;
    link = target;
    return outer;
  }
  void Restore(const Thread* caller, const Thread* outer) {
    MutexLock lock(&mutex_);
    if (outer)
      targets_[caller] = outer;
    else
      targets_.erase(caller);
  }
  // Whether |sender| is |source| or at the end of a chain of Send waits
  // from it.
  bool Reaches(const Thread* source, const Thread* sender) {
    MutexLock lock(&mutex_);
    // The links may close a cycle that misses |sender| (two threads
    // invoking each other); the walk ends after more links than any chain
    // has.
    int links = 0;
    for (const Thread* t = source; t && links < 64; ++links) {
      if (t == sender)
        return true;
      auto next = targets_.find(t);
      t = next == targets_.end() ? nullptr : next->second;
    }
    return false;
  }

 private:
  Mutex mutex_;
  std::unordered_map<const Thread*, const Thread*> targets_ RTC_GUARDED_BY(mutex_);
};

// Never destroyed: threads may still be in Send at process exit.
InvokeChains& Chains() {
  static InvokeChains* const chains = new InvokeChains();
  return *chains;
}

}  // namespace

// ThreadManager

ThreadManager* ThreadManager::Instance() {
  static ThreadManager* const instance = new ThreadManager();
  return instance;
}

ThreadManager::ThreadManager() : main_thread_ref_(CurrentThreadRef()) {
  RTC_CHECK_EQ(0, pthread_key_create(&key_, nullptr));
}

Thread* ThreadManager::CurrentThread() {
  return static_cast<Thread*>(pthread_getspecific(key_));
}

void ThreadManager::SetCurrentThread(Thread* thread) {
  pthread_setspecific(key_, thread);
}

Thread* ThreadManager::WrapCurrentThread() {
  Thread* result = CurrentThread();
  if (!result) {
    result = new Thread(SocketServer::CreateDefault());
    result->WrapCurrent(this);
  }
  return result;
}

void ThreadManager::UnwrapCurrentThread() {
  Thread* thread = CurrentThread();
  if (thread && !thread->IsOwned()) {
    thread->UnwrapCurrent();
    delete thread;
  }
}

bool ThreadManager::IsMainThread() {
  return IsThreadRefEqual(CurrentThreadRef(), main_thread_ref_);
}

// Thread

Thread::Thread() : Thread(SocketServer::CreateDefault()) {}

Thread::Thread(std::unique_ptr<SocketServer> socket_server)
    : MessageQueue(std::move(socket_server), false),
      name_("Thread" + PointerSuffix(this)),
      running_(true, false) {
  DoInit();
}

Thread::~Thread() {
  Quit();
  Join();
  DoDestroy();
  // DoDestroy released every pending sender; they still take crit_ once to
  // see it.
  while (true) {
    {
      CritScope cs(&crit_);
      if (senders_ == 0)
        break;
    }
    sched_yield();
  }
}

std::unique_ptr<Thread> Thread::CreateWithSocketServer() {
  return std::unique_ptr<Thread>(new Thread(SocketServer::CreateDefault()));
}

std::unique_ptr<Thread> Thread::Create() {
  return std::unique_ptr<Thread>(
      new Thread(std::unique_ptr<SocketServer>(new NullSocketServer())));
}

Thread* Thread::Current() {
  ThreadManager* manager = ThreadManager::Instance();
  Thread* thread = manager->CurrentThread();
  if (!thread && manager->IsMainThread()) {
    thread = new Thread(SocketServer::CreateDefault());
    thread->WrapCurrent(manager);
  }
  return thread;
}

Thread::ScopedDisallowBlockingCalls::ScopedDisallowBlockingCalls()
    : thread_(Thread::Current()),
      previous_state_(thread_->SetAllowBlockingCalls(false)) {}

Thread::ScopedDisallowBlockingCalls::~ScopedDisallowBlockingCalls() {
  thread_->SetAllowBlockingCalls(previous_state_);
}

bool Thread::IsCurrent() const {
  return ThreadManager::Instance()->CurrentThread() == this;
}

bool Thread::SleepMs(int milliseconds) {
  struct timespec ts;
  ts.tv_sec = milliseconds / 1000;
  ts.tv_nsec = (milliseconds % 1000) * 1000000;
  if (nanosleep(&ts, nullptr) != 0) {
    RTC_LOG_ERRNO(LS_WARNING) << "nanosleep() returning early";
    return false;
  }
  return true;
}

bool Thread::SetName(const std::string& name, const void* object) {
  if (IsRunning())
    return false;
  name_ = name;
  if (object)
    name_ += PointerSuffix(object);
  return true;
}

bool Thread::IsRunning() {
  return running_.Wait(0);
}

bool Thread::Start(Runnable* runnable) {
  if (!owned_ || IsRunning())
    return false;
  Restart();
  // Records the main thread no later than the first start of another one.
  ThreadManager::Instance();

  StartRecord* record = new StartRecord{this, runnable};
  const int error = pthread_create(&thread_, nullptr, PreRun, record);
  if (error != 0) {
    RTC_LOG(LS_ERROR) << "Unable to create pthread, error " << error;
    thread_ = 0;
    delete record;
    return false;
  }
  running_.Set();
  return true;
}

void* Thread::PreRun(void* start_record) {
  std::unique_ptr<StartRecord> record(static_cast<StartRecord*>(start_record));
  Thread* thread = record->thread;
  ThreadManager::Instance()->SetCurrentThread(thread);
  SetCurrentThreadName(thread->name_.c_str());
  if (record->runnable)
    record->runnable->Run(thread);
  else
    thread->Run();
  return nullptr;
}

void Thread::Run() {
  while (true) {
    Message msg;
    if (!Get(&msg, kForever, true))
      return;
    Dispatch(&msg);
  }
}

bool Thread::ProcessMessages(int cms) {
  const int64_t end = (cms == kForever) ? 0 : TimeAfter(cms);
  int next = cms;
  while (true) {
    Message msg;
    if (!Get(&msg, next, true))
      return !IsQuitting();
    Dispatch(&msg);
    if (cms != kForever) {
      const int64_t remaining = end - TimeMillis();
      if (remaining < 0)
        return true;
      next = static_cast<int>(remaining);
    }
  }
}

void Thread::Stop() {
  Quit();
  Join();
}

void Thread::Join() {
  if (!IsRunning())
    return;
  RTC_DCHECK(!IsCurrent());
  Thread* current = ThreadManager::Instance()->CurrentThread();
  if (current && !current->blocking_calls_allowed_) {
    RTC_LOG(LS_WARNING) << "Waiting for the thread to join, "
                        << "but blocking calls have been disallowed";
  }
  pthread_join(thread_, nullptr);
  thread_ = 0;
  running_.Reset();
}

bool Thread::SetAllowBlockingCalls(bool allow) {
  const bool previous = blocking_calls_allowed_;
  blocking_calls_allowed_ = allow;
  return previous;
}

void Thread::WrapCurrent(ThreadManager* manager) {
  thread_ = pthread_self();
  owned_ = false;
  running_.Set();
  manager->SetCurrentThread(this);
}

void Thread::UnwrapCurrent() {
  ThreadManager::Instance()->SetCurrentThread(nullptr);
  thread_ = 0;
  running_.Reset();
}

void Thread::PostTask(const Location& posted_from,
                      std::unique_ptr<ClosureMessageData> closure) {
  Post(posted_from, PostTaskHandler(), 0, closure.release());
}

void Thread::Send(const Location& posted_from,
                  MessageHandler* handler,
                  uint32_t id,
                  MessageData* data) {
  // Comes first, so it also holds when the caller is this thread.
  if (IsQuitting()) {
    delete data;
    return;
  }

  Message msg;
  msg.posted_from = posted_from;
  msg.handler = handler;
  msg.message_id = id;
  msg.data = data;
  if (IsCurrent()) {
    handler->OnMessage(&msg);
    return;
  }

  // The caller waits in its own thread's socket server; a caller without a
  // Thread gets a temporary one for the duration of the call.
  ThreadManager* manager = ThreadManager::Instance();
  Thread* current = Current();
  std::unique_ptr<Thread> temporary;
  if (!current) {
    temporary.reset(new Thread(SocketServer::CreateDefault()));
    current = temporary.get();
    manager->SetCurrentThread(current);
  }

  const Thread* outer_target = Chains().Link(current, this);
  bool done = false;
  {
    CritScope cs(&crit_);
    sendlist_.push_back(SendEntry{current, msg, &done});
    ++senders_;
  }
  WakeUpSocketServer();

  bool waited = false;
  crit_.Enter();
  while (!done) {
    crit_.Leave();
    // Only requests on which this call's completion waits run here: the
    // target's, and those of a chain such as A -> B -> C -> A (C invoking
    // the blocked A), which would deadlock otherwise. Any other caller
    // waits: its request, run in the middle of the caller's work (a leave
    // inside an offer's apply), could destroy what that work is using.
    current->ReceiveSendsFromThread(this);
    current->socketserver()->Wait(kForever, false);
    waited = true;
    crit_.Enter();
  }
  Chains().Restore(current, outer_target);
  --senders_;
  crit_.Leave();

  // A wake-up meant for a post to the caller may have been consumed above.
  if (waited)
    current->socketserver()->WakeUp();

  if (temporary)
    manager->SetCurrentThread(nullptr);
}

void Thread::ReceiveSends() {
  ReceiveSendsFromThread(nullptr);
}

bool Thread::PopSendEntry(const Thread* source, SendEntry* entry) {
  for (auto it = sendlist_.begin(); it != sendlist_.end(); ++it) {
    if (source == nullptr || Chains().Reaches(source, it->sender)) {
      *entry = *it;
      sendlist_.erase(it);
      return true;
    }
  }
  return false;
}

void Thread::ReceiveSendsFromThread(const Thread* source) {
  SendEntry entry;
  crit_.Enter();
  while (PopSendEntry(source, &entry)) {
    crit_.Leave();
    entry.msg.handler->OnMessage(&entry.msg);
    crit_.Enter();
    // Woken under the lock: the sender reads |done| under it, so it cannot
    // return (and destroy its socket server) before this wake-up is made.
    *entry.done = true;
    entry.sender->socketserver()->WakeUp();
  }
  crit_.Leave();
}

void Thread::Clear(MessageHandler* handler,
                   uint32_t id,
                   MessageList* removed) {
  MessageList dropped;
  {
    CritScope cs(&crit_);
    for (auto it = sendlist_.begin(); it != sendlist_.end();) {
      if (!it->msg.Match(handler, id)) {
        ++it;
        continue;
      }
      (removed ? removed : &dropped)->push_back(it->msg);
      *it->done = true;
      it->sender->socketserver()->WakeUp();
      it = sendlist_.erase(it);
    }
  }
  for (Message& msg : dropped)
    delete msg.data;
  MessageQueue::Clear(handler, id, removed);
}

// GuardedThread

GuardedThread::GuardedThread() = default;

}  // namespace rtc
