#ifndef WEBRTC_MODULES_CONGESTION_CONTROLLER_BBR_SEND_SIDE_SEND_SIDE_CONGESTION_CONTROLLER_BBR_H_
#define WEBRTC_MODULES_CONGESTION_CONTROLLER_BBR_SEND_SIDE_SEND_SIDE_CONGESTION_CONTROLLER_BBR_H_

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "webrtc/modules/congestion_controller/bbr/congestion_model_factory.h"
#include "webrtc/modules/congestion_controller/bbr/network_control_messages.h"
#include "webrtc/modules/congestion_controller/include/send_side_congestion_controller.h"
#include "webrtc/modules/congestion_controller/rtp/control_handler_rtp.h"
#include "webrtc/modules/congestion_controller/rtp/network_feedback_adapter.h"
#include "webrtc/modules/pacing/paced_sender_impl.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/system_wrappers/include/rate_limiter.h"

namespace webrtc {

class Clock;
class RtcEventLog;

// The BBR send side: turns the call's configuration, sent packets, transport
// feedback and receiver reports into network-control messages for a BBR
// network controller, and lets a control handler apply its answers to a
// pacer of its own and report the target rate to the observer. It keeps no
// bitrate controller and no delay- or loss-based estimator.
//
// The controllers are created when the first network observer registers;
// until the first feedback that yields a message (`feedback_available_`) the
// model only takes constraints (answers dropped) and sent packets.
//
// Threads: configuration (call worker), feedback and reports (network
// thread), sent and added packets (pacer). The observer lock guards the
// registration; every use of the model, adapter and handler is under the
// controller lock, taken after the observer lock. The handler reports to the
// observer with the controller lock held (it is recursive, so the observer
// may call back in) so that reports reach it in the model's order.
class BbrSendSideController : public SendSideCongestionController, public RtcpBandwidthObserver {
 public:
  static constexpr int64_t kProcessIntervalMs = 50;
  static constexpr int64_t kRembLifetimeMs = 60000;
  static constexpr int64_t kRetransmissionWindowMs = 500;
  static constexpr uint32_t kInitialPacerBitrateBps = 300000;
  // Report blocks are remembered for this many source SSRCs at most: a peer
  // cannot grow the map without end.
  static constexpr size_t kMaxReportBlockSsrcs = 256;

  // All borrowed and outliving the controller; `event_log` may be null.
  BbrSendSideController(const Clock* clock, RtcEventLog* event_log, PacedSenderImpl::PacketSender* packet_router,
                        const PacedSenderImpl::Switches& pacer_switches,
                        std::unique_ptr<CongestionModelFactory> factory = std::make_unique<CongestionModelFactory>());
  BbrSendSideController(const BbrSendSideController&) = delete;
  BbrSendSideController& operator=(const BbrSendSideController&) = delete;
  ~BbrSendSideController() override;

  // SendSideCongestionController.
  void OnRttUpdate(int64_t avg_rtt_ms, int64_t max_rtt_ms) override;
  void RegisterPacketFeedbackObserver(PacketFeedbackObserver* observer) override;
  void DeRegisterPacketFeedbackObserver(PacketFeedbackObserver* observer) override;
  // The first observer creates the controllers; a second one is ignored.
  void RegisterNetworkObserver(Observer* observer) override;
  void DeRegisterNetworkObserver(Observer* observer) override;
  // Ignored when start or max is -1; max < 1 is no maximum.
  void SetBweBitrates(int min_bitrate_bps, int start_bitrate_bps, int max_bitrate_bps) override;
  void OnNetworkRouteChanged(const rtc::NetworkRoute& network_route, int bitrate_bps, int min_bitrate_bps,
                             int max_bitrate_bps) override;
  // Only logs.
  void SignalNetworkState(NetworkState state) override;
  void SetTransportOverhead(size_t transport_overhead_bytes_per_packet) override;
  // None: the model is the only estimator.
  BitrateControllerImpl* GetBitrateController() const override;
  RtcpBandwidthObserver* GetBandwidthObserver() const override;
  // False until the model's first target rate; then that target.
  bool AvailableBandwidth(uint32_t* bandwidth_bps) const override;
  int64_t PacerQueueDelayMs() const override;
  int64_t GetFirstPacketTimeMs() const override;
  PacedSenderImpl* GetPacer() override;
  TransportFeedbackObserver* GetTransportFeedbackObserver() override;
  RateLimiter* RetransmissionLimiter() override;
  void SetPeriodicAlrProbing(bool enable) override;
  void SetAllocationLimits(int min_send_bitrate_bps, int max_padding_bitrate_bps) override;
  void OnSentPacket(const rtc::SentPacket& sent_packet) override;
  // Nothing measures them here: 255 and -1, the values read as unknown.
  void GetLossPercentAndFeedbackRtt(uint8_t* loss_percent, int64_t* feedback_rtt_ms) const override;
  // The last REMB, 0 once it is older than 60 s.
  uint32_t GetRembBitrate() override;
  std::vector<SentPacketFeedback> TakeFeedbackRecords() const override;

