#ifndef WEBRTC_MODULES_CONGESTION_CONTROLLER_GCC_SEND_SIDE_CONGESTION_CONTROLLER_GCC_H_
#define WEBRTC_MODULES_CONGESTION_CONTROLLER_GCC_SEND_SIDE_CONGESTION_CONTROLLER_GCC_H_

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "webrtc/modules/bitrate_controller/bitrate_controller_impl.h"
#include "webrtc/modules/congestion_controller/acknowledged_bitrate_estimator.h"
#include "webrtc/modules/congestion_controller/delay_based_bwe.h"
#include "webrtc/modules/congestion_controller/include/send_side_congestion_controller.h"
#include "webrtc/modules/congestion_controller/probe_controller.h"
#include "webrtc/modules/congestion_controller/transport_feedback_adapter.h"
#include "webrtc/modules/pacing/paced_sender_impl.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/system_wrappers/include/process_thread.h"
#include "webrtc/system_wrappers/include/process_thread_waker.h"
#include "webrtc/system_wrappers/include/rate_limiter.h"

namespace webrtc {

class Clock;
class LossBasedEstimatorImpl;

// The delay- and loss-based send-side controller of one call. Packets are
// recorded as the pacer hands them on and stamped as they leave; each
// transport feedback drives the acknowledged-bitrate and delay-based
// estimators into the bitrate controller, whose estimate reaches the pacer,
// the probe controller and the observer at the next Process (about every
// 25 ms). Until the first transport feedback or RTCP estimate input comes
// (a call that only receives, a subscription's), those passes change
// nothing: Process comes then only for the probe controller's deadlines and
// the 5 s summary, and that first input wakes the thread back onto the
// 25 ms passes. (Sent packets do not wake it: the pacer thread adds them
// with its own lock held, and the feedback on them follows within a round
// trip.) The reported rate is capped at twice the padding limit once the
// allocation sets one, and is 0 while the network is down or the pacer's
// queue would take more than 2 s to drain.
//
// Locks, never nested but as listed: the observer lock (observer and the
// report made under it), the network-state lock (state and the last
// reported values), the estimator lock (delay-based and acknowledged-bitrate
// estimators, the minimum), the padding lock, the summary lock. The
// estimator lock is never held while the observer lock is taken.
class GccSendSideController : public SendSideCongestionController {
 public:
  // Where the short-window (1 s) transport loss goes at every feedback (the
  // audio dynamic control), as a fraction 0..1.
  class CongestionLossSink {
   public:
    virtual void OnCongestionControllerLoss(float loss) = 0;

   protected:
    virtual ~CongestionLossSink() = default;
  };
  // The process-wide switches read here. `enable_new_gcc` is taken at
  // construction; the pointers are borrowed from their owner and read
  // relaxed at every use (null: padding on).
  struct Switches {
    bool enable_new_gcc = false;
    const std::atomic<bool>* enable_gcc_padding = nullptr;
    PacedSenderImpl::Switches pacer;
    SendSideBandwidthEstimation::Switches bitrate;
    DelayBasedBwe::Switches delay;
  };
  // What the controller borrows; each may be null but the clock and the router.
  struct Dependencies {
    const Clock* clock = nullptr;
    PacedSenderImpl::PacketSender* packet_router = nullptr;
    LossBasedEstimatorImpl* loss_estimator = nullptr;
    BitrateControllerImpl::ReportedLossSink* reported_loss_sink = nullptr;
    CongestionLossSink* congestion_loss_sink = nullptr;
    // Makes a loss tracker of the feedback adapter, over `window_ms` and
    // reporting from `min_acked_packets` and `min_acked_pairs`; unset: no
    // tracker, the loss rates stay 0.
    std::function<std::unique_ptr<TwccPacketLossTracker>(
        int64_t window_ms, int64_t min_acked_packets, int64_t min_acked_pairs)>
        make_loss_tracker;
  };

  static constexpr int64_t kRetransmissionWindowMs = 500;
  static constexpr uint32_t kMinPacerBitrateBps = 20000;
  static constexpr int64_t kMaxPacerQueueMs = 2000;
  static constexpr int kMaxPaddingCapBps = 1000000;
  static constexpr int kStoppedPaddingCapBps = 300000;
  static constexpr uint32_t kHighEstimateBps = 1000000;
  static constexpr int64_t kPaddingStopAfterMs = 30000;
  static constexpr int64_t kSummaryIntervalMs = 5000;

