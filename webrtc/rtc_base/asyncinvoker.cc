#include "webrtc/rtc_base/asyncinvoker.h"

#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/messagequeuemanager.h"
#include "webrtc/rtc_base/thread.h"

namespace rtc {

namespace {

// The payload of one invocation; owns its closure.
class AsyncClosureMessageData : public MessageData {
 public:
  explicit AsyncClosureMessageData(std::unique_ptr<AsyncClosure> closure)
      : closure_(std::move(closure)) {}
  AsyncClosure* closure() { return closure_.get(); }

 private:
  const std::unique_ptr<AsyncClosure> closure_;
};

}  // namespace

AsyncClosure::AsyncClosure(AsyncInvoker* invoker)
    : invoker_(invoker),
      invocation_complete_(invoker->invocation_complete_) {
  invoker_->pending_invocations_.fetch_add(1);
}

AsyncClosure::~AsyncClosure() {
  // After the decrement the invoker may be gone; only the shared event is
  // touched from here on.
  invoker_->pending_invocations_.fetch_sub(1);
  invocation_complete_->Set();
}

AsyncInvoker::AsyncInvoker()
    : invocation_complete_(std::make_shared<Event>(false, false)) {}

AsyncInvoker::~AsyncInvoker() {
  destroying_.store(true);
  // Closures not yet started are dropped.
  MessageQueueManager::Clear(this);
  // Wait for the running ones; one of them may post another invocation
  // before it sees |destroying_|, so clear again after every wake-up.
  while (pending_invocations_.load() != 0) {
    MessageQueueManager::Clear(this);
    invocation_complete_->Wait(Event::kForever);
  }
}

void AsyncInvoker::OnMessage(Message* msg) {
  AsyncClosureMessageData* data =
      static_cast<AsyncClosureMessageData*>(msg->data);
  data->closure()->Execute();
  delete data;
}

void AsyncInvoker::DoInvoke(const Location& posted_from,
                            Thread* thread,
                            std::unique_ptr<AsyncClosure> closure,
                            uint32_t id) {
  if (destroying_.load()) {
    RTC_LOG(LS_WARNING) << "Tried to invoke while destroying the invoker.";
    return;
  }
  thread->Post(posted_from, this, id,
               new AsyncClosureMessageData(std::move(closure)));
}

void AsyncInvoker::DoInvokeDelayed(const Location& posted_from,
                                   Thread* thread,
                                   std::unique_ptr<AsyncClosure> closure,
                                   uint32_t delay_ms,
                                   uint32_t id) {
  if (destroying_.load()) {
    RTC_LOG(LS_WARNING) << "Tried to invoke while destroying the invoker.";
    return;
  }
  thread->PostDelayed(posted_from, static_cast<int>(delay_ms), this, id,
                      new AsyncClosureMessageData(std::move(closure)));
}

}  // namespace rtc