  // Module: nothing to process, asked again every 50 ms.
  int64_t TimeUntilNextProcess() override;
  void Process() override;

  // TransportFeedbackObserver.
  void OnTransportFeedback(const rtcp::TransportFeedback& feedback) override;
  void AddPacket(uint32_t ssrc, uint16_t transport_sequence_number, size_t bytes,
                 const PacedPacketInfo& pacing_info) override;
  // All zero: this controller keeps no network report.
  NetworkParameters GetNetworkParameters() override;

  // RtcpBandwidthObserver: the REMB is kept for GetRembBitrate only; the
  // report blocks become loss reports and the RTT an RTT message.
  void OnReceivedEstimatedBitrate(uint32_t bitrate_bps) override;
  void OnReceivedRtcpReceiverReport(const ReportBlockList& report_blocks, int64_t rtt_ms, int64_t now_ms) override;

  // The configuration a model created now would get.
  CongestionModelSettings initial_configuration() const;

 private:
  // Hands the handler's reports to whichever observer is registered now.
  class ObserverForwarder : public Observer {
   public:
    explicit ObserverForwarder(BbrSendSideController* owner) : owner_(owner) {}
    void OnNetworkChanged(uint32_t bitrate_bps, uint8_t congestion_fraction_loss, uint8_t background_fraction_loss,
                          bool congested, int64_t rtt_ms, int64_t probing_interval_ms) override;

   private:
    BbrSendSideController* const owner_;
  };

  void EnsureControllers() RTC_EXCLUSIVE_LOCKS_REQUIRED(observer_lock_);
  void TickController() RTC_EXCLUSIVE_LOCKS_REQUIRED(controller_lock_);
  // Posts `decision` when feedback is available (a model without feedback has nothing to say yet).
  void PostIfFeedbackAvailable(const ControlDecision& decision) RTC_EXCLUSIVE_LOCKS_REQUIRED(controller_lock_);
  void UpdateStreamsConfig() RTC_EXCLUSIVE_LOCKS_REQUIRED(controller_lock_);
  void RefreshOutstandingData() RTC_EXCLUSIVE_LOCKS_REQUIRED(controller_lock_);
  Timestamp Now() const;

  const Clock* const clock_;
  RtcEventLog* const event_log_;
  const std::unique_ptr<PacedSenderImpl> pacer_;
  RateLimiter retransmission_rate_limiter_;
  const std::unique_ptr<CongestionModelFactory> factory_;
  ObserverForwarder observer_forwarder_{this};

  rtc::CriticalSection observer_lock_;
  Observer* observer_ RTC_GUARDED_BY(observer_lock_) = nullptr;

  rtc::CriticalSection controller_lock_ RTC_ACQUIRED_AFTER(observer_lock_);
  Observer* reporting_observer_ RTC_GUARDED_BY(controller_lock_) = nullptr;
  NetworkFeedbackAdapter feedback_adapter_ RTC_GUARDED_BY(controller_lock_);
  CongestionModelSettings initial_config_ RTC_GUARDED_BY(controller_lock_);
  StreamSetupMessage streams_config_ RTC_GUARDED_BY(controller_lock_);
  std::unique_ptr<ControlHandler> control_handler_ RTC_GUARDED_BY(controller_lock_);
  std::unique_ptr<CongestionModel> controller_ RTC_GUARDED_BY(controller_lock_);
  std::map<uint32_t, RTCPReportBlock> last_report_blocks_ RTC_GUARDED_BY(controller_lock_);
  Timestamp last_report_block_time_ RTC_GUARDED_BY(controller_lock_);
  bool feedback_available_ RTC_GUARDED_BY(controller_lock_) = false;
  uint32_t remb_bitrate_bps_ RTC_GUARDED_BY(controller_lock_) = 0;
  int64_t remb_time_ms_ RTC_GUARDED_BY(controller_lock_) = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_CONGESTION_CONTROLLER_BBR_SEND_SIDE_SEND_SIDE_CONGESTION_CONTROLLER_BBR_H_
