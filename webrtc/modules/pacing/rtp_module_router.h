#ifndef WEBRTC_MODULES_PACING_RTP_MODULE_ROUTER_H_
#define WEBRTC_MODULES_PACING_RTP_MODULE_ROUTER_H_

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <list>
#include <vector>

#include "webrtc/modules/pacing/paced_sender_impl.h"
#include "webrtc/modules/rtp_rtcp/include/routed_rtp_module.h"
#include "webrtc/modules/remote_bitrate_estimator/remote_bitrate_observer.h"
#include "webrtc/modules/remote_bitrate_estimator/transport_feedback_sender_interface.h"
#include "webrtc/modules/rtp_rtcp/include/transport_feedback_observer.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/thread_annotations.h"

namespace webrtc {

// Connects the pacer and the congestion controllers to a call's RTP/RTCP
// modules: lets the module owning a paced packet's SSRC send it, spreads
// padding over the modules, allocates the transport-wide sequence numbers,
// and sends REMB and transport feedback through one module. At most one
// module has REMB on: the front send module, else the first receive one.
// Any thread; a module sends with the modules lock held, never the REMB lock.
class RtpModuleRouter : public PacedSenderImpl::PacketSender,
                        public TransportSequenceNumberAllocator,
                        public RemoteBitrateObserver,
                        public TransportFeedbackSenderInterface {
 public:
  static constexpr int64_t kRembSendIntervalMs = 200;
  // A drop below this share of the last REMB is sent at once.
  static constexpr int kSendThresholdPercent = 97;

  RtpModuleRouter();
  ~RtpModuleRouter() override;
  RtpModuleRouter(const RtpModuleRouter&) = delete;
  RtpModuleRouter& operator=(const RtpModuleRouter&) = delete;

  // A module with RTX redundant payloads goes to the front; others to the back.
  void AddSendRtpModule(RoutedRtpModule* module);
  void RemoveSendRtpModule(RoutedRtpModule* module);
  void AddReceiveRtpModule(RoutedRtpModule* module);
  void RemoveReceiveRtpModule(RoutedRtpModule* module);

  // PacedSenderImpl::PacketSender. A packet no sending module owns counts as sent.
  bool TimeToSendPacket(uint32_t ssrc, uint16_t sequence_number, int64_t capture_time_ms, bool retransmission,
                        const PacedPacketInfo& pacing_info) override;
  size_t TimeToSendPadding(size_t bytes, const PacedPacketInfo& pacing_info) override;

  // TransportSequenceNumberAllocator: 1 first, 0 after 65535.
  uint16_t AllocateSequenceNumber() override;

  // RemoteBitrateObserver: a REMB at most every 200 ms, at once for a drop
  // below 97 % of the last one sent.
  void OnReceiveBitrateChanged(const std::vector<uint32_t>& ssrcs, uint32_t bitrate_bps) override;
  // True when a module took it.
  bool SendRemb(uint32_t bitrate_bps, const std::vector<uint32_t>& ssrcs);

  // TransportFeedbackSenderInterface: send modules first, then receive ones.
  bool SendTransportFeedback(rtcp::TransportFeedback* packet) override;

 private:
  // Turns REMB on for the front send module, else the first receive module.
  void EnableRembForPreferredModule() RTC_EXCLUSIVE_LOCKS_REQUIRED(modules_lock_);

  rtc::CriticalSection modules_lock_;
  std::list<RoutedRtpModule*> send_modules_ RTC_GUARDED_BY(modules_lock_);
  std::vector<RoutedRtpModule*> receive_modules_ RTC_GUARDED_BY(modules_lock_);

  rtc::CriticalSection remb_lock_;
  int64_t last_remb_time_ms_ RTC_GUARDED_BY(remb_lock_);
  uint32_t last_send_bitrate_bps_ RTC_GUARDED_BY(remb_lock_) = 0;
  uint32_t bitrate_bps_ RTC_GUARDED_BY(remb_lock_) = 0;

  std::atomic<uint16_t> transport_seq_{0};
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_PACING_RTP_MODULE_ROUTER_H_
