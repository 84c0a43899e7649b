#include "webrtc/api/proxy.h"

#include "webrtc/rtc_base/logging.h"

namespace webrtc {

// The payload of the posted call. Every queue destroys a payload exactly
// once, whether it delivered the message or dropped it, so its destructor
// is the one place that can always wake the caller.
class ProxyCallRunner::Completion : public rtc::MessageData {
 public:
  explicit Completion(rtc::Event* done) : done_(done) {}
  ~Completion() override { done_->Set(); }

 private:
  rtc::Event* const done_;
};

bool ProxyCallRunner::Run(rtc::Thread* thread,
                          const rtc::Location& location,
                          ProxyCallInterface* call) {
  if (thread->IsCurrent()) {
    call->Run();
    return true;
  }
  // A quitting queue would drop the post; saying so at once is clearer than
  // the same refusal after a round trip.
  if (thread->IsQuitting()) {
    RTC_LOG(LS_ERROR) << "Proxy call " << location.function_name()
                      << " refused: its thread is quitting.";
    return false;
  }
  ProxyCallRunner runner(call);
  thread->Post(location, &runner, 0, new Completion(&runner.done_));
  runner.done_.Wait(rtc::Event::kForever);
  if (!runner.ran_) {
    RTC_LOG(LS_ERROR) << "Proxy call " << location.function_name()
                      << " dropped: its thread went away before running it.";
  }
  return runner.ran_;
}

void ProxyCallRunner::OnMessage(rtc::Message* message) {
  call_->Run();
  ran_ = true;
  delete message->data;
}

}  // namespace webrtc