  GccSendSideController(const Dependencies& dependencies, const Switches& switches);
  ~GccSendSideController() override;
  GccSendSideController(const GccSendSideController&) = delete;
  GccSendSideController& operator=(const GccSendSideController&) = delete;

  // SendSideCongestionController.
  void OnRttUpdate(int64_t avg_rtt_ms, int64_t max_rtt_ms) override;
  void RegisterPacketFeedbackObserver(PacketFeedbackObserver* observer) override;
  void DeRegisterPacketFeedbackObserver(PacketFeedbackObserver* observer) override;
  void RegisterNetworkObserver(Observer* observer) override;
  void DeRegisterNetworkObserver(Observer* observer) override;
  void SetBweBitrates(int min_bitrate_bps, int start_bitrate_bps, int max_bitrate_bps) override;
  void OnNetworkRouteChanged(const rtc::NetworkRoute& network_route, int bitrate_bps, int min_bitrate_bps,
                             int max_bitrate_bps) override;
  void SignalNetworkState(NetworkState state) override;
  void SetTransportOverhead(size_t transport_overhead_bytes_per_packet) override;
  BitrateControllerImpl* GetBitrateController() const override;
  RtcpBandwidthObserver* GetBandwidthObserver() const override;
  bool AvailableBandwidth(uint32_t* bandwidth_bps) const override;
  int64_t PacerQueueDelayMs() const override;
  int64_t GetFirstPacketTimeMs() const override;
  PacedSenderImpl* GetPacer() override;
  TransportFeedbackObserver* GetTransportFeedbackObserver() override;
  RateLimiter* RetransmissionLimiter() override;
  void SetPeriodicAlrProbing(bool enable) override;
  void SetAllocationLimits(int min_send_bitrate_bps, int max_padding_bitrate_bps) override;
  void OnSentPacket(const rtc::SentPacket& sent_packet) override;
  void GetLossPercentAndFeedbackRtt(uint8_t* loss_percent, int64_t* feedback_rtt_ms) const override;
  uint32_t GetRembBitrate() override;
  std::vector<SentPacketFeedback> TakeFeedbackRecords() const override;

  // Module, on the module process thread.
  int64_t TimeUntilNextProcess() override;
  void Process() override;
  // Kept, to be woken when the 25 ms passes start or a deadline moves.
  void ProcessThreadAttached(ProcessThread* process_thread) override;

  // TransportFeedbackObserver, on the media threads.
  void AddPacket(uint32_t ssrc, uint16_t transport_sequence_number, size_t bytes,
                 const PacedPacketInfo& pacing_info) override;
  void OnTransportFeedback(const rtcp::TransportFeedback& feedback) override;
  // The last network report.
  NetworkParameters GetNetworkParameters() override;

 private:
  // What one summary period saw, logged every 5 s.
  struct SendSideSummary {
    int64_t last_log_time_ms = 0;
    uint32_t acked_bitrate_bps = 0;
    uint32_t delay_target_bps = 0;
    uint32_t final_bitrate_bps = 0;
    float congestion_loss_ratio = 0;
    float background_loss_ratio = 0;
    int64_t rtt_ms = 0;
    int feedback_count = 0;
    int overuse_count = 0;
    float send_ratio = 0;
    bool congested = false;
  };

  // The RTCP bandwidth inputs of the bitrate controller, which start the
  // 25 ms passes first.
  class BandwidthInputs : public RtcpBandwidthObserver {
   public:
    explicit BandwidthInputs(GccSendSideController* owner) : owner_(owner) {}
    void OnReceivedEstimatedBitrate(uint32_t bitrate_bps) override;
    void OnReceivedRtcpReceiverReport(const ReportBlockList& report_blocks, int64_t rtt_ms,
                                      int64_t now_ms) override;

   private:
    GccSendSideController* const owner_;
  };

