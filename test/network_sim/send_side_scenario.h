#ifndef TEST_NETWORK_SIM_SEND_SIDE_SCENARIO_H_
#define TEST_NETWORK_SIM_SEND_SIDE_SCENARIO_H_

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "test/network_sim/cbr_source.h"
#include "test/network_sim/simulated_link.h"
#include "test/network_sim/simulation_loop.h"
#include "webrtc/modules/bitrate_controller_lib/loss_based_estimator_impl.h"
#include "webrtc/modules/congestion_controller/include/send_side_congestion_controller.h"
#include "webrtc/modules/pacing/paced_sender_impl.h"
#include "webrtc/modules/pacing/rtp_module_router.h"
#include "webrtc/modules/remote_bitrate_estimator/remote_estimator_proxy.h"
#include "webrtc/modules/rtp_rtcp/include/routed_rtp_module.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/transport_feedback.h"
#include "webrtc/rtc_base/fake_clock.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace kiv_test {

// One video call's send side over a simulated bottleneck, on one thread and
// the fake clock: an encoder producing frames at the controller's reported
// target, the controller's own pacer, the real packet router and a scripted
// RTP module that numbers each packet, reports it to the loss estimator and
// the controller (AddPacket, OnSentPacket) and puts it on the link. The
// receiver answers with transport feedback (the receive-side proxy) and a
// receiver report every second over a return path of the same delay. The
// same configuration gives the same trace.
class SendSideScenario : public webrtc::RoutedRtpModule, public webrtc::TransportFeedbackSenderInterface {
 public:
  struct Config {
    int64_t duration_ms = 30000;
    // (from ms, capacity bps), the first at 0.
    std::vector<std::pair<int64_t, int64_t>> capacity_steps = {{0, 1000000}};
    int64_t one_way_delay_ms = 50;
    int64_t queue_limit_ms = 300;
    double loss = 0;
    uint64_t seed = 1;
    int64_t cross_traffic_bps = 0;
    // What the call sets for one 2.5 Mbps stream.
    int min_bitrate_bps = 30000;
    int start_bitrate_bps = 300000;
    int max_bitrate_bps = 2500000;
    int max_padding_bitrate_bps = 2500000;
    bool set_allocation_limits = true;
  };
  // One row per 100 ms.
  struct TraceRow {
    int64_t time_ms;
    int64_t capacity_bps;
    uint32_t target_bps;
    int64_t media_bps;      // This call's bytes through the bottleneck (media and padding).
    int64_t link_bps;       // Every flow's bytes through the bottleneck.
    int64_t queue_delay_ms; // The largest wait in the bottleneck queue among this call's packets.
    int64_t pacer_queue_ms;
    uint64_t queue_drops;   // This interval's drops at the full queue, every flow.
  };
  using ControllerFactory = std::function<std::unique_ptr<webrtc::SendSideCongestionController>(
      const webrtc::Clock* clock, webrtc::PacedSenderImpl::PacketSender* packet_router,
      webrtc::LossBasedEstimatorImpl* loss_estimator)>;

  static constexpr size_t kMaxPacketBytes = 1200;
  static constexpr int64_t kFrameIntervalMs = 33;
  static constexpr int64_t kTraceIntervalMs = 100;
  static constexpr int64_t kReportIntervalMs = 1000;

  SendSideScenario(const Config& config, const ControllerFactory& make_controller);
  ~SendSideScenario() override;
  SendSideScenario(const SendSideScenario&) = delete;
  SendSideScenario& operator=(const SendSideScenario&) = delete;

  void Run();
  const std::vector<TraceRow>& trace() const { return trace_; }
  std::string TraceCsv() const;
  webrtc::SendSideCongestionController* controller() { return controller_.get(); }
  const SimulatedLink::Counters& forward_counters() const { return forward_link_.counters(); }

