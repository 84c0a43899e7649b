#ifndef WEBRTC_MODULES_BITRATE_CONTROLLER_BITRATE_CONTROLLER_IMPL_H_
#define WEBRTC_MODULES_BITRATE_CONTROLLER_BITRATE_CONTROLLER_IMPL_H_

#include <stdint.h>

#include <map>
#include <memory>

#include "webrtc/modules/bitrate_controller/send_side_bandwidth_estimation.h"
#include "webrtc/modules/rtp_rtcp/include/rtcp_feedback_observers.h"
#include "webrtc/modules/rtp_rtcp/include/rtcp_report_block.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/log_summary.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/system_wrappers/include/module.h"

namespace webrtc {

class Clock;
class LossBasedEstimatorImpl;
namespace rtcp {
class TransportFeedback;
}

// Holds the sender's loss-based estimate for the GCC send-side controller:
// RTCP receiver reports, REMB, the delay-based estimate, loss fed in from
// transport feedback and a 25 ms process tick update it; every change of
// (bitrate, fraction loss, RTT, reserved bitrate) goes to the observer,
// called without the lock. Feedback a receiver cannot mean (a REMB of 0 or
// past 32 bits, a report of every packet lost, an extended sequence number
// that goes back) is logged in one line at most every 10 s; the estimate
// stays within its configured limits whatever comes. Thread-safe.
class BitrateControllerImpl final : public Module {
 public:
  class Observer {
   public:
    virtual void OnNetworkChanged(uint32_t bitrate_bps, uint8_t fraction_loss, int64_t rtt_ms) = 0;

   protected:
    virtual ~Observer() = default;
  };
  // Where the loss of the receiver reports goes besides the estimate (the
  // audio dynamic control), as a fraction 0..1.
  class ReportedLossSink {
   public:
    virtual void OnBitrateControllerLoss(float loss) = 0;

   protected:
    virtual ~ReportedLossSink() = default;
  };

  static constexpr int64_t kProcessIntervalMs = 25;
  static constexpr int64_t kReceiverEstimateMaxAgeMs = 60000;
  static constexpr size_t kMaxFeedbackPackets = 600;

  // All borrowed; each may be null but the clock. `loss_estimator` gives
  // the measured loss rate and takes the forwarded feedback.
  BitrateControllerImpl(const Clock* clock, Observer* observer, LossBasedEstimatorImpl* loss_estimator,
                        ReportedLossSink* loss_sink, const SendSideBandwidthEstimation::Switches& switches);
  ~BitrateControllerImpl();
  BitrateControllerImpl(const BitrateControllerImpl&) = delete;
  BitrateControllerImpl& operator=(const BitrateControllerImpl&) = delete;

  int64_t TimeUntilNextProcess() override;
  void Process() override;

  // Forwards REMB and receiver reports to its controller, which it must not outlive.
  class RtcpBandwidthForwarder : public RtcpBandwidthObserver {
   public:
    explicit RtcpBandwidthForwarder(BitrateControllerImpl* owner) : owner_(owner) {}
    ~RtcpBandwidthForwarder() override = default;
    void OnReceivedEstimatedBitrate(uint32_t bitrate_bps) override { owner_->OnRembEstimate(bitrate_bps); }
    void OnReceivedRtcpReceiverReport(const ReportBlockList& report_blocks, int64_t rtt_ms,
                                      int64_t now_ms) override {
      owner_->OnReceiverReportBlocks(report_blocks, rtt_ms, now_ms);
    }

   private:
    BitrateControllerImpl* const owner_;
  };
  std::unique_ptr<RtcpBandwidthForwarder> CreateRtcpBandwidthObserver();

  void SetStartBitrate(int start_bitrate_bps);
  void SetMinMaxBitrate(int min_bitrate_bps, int max_bitrate_bps);
  void SetBitrates(int start_bitrate_bps, int min_bitrate_bps, int max_bitrate_bps);
  // A fresh estimation at these bitrates.
  void ResetBitrates(int bitrate_bps, int min_bitrate_bps, int max_bitrate_bps);
  void OnDelayEstimate(bool updated, bool probe, uint32_t target_bitrate_bps);
  void SetLossFraction(uint8_t fraction_loss);
  void SetLossRate(float loss_rate);
  void SetReservedBitrate(uint32_t reserved_bitrate_bps);
  void OnRembEstimate(uint32_t bitrate_bps);
  void OnReceiverReportBlocks(const ReportBlockList& report_blocks, int64_t rtt_ms, int64_t now_ms);

  // False without an estimate.
  bool AvailableBandwidth(uint32_t* bandwidth_bps) const;
  // The last REMB, 0 once it is more than 60 s old.
  uint32_t LastReceiverEstimateBps();
  // True when (bitrate, fraction loss, RTT, reserved bitrate) changed since
  // the last call; the fraction given is the receivers' reported one.
  bool GetNetworkParameters(uint32_t* bitrate_bps, uint8_t* fraction_loss, int64_t* rtt_ms);

  // Hands the received transport sequence numbers (at most 600) to the
  // loss-based estimator.
  void OnTransportFeedback(const rtcp::TransportFeedback& feedback);

 private:
  void MaybeTriggerOnNetworkChanged();
  // The one rate-limited line about implausible feedback.
  void LogImplausibleFeedback(const char* what);
  std::unique_ptr<SendSideBandwidthEstimation> CreateEstimation() const;

  const Clock* const clock_;
  Observer* const observer_;
  LossBasedEstimatorImpl* const loss_estimator_;
  ReportedLossSink* const loss_sink_;
  const SendSideBandwidthEstimation::Switches switches_;
  rtc::CriticalSection lock_;
  int64_t last_process_ms_ RTC_GUARDED_BY(lock_);
  std::map<uint32_t, uint32_t> last_extended_sequence_numbers_ RTC_GUARDED_BY(lock_);
  std::unique_ptr<SendSideBandwidthEstimation> estimation_ RTC_GUARDED_BY(lock_);
  uint32_t reserved_bitrate_bps_ RTC_GUARDED_BY(lock_) = 0;
  uint32_t last_bitrate_bps_ RTC_GUARDED_BY(lock_) = 0;
  uint8_t last_fraction_loss_ RTC_GUARDED_BY(lock_) = 0;
  int64_t last_rtt_ms_ RTC_GUARDED_BY(lock_) = 0;
  uint32_t last_reserved_bitrate_bps_ RTC_GUARDED_BY(lock_) = 0;
  uint32_t last_remb_bps_ RTC_GUARDED_BY(lock_) = 0;
  int64_t last_remb_time_ms_ RTC_GUARDED_BY(lock_) = 0;
  rtc::LogSummary implausible_feedback_lines_{10000};
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_BITRATE_CONTROLLER_BITRATE_CONTROLLER_IMPL_H_