  // From the first feedback or estimate input on, Process every 25 ms.
  void StartPasses();
  // Before that, a change of the probe controller's deadlines: the thread
  // looks at them again.
  void WakeIfWithoutPasses();
  void ReportNetworkIfChanged();
  bool NetworkReportChanged(uint32_t bitrate_bps, uint8_t congestion_fraction, uint8_t background_fraction,
                            int64_t rtt_ms);
  void ResetOnSenderSsrc(uint32_t ssrc);
  void ReplaceEstimators(int start_bitrate_bps, int min_bitrate_bps) RTC_EXCLUSIVE_LOCKS_REQUIRED(estimator_lock_);
  void UpdatePaddingAtFeedback(int32_t delay_state);
  void UpdatePaddingForLoss(float average_loss);
  void LogSummary();
  int PaddingLimit(int bitrate_bps) const;
  bool IsNetworkDown() const;

  const Clock* const clock_;
  const Switches switches_;
  CongestionLossSink* const congestion_loss_sink_;

  rtc::CriticalSection observer_lock_;
  Observer* observer_ RTC_GUARDED_BY(observer_lock_) = nullptr;

  const std::unique_ptr<PacedSenderImpl> pacer_;
  const std::unique_ptr<BitrateControllerImpl> bitrate_controller_;
  const std::unique_ptr<BitrateControllerImpl::RtcpBandwidthForwarder> bitrate_inputs_;
  const std::unique_ptr<BandwidthInputs> bandwidth_inputs_;
  const std::unique_ptr<ProbeController> probe_controller_;
  const std::unique_ptr<RateLimiter> retransmission_rate_limiter_;
  const std::unique_ptr<TransportFeedbackAdapter> transport_feedback_adapter_;
  LossBasedEstimatorImpl* const loss_estimator_;

  mutable rtc::CriticalSection network_state_lock_;
  NetworkState network_state_ RTC_GUARDED_BY(network_state_lock_) = NetworkState::kUp;
  uint32_t last_reported_bitrate_bps_ RTC_GUARDED_BY(network_state_lock_) = 0;
  uint8_t last_reported_congestion_fraction_ RTC_GUARDED_BY(network_state_lock_) = 0;
  uint8_t last_reported_background_fraction_ RTC_GUARDED_BY(network_state_lock_) = 0;
  int64_t last_reported_rtt_ms_ RTC_GUARDED_BY(network_state_lock_) = 0;
  NetworkParameters last_network_report_ RTC_GUARDED_BY(network_state_lock_);

  mutable rtc::CriticalSection estimator_lock_;
  std::unique_ptr<AcknowledgedBitrateEstimator> acknowledged_bitrate_estimator_ RTC_GUARDED_BY(estimator_lock_);
  std::unique_ptr<DelayBasedBwe> delay_based_bwe_ RTC_GUARDED_BY(estimator_lock_);
  int min_bitrate_bps_ RTC_GUARDED_BY(estimator_lock_);
  uint32_t last_feedback_sender_ssrc_ RTC_GUARDED_BY(estimator_lock_) = 0;

  rtc::CriticalSection padding_lock_;
  int max_padding_bps_ RTC_GUARDED_BY(padding_lock_) = 0;
  int current_padding_limit_bps_ RTC_GUARDED_BY(padding_lock_) = 0;
  int min_send_bitrate_bps_ RTC_GUARDED_BY(padding_lock_) = 0;
  int64_t last_low_or_queued_time_ms_ RTC_GUARDED_BY(padding_lock_) = 0;
  bool padding_on_ RTC_GUARDED_BY(padding_lock_) = false;

  std::atomic<uint32_t> last_raw_estimate_bps_{0};
  std::atomic<uint32_t> max_bwe_bps_{0};
  std::atomic<uint8_t> loss_percent_{255};
  std::atomic<int64_t> feedback_rtt_ms_{-1};

  rtc::CriticalSection summary_lock_;
  SendSideSummary summary_ RTC_GUARDED_BY(summary_lock_);

  // Set once by the first feedback or estimate input (StartPasses).
  std::atomic<bool> passes_{false};
  ProcessThreadWaker waker_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_CONGESTION_CONTROLLER_GCC_SEND_SIDE_CONGESTION_CONTROLLER_GCC_H_
