/*
 * Passes application message requests on to the signal client, moving each call to the
 * SignalingThread and blocking until it has run there. The listener is held here for GetListener
 * and also given to the signal client, which delivers to it.
 */
#include "ua/provider/modules/message_channel.h"

#include "ua/provider/modules/provider_message_listener.h"
#include "ua/provider/modules/shared_data.h"
#include "ua/provider/modules/signal_client.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/thread.h"

namespace {

// Runs |work| on the SignalingThread and waits; nothing without one.
template <class Work>
void RunOnSignalingThread(const rtc::Location& location, Work work) {
  rtc::Thread* thread = SharedData::Instance()->GetSignalingThread();
  if (thread)
    thread->Invoke<void>(location, work);
}

}  // namespace

MessageChannel::MessageChannel(rtc::scoped_refptr<SignalClient> signal_client)
    : signal_client_(std::move(signal_client)) {
  RTC_LOG(LS_INFO) << "MessageChannel::ctor";
}

MessageChannel::~MessageChannel() {
  RTC_LOG(LS_INFO) << "MessageChannel::~dtor";
}

void MessageChannel::SetListener(
    std::shared_ptr<ProviderMessageListener> listener) {
  listener_ = listener;
  // The signal client reads its listener on the SignalingThread: set it there.
  rtc::Thread* thread = SharedData::Instance()->GetSignalingThread();
  // Unlike the two requests, which are dropped when there is no SignalingThread, the listener is
  // then set directly, so one given before the thread exists is not lost.
  if (thread)
    thread->Invoke<void>(RTC_FROM_HERE, [this, listener] {
      signal_client_->SetMessageListener(listener);
    });
  else
    signal_client_->SetMessageListener(listener);
}

// The reference is to the member itself, so a later SetListener changes what it refers to.
const std::shared_ptr<ProviderMessageListener>& MessageChannel::GetListener()
    const {
  return listener_;
}

void MessageChannel::MessageAck(const std::string& tid,
                                const std::string& content_type,
                                const std::string& content) {
  // The lambda copies the texts but holds the channel by plain pointer, which is enough because
  // the caller waits for it to finish.
  RunOnSignalingThread(rtc::Location("MessageAck", __FILE__), [=] {
    signal_client_->MessageAck(tid, content_type, content);
  });
}

void MessageChannel::UplinkChannelMessage(const std::string& invoke_id,
                                          const std::string& content_type,
                                          const std::string& content) {
  RunOnSignalingThread(rtc::Location("UplinkChannelMessage", __FILE__), [=] {
    signal_client_->UplinkChannelMessage(invoke_id, content_type, content);
  });
}
