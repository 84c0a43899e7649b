#ifndef UA_PROVIDER_MODULES_RTP_EXTENSION_OBSERVER_SINK_H_
#define UA_PROVIDER_MODULES_RTP_EXTENSION_OBSERVER_SINK_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/modules/rtp_rtcp/source/rtp_packet_observer_slot.h"
#include <memory>

#include "webrtc/rtc_base/refcount.h"
#include "webrtc/rtc_base/task_safety_flag.h"

class ProviderEventListener;
namespace rtc {
class Thread;
}  // namespace rtc

// Hands the media-extension data of received packets to the provider's
// listener: called on the RTP receive path, it copies the bytes and posts
// the report to the SignalingThread, so the caller may reuse its buffer at
// once and never waits.
class RtpExtensionObserverSink : public webrtc::RtpPacketObserver, public rtc::RefCountInterface {
 public:
  static constexpr int kMediaExtensionType = 13;

  // Reports go to `listener` on `signaling_thread` while `alive` is.
  RtpExtensionObserverSink(ProviderEventListener* listener, rtc::Thread* signaling_thread,
                           std::shared_ptr<rtc::PendingTaskSafetyFlag> alive);
  RtpExtensionObserverSink(const RtpExtensionObserverSink&) = delete;
  RtpExtensionObserverSink& operator=(const RtpExtensionObserverSink&) = delete;

  // Other types than 13 are ignored.
  void OnRtpExtensionHeader(const uint8_t* data, int type, size_t size, uint32_t ssrc);
  void OnRtpPacket(const uint8_t* data, int type, size_t size, uint32_t ssrc) override {
    OnRtpExtensionHeader(data, type, size, ssrc);
  }

 protected:
  ~RtpExtensionObserverSink() override;

 private:
  ProviderEventListener* const listener_;
  rtc::Thread* const signaling_thread_;
  const std::shared_ptr<rtc::PendingTaskSafetyFlag> alive_;
};

#endif  // UA_PROVIDER_MODULES_RTP_EXTENSION_OBSERVER_SINK_H_