  // Over [from_ms, to_ms): this call's bits over the capacity.
  double MeanUtilisation(int64_t from_ms, int64_t to_ms) const;
  // Over [from_ms, to_ms): every flow's bits over the capacity.
  double MeanLinkBusy(int64_t from_ms, int64_t to_ms) const;
  // The 95th percentile of this call's bottleneck queue waits (ms) among
  // the packets that left the queue in [from_ms, to_ms).
  int64_t QueueDelayP95Ms(int64_t from_ms, int64_t to_ms) const;
  // Mean reported target over [from_ms, to_ms).
  double MeanTargetBps(int64_t from_ms, int64_t to_ms) const;

  // RoutedRtpModule, called by the router from the pacer.
  bool SendingMedia() const override { return true; }
  uint32_t SSRC() const override { return kMediaSsrc; }
  std::optional<uint32_t> FlexfecSsrc() const override { return std::nullopt; }
  bool TimeToSendPacket(uint32_t ssrc, uint16_t sequence_number, int64_t capture_time_ms, bool retransmission,
                        const webrtc::PacedPacketInfo& pacing_info) override;
  size_t TimeToSendPadding(size_t bytes, const webrtc::PacedPacketInfo& pacing_info) override;
  bool HasBweExtensions() const override { return true; }
  int RtxSendStatus() const override { return kRtxRedundantPayloads; }
  void SetREMBStatus(bool /*enable*/) override {}
  void SetREMBData(uint32_t /*bitrate_bps*/, const std::vector<uint32_t>& /*ssrcs*/) override {}
  bool SendFeedbackPacket(const webrtc::rtcp::TransportFeedback& /*packet*/) override { return false; }

  // TransportFeedbackSenderInterface, called by the receiver's proxy.
  bool SendTransportFeedback(webrtc::rtcp::TransportFeedback* packet) override;

 private:
  class TargetObserver;
  enum Flow { kMediaFlow = 0, kPaddingFlow = 2, kFeedbackFlow = 8, kReportFlow = 9 };
  static constexpr uint32_t kMediaSsrc = 0x1234;

  void EncodeFrame();
  void SendOnLink(Flow flow, size_t bytes, uint16_t sequence_number, int kind,
                  const webrtc::PacedPacketInfo& pacing_info);
  void OnForwardArrival(const SimulatedPacket& packet);
  void OnReturnArrival(const SimulatedPacket& packet);
  void SendReceiverReport();
  void RecordTraceRow();
  void ApplyCapacitySteps();

  const Config config_;
  rtc::ScopedFakeClock fake_clock_;
  webrtc::SimulatedClock clock_;
  SimulationLoop loop_;
  webrtc::LossBasedEstimatorImpl loss_estimator_;
  webrtc::RtpModuleRouter router_;
  std::unique_ptr<TargetObserver> observer_;
  std::unique_ptr<webrtc::SendSideCongestionController> controller_;
  SimulatedLink forward_link_;
  SimulatedLink return_link_;
  std::unique_ptr<CbrSource> cross_traffic_;
  webrtc::RemoteEstimatorProxy receiver_proxy_;

  uint16_t next_rtp_sequence_number_ = 1;
  uint16_t next_padding_sequence_number_ = 1;
  std::map<uint16_t, size_t> queued_packet_bytes_;  // RTP number -> size, while in the pacer.
  uint64_t next_return_id_ = 0;
  std::map<uint64_t, webrtc::rtcp::TransportFeedback> feedback_in_flight_;
  std::map<uint64_t, webrtc::ReportBlockList> reports_in_flight_;

  // Receiver's view of the media stream for its reports.
  int64_t highest_received_rtp_ = -1;
  uint64_t received_media_packets_ = 0;
  int64_t last_report_highest_ = -1;
  uint64_t last_report_received_ = 0;
  int64_t last_media_sent_us_ = 0;

  // Per interval and per packet measurements.
  size_t next_capacity_step_ = 0;
  uint64_t interval_media_bytes_ = 0;
  uint64_t last_link_bytes_ = 0;
  uint64_t last_link_drops_ = 0;
  int64_t interval_max_queue_delay_us_ = 0;
  std::vector<std::pair<int64_t, int64_t>> queue_delays_;  // (departure ms, wait ms) of this call's packets.
  std::vector<TraceRow> trace_;
};

}  // namespace kiv_test

#endif  // TEST_NETWORK_SIM_SEND_SIDE_SCENARIO_H_
