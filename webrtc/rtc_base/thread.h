#ifndef WEBRTC_RTC_BASE_THREAD_H_
#define WEBRTC_RTC_BASE_THREAD_H_

#include <pthread.h>

#include <atomic>
#include <list>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/location.h"
#include "webrtc/rtc_base/messagehandler.h"
#include "webrtc/rtc_base/messagequeue.h"
#include "webrtc/rtc_base/socketserver.h"
#include "webrtc/rtc_base/thread_annotations.h"

namespace rtc {

class Thread;

// Maps each operating-system thread to its Thread object. One per process,
// created on first use (recording the creating thread as the main thread)
// and never destroyed.
class ThreadManager {
 public:
  ThreadManager(const ThreadManager&) = delete;
  ThreadManager& operator=(const ThreadManager&) = delete;

  static ThreadManager* Instance();

  // The calling thread's object, or null.
  Thread* CurrentThread();
  void SetCurrentThread(Thread* thread);

  // Attaches a new, not owned Thread to the calling thread, or returns the
  // one it already has.
  Thread* WrapCurrentThread();
  // Detaches and destroys the calling thread's object if it is not owned.
  void UnwrapCurrentThread();

  bool IsMainThread();

 private:
  ThreadManager();
  ~ThreadManager() = delete;

  pthread_key_t key_;
  const pthread_t main_thread_ref_;
};

// What a thread started with one runs in place of its message loop.
class Runnable {
 public:
  virtual void Run(Thread* thread) = 0;

 protected:
  Runnable() = default;
  virtual ~Runnable() = default;
};

// Payload of Thread::PostTask: a closure that runs once on the thread.
class ClosureMessageData : public MessageData {
 public:
  virtual void Run() = 0;
};

namespace internal {

template <class FunctorT>
class FunctorClosureMessageData : public ClosureMessageData {
 public:
  explicit FunctorClosureMessageData(FunctorT&& functor)
      : functor_(std::forward<FunctorT>(functor)) {}
  void Run() override { functor_(); }

 private:
  typename std::decay<FunctorT>::type functor_;
};

// Runs a functor as a message and keeps its result; the result stays the
// type's default value when the functor never ran.
template <class ReturnT, class FunctorT>
class FunctorMessageHandler : public MessageHandler {
 public:
  explicit FunctorMessageHandler(FunctorT&& functor)
      : functor_(std::forward<FunctorT>(functor)) {}
  void OnMessage(Message*) override { result_ = functor_(); }
  ReturnT MoveResult() { return std::move(result_); }

 private:
  FunctorT functor_;
  ReturnT result_{};
};

template <class FunctorT>
class FunctorMessageHandler<void, FunctorT> : public MessageHandler {
 public:
  explicit FunctorMessageHandler(FunctorT&& functor)
      : functor_(std::forward<FunctorT>(functor)) {}
  void OnMessage(Message*) override { functor_(); }
  void MoveResult() {}

 private:
  FunctorT functor_;
};

}  // namespace internal

// A named operating-system thread that owns a message queue and drains it,
// and that runs blocking requests (Invoke) from other threads before its
// posted messages.
class Thread : public MessageQueue {
 public:
  // Over a new PhysicalSocketServer.
  Thread();
  // Over |socket_server|, which the thread owns.
  explicit Thread(std::unique_ptr<SocketServer> socket_server);
  // Stops and joins the thread, releases every pending Invoke caller and
  // destroys every queued payload.
  ~Thread() override;

  // A thread that can serve sockets.
  static std::unique_ptr<Thread> CreateWithSocketServer();
  // A thread that serves messages only (over a NullSocketServer).
  static std::unique_ptr<Thread> Create();

  // The calling thread's object. On the main thread one is made (not owned,
  // never freed) when there is none; elsewhere that case returns null.
  static Thread* Current();

  // Clears the calling thread's allow-blocking-calls flag for its scope.
  class ScopedDisallowBlockingCalls {
   public:
    ScopedDisallowBlockingCalls();
    ScopedDisallowBlockingCalls(const ScopedDisallowBlockingCalls&) = delete;
    ScopedDisallowBlockingCalls& operator=(
        const ScopedDisallowBlockingCalls&) = delete;
    ~ScopedDisallowBlockingCalls();

   private:
    Thread* const thread_;
    const bool previous_state_;
  };

  bool IsCurrent() const;

