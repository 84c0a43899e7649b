/*
 * Filters received header extensions by type and forwards the matching ones to the listener in a
 * task on the signaling thread. Without a listener, thread or alive flag, nothing is posted.
 */
#include "ua/provider/modules/rtp_extension_observer_sink.h"

#include <vector>

#include "ua/provider/modules/provider_event_listener.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/thread.h"

RtpExtensionObserverSink::RtpExtensionObserverSink(ProviderEventListener* listener,
                                                   rtc::Thread* signaling_thread,
                                                   std::shared_ptr<rtc::PendingTaskSafetyFlag> alive)
    : listener_(listener), signaling_thread_(signaling_thread), alive_(std::move(alive)) {
  RTC_LOG(LS_INFO) << "RtpExtensionObserverSink::ctor";
}

RtpExtensionObserverSink::~RtpExtensionObserverSink() {
  RTC_LOG(LS_INFO) << "RtpExtensionObserverSink::~dtor";
}

void RtpExtensionObserverSink::OnRtpExtensionHeader(const uint8_t* data, int type, size_t size,
                                                    uint32_t ssrc) {
  if (type != kMediaExtensionType || !listener_ || !signaling_thread_ || !alive_) return;
  std::vector<uint8_t> copy(data, data + size);
  // The task captures the listener pointer rather than this, so the sink may be released before it
  // runs. The flag guards the listener, and must be marked not alive before the listener goes.
  ProviderEventListener* listener = listener_;
  signaling_thread_->PostTask(
      RTC_FROM_HERE_WITH_FUNCTION("OnRtpExtensionHeader"),
      rtc::SafeTask(alive_, [listener, copy, ssrc] {
        listener->OnMediaExtensionMsgReceived(copy.data(), copy.size(), ssrc);
      }));
}