  // Sleeps on the calling thread; false (with a warning) when interrupted.
  static bool SleepMs(int milliseconds);

  const std::string& name() const { return name_; }
  // Sets the name, followed by " 0x" and |object| when given; false while
  // the thread runs. The system sees the first 15 characters.
  bool SetName(const std::string& name, const void* object);

  // Starts the operating-system thread, running |runnable| when given and
  // the message loop otherwise. False when not owned, already running, or
  // the thread cannot be created.
  bool Start(Runnable* runnable = nullptr);
  // Quit, then Join.
  virtual void Stop();
  // The message loop: Get and Dispatch until Get fails.
  virtual void Run();
  // Runs |handler| with the message on this thread and returns once it ran,
  // or at once when this thread is quitting (the handler then never runs
  // and |data| is destroyed). A call from this thread runs inline.
  virtual void Send(const Location& posted_from,
                    MessageHandler* handler,
                    uint32_t id = 0,
                    MessageData* data = nullptr);

  // Runs |functor| on this thread, blocking the caller, and returns its
  // result; the type's default value when it did not run (quitting thread,
  // request cleared).
  template <class ReturnT, class FunctorT>
  ReturnT Invoke(const Location& posted_from, FunctorT&& functor) {
    internal::FunctorMessageHandler<ReturnT, FunctorT> handler(
        std::forward<FunctorT>(functor));
    Send(posted_from, &handler);
    return handler.MoveResult();
  }

  // Queues |functor| to run once on this thread, in posting order with the
  // other messages. Dropped (destroyed without running) when the thread is
  // quitting or the message is cleared.
  template <class FunctorT>
  void PostTask(const Location& posted_from, FunctorT&& functor) {
    PostTask(posted_from,
             std::unique_ptr<ClosureMessageData>(
                 new internal::FunctorClosureMessageData<FunctorT>(
                     std::forward<FunctorT>(functor))));
  }
  void PostTask(const Location& posted_from,
                std::unique_ptr<ClosureMessageData> closure);

  // Also releases the callers of the matching pending sends, which return
  // without their handler having run.
  void Clear(MessageHandler* handler,
             uint32_t id = MQID_ANY,
             MessageList* removed = nullptr) override;
  // Runs every pending synchronous send, in arrival order.
  void ReceiveSends() override;

  // Runs the message loop for at most |cms| milliseconds (kForever: until
  // quitting). True when the time ran out, false when the thread quit.
  bool ProcessMessages(int cms);

  // False for a thread object made for a thread it did not start.
  bool IsOwned() const { return owned_; }
  // Whether an operating-system thread is attached.
  bool IsRunning();

  // Returns the previous value. The flag only adds a warning to Join.
  bool SetAllowBlockingCalls(bool allow);

  // Waits for the operating-system thread to end.
  void Join();

 private:
  friend class ThreadManager;

  // A synchronous request waiting in the target's send list.
  struct SendEntry {
    Thread* sender;
    Message msg;
    bool* done;  // On the sender's stack; guarded by the target's crit_.
  };

  struct StartRecord {
    Thread* thread;
    Runnable* runnable;
  };

  static void* PreRun(void* start_record);

  // Attaches the calling operating-system thread (not owned).
  void WrapCurrent(ThreadManager* manager);
  void UnwrapCurrent();

  // Runs the pending sends from |source| or from a thread that |source|
  // waits for in Send, directly or down a chain (null: from anyone).
  void ReceiveSendsFromThread(const Thread* source);
  bool PopSendEntry(const Thread* source, SendEntry* entry) RTC_EXCLUSIVE_LOCKS_REQUIRED(crit_);

  std::list<SendEntry> sendlist_ RTC_GUARDED_BY(crit_);
  // Callers inside Send on this thread; the destructor waits for the ones
  // it released to leave before the lock goes.
  int senders_ RTC_GUARDED_BY(crit_) = 0;
  std::string name_;
  Event running_;
  pthread_t thread_ = 0;
  bool owned_ = true;
  bool blocking_calls_allowed_ = true;
};

// A thread whose owner marks its own destruction, so that closures posted
// earlier can tell that their owner is gone.
class GuardedThread : public Thread {
 public:
  GuardedThread();

  void SetOwnerDestroyed(bool destroyed) { owner_destroyed_ = destroyed; }
  bool OwnerDestroyed() const { return owner_destroyed_; }

 private:
  std::atomic<bool> owner_destroyed_{false};
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_THREAD_H_
