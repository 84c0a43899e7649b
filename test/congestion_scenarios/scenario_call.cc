/*
 * Plays a media call in simulated time over two simulated links and records how a congestion
 * controller behaves. A periodic encoder queues packets at the current target, and the pacer
 * releases them through the router to the sending module, which puts them on the forward link. The
 * receiver turns arrivals into transport feedback and report blocks, and these cross the reverse
 * link back to the controller, which sets the next target. Another periodic task samples target,
 * link use and queue delay into the result, whose methods reduce the samples to means, percentiles
 * and CSV. The parts refer to one another, so all wiring must be finished before the loop runs.
 */
#include "test/congestion_scenarios/scenario_call.h"

#include <algorithm>
#include <sstream>

#include "test/network_sim/cbr_source.h"
#include "test/network_sim/simulation_loop.h"
#include "webrtc/modules/pacing/rtp_module_router.h"
#include "webrtc/modules/remote_bitrate_estimator/remote_estimator_proxy.h"
#include "webrtc/modules/rtp_rtcp/include/routed_rtp_module.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_info.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/transport_feedback.h"
#include "webrtc/modules/rtp_rtcp/source/sequence_number_unwrapper.h"
#include "webrtc/rtc_base/asyncpacketsocket.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace kiv_test {
namespace {

// Applies to media and padding alike. No header is added on top, so the size given to the pacer is
// also the size the controller and the link see.
constexpr size_t kMaxPacketBytes = 1200;
constexpr int64_t kEncoderIntervalMs = 10;
constexpr int64_t kSampleIntervalMs = 100;
constexpr int64_t kReportBlockIntervalMs = 1000;
// Tags that tell packets apart on a shared link: media and cross traffic use the forward link,
// feedback and reports the reverse one.
constexpr int kMediaFlow = 0;
constexpr int kCrossFlow = 1;
constexpr int kFeedbackFlow = 2;
constexpr int kReportFlow = 3;

// Takes its argument by value because nth_element reorders it. An empty set gives 0, which can't
// be told from a set with no delay.
int64_t Percentile95(std::vector<int64_t> values) {
  if (values.empty()) return 0;
  // Nearest rank, rounded up and made zero-based: 20 values give 1999 / 100 - 1 = 18, the 19th
  // smallest, and a single value gives index 0.
  const size_t index = (values.size() * 95 + 99) / 100 - 1;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(index), values.end());
  return values[index];
}

// The sender's RTP/RTCP module as the router sees it: each paced packet or
// padding gets a transport number, is recorded with the controller, goes
// into the link and is reported sent.
class ScriptedRtpModule : public webrtc::RoutedRtpModule {
 public:
  ScriptedRtpModule(const webrtc::Clock* clock, webrtc::TransportSequenceNumberAllocator* allocator,
                    SimulatedLink* link)
      : clock_(clock), allocator_(allocator), link_(link) {}

  // Must be set before the loop runs, because Send dereferences it; the controller itself is built
  // later, over the router that holds this module.
  void set_controller(webrtc::SendSideCongestionController* controller) { controller_ = controller; }
  // Call this before inserting the packet into the pacer, which hands back the sequence number
  // without the size.
  void Queue(uint16_t sequence_number, size_t bytes) { queued_[sequence_number] = bytes; }
  uint64_t media_packets_sent() const { return media_packets_sent_; }

  bool SendingMedia() const override { return true; }
  uint32_t SSRC() const override { return ScenarioCall::kSsrc; }
  std::optional<uint32_t> FlexfecSsrc() const override { return std::nullopt; }
  bool TimeToSendPacket(uint32_t /*ssrc*/, uint16_t sequence_number, int64_t /*capture_time_ms*/,
                        bool /*retransmission*/, const webrtc::PacedPacketInfo& pacing_info) override {
    auto it = queued_.find(sequence_number);
    // A number with no queued size counts as handled, and nothing is put on the link.
    if (it == queued_.end()) return true;
    Send(it->second, pacing_info);
    queued_.erase(it);
    ++media_packets_sent_;
    return true;
  }
  size_t TimeToSendPadding(size_t bytes, const webrtc::PacedPacketInfo& pacing_info) override {
    size_t sent = 0;
    while (sent < bytes) {
      // The last piece is cut to what is left, so the returned total equals the request: 3000
      // bytes go out as 1200, 1200 and 600. Padding doesn't add to the media packet count.
      const size_t size = std::min(kMaxPacketBytes, bytes - sent);
      Send(size, pacing_info);
      sent += size;
    }
    return sent;
  }
  bool HasBweExtensions() const override { return true; }
  int RtxSendStatus() const override { return 0; }
  void SetREMBStatus(bool /*enable*/) override {}
  void SetREMBData(uint32_t /*bitrate_bps*/, const std::vector<uint32_t>& /*ssrcs*/) override {}
  bool SendFeedbackPacket(const webrtc::rtcp::TransportFeedback& /*packet*/) override { return false; }

 private:
  void Send(size_t bytes, const webrtc::PacedPacketInfo& pacing_info) {
    const uint16_t transport_number = allocator_->AllocateSequenceNumber();
    // Numbers are given out in sending order across media and padding, separately from the numbers
    // the encoder gave the pacer. A gap at the receiver therefore stands for a packet missing from
    // the link, not for one still waiting in the pacer.
    const uint16_t rtp_number = next_rtp_number_++;
    // Registered before it is sent, so that the sent report and later feedback find a known
    // packet.
    controller_->AddPacket(ScenarioCall::kSsrc, transport_number, bytes, pacing_info);
    SimulatedPacket packet;
    // The link carries no payload, so both numbers travel in the id: RTP number 3 and transport
    // number 7 make 3 * 65536 + 7 = 196615. OnMediaPacket takes them apart again.
    packet.id = (uint64_t{rtp_number} << 16) | transport_number;
    packet.flow = kMediaFlow;
    packet.size_bytes = bytes;
    link_->Send(std::move(packet));
    controller_->OnSentPacket(rtc::SentPacket(transport_number, clock_->TimeInMilliseconds()));
  }

  const webrtc::Clock* const clock_;
  webrtc::TransportSequenceNumberAllocator* const allocator_;
  SimulatedLink* const link_;
  webrtc::SendSideCongestionController* controller_ = nullptr;
  std::map<uint16_t, size_t> queued_;
  uint16_t next_rtp_number_ = 1;
  uint64_t media_packets_sent_ = 0;
};

// The remote end: the transport-feedback proxy and the report block's
// counters, both sent back over the reverse link.
class Receiver : public webrtc::TransportFeedbackSenderInterface {
 public:
  // The proxy gets this object as its feedback sender, so a feedback it produces comes straight
  // back into SendTransportFeedback.
  Receiver(const webrtc::Clock* clock, SimulatedLink* reverse_link)
      : reverse_link_(reverse_link), proxy_(clock, this) {}

  webrtc::RemoteEstimatorProxy* proxy() { return &proxy_; }

  void OnMediaPacket(const SimulatedPacket& packet) {
    webrtc::RtpHeaderInfo header;
    header.ssrc = ScenarioCall::kSsrc;
    header.sequence_number = static_cast<uint16_t>(packet.id >> 16);
    header.has_transport_sequence_number = true;
    header.transport_sequence_number = static_cast<uint16_t>(packet.id & 0xffff);
    // Uses the link's arrival time, converted from microseconds to the milliseconds the proxy
    // works in.
    proxy_.IncomingPacket(packet.arrival_us / 1000, packet.size_bytes, header);
    // Unwrapping turns the 16-bit number into one that keeps growing past 65535, so the loss sum
    // in SendReportBlock survives a wrap.
    const int64_t extended = rtp_unwrapper_.Unwrap(header.sequence_number);
    highest_extended_ = std::max(highest_extended_, extended);
    if (first_extended_ < 0) first_extended_ = extended;
    ++received_;
  }

  bool SendTransportFeedback(webrtc::rtcp::TransportFeedback* feedback) override {
    SimulatedPacket packet;
    packet.id = next_feedback_id_++;
    packet.flow = kFeedbackFlow;
    packet.size_bytes = feedback->BlockLength();
    // A copy is kept under the packet id because the link carries just id, flow and size. It is
    // stored before sending so that Deliver can find it, and before the move while the id is still
    // readable.
    feedbacks_.emplace(packet.id, *feedback);
    reverse_link_->Send(std::move(packet));
    return true;
  }

  void SendReportBlock() {
    // Before the first media packet there is no range to report on.
    if (first_extended_ < 0) return;
    webrtc::RTCPReportBlock block;
    block.source_ssrc = ScenarioCall::kSsrc;
    block.extended_highest_sequence_number = static_cast<uint32_t>(highest_extended_);
    // Cumulative loss since the first packet seen: first 1, highest 100 and 95 received give 100 -
    // 1 + 1 - 95 = 5. Packets lost before the first arrival aren't counted.
    block.packets_lost = static_cast<int32_t>(highest_extended_ - first_extended_ + 1 - received_);
    SimulatedPacket packet;
    packet.id = next_report_id_++;
    packet.flow = kReportFlow;
    packet.size_bytes = 32;
    reports_.emplace(packet.id, block);
    reverse_link_->Send(std::move(packet));
  }

  // Hands a packet of the reverse link to the sender's controller.
  void Deliver(const SimulatedPacket& packet, webrtc::SendSideCongestionController* controller, int64_t rtt_ms) {
    // The flow has to be checked before the lookup, because feedback and report ids both count
    // from 0 and would collide. The lookup isn't checked for a miss: it relies on the packet
    // having been stored here and delivered once.
    if (packet.flow == kFeedbackFlow) {
      auto it = feedbacks_.find(packet.id);
      controller->OnTransportFeedback(it->second);
      feedbacks_.erase(it);
      return;
    }
    auto it = reports_.find(packet.id);
    // The round-trip time is passed in by the caller, as a report block here carries no timing to
    // derive it from.
    controller->GetBandwidthObserver()->OnReceivedRtcpReceiverReport({it->second}, rtt_ms, packet.arrival_us / 1000);
    reports_.erase(it);
  }

 private:
  SimulatedLink* const reverse_link_;
  webrtc::RemoteEstimatorProxy proxy_;
  webrtc::SequenceNumberUnwrapper rtp_unwrapper_;
  // -1 marks that nothing has been received; real numbers start at 1.
  int64_t first_extended_ = -1;
  int64_t highest_extended_ = -1;
  int64_t received_ = 0;
  uint64_t next_feedback_id_ = 0;
  uint64_t next_report_id_ = 0;
  std::map<uint64_t, webrtc::rtcp::TransportFeedback> feedbacks_;
  std::map<uint64_t, webrtc::RTCPReportBlock> reports_;
};

// Remembers the controller's last target.
class TargetObserver : public webrtc::SendSideCongestionController::Observer {
 public:
  void OnNetworkChanged(uint32_t bitrate_bps, uint8_t, uint8_t, bool, int64_t, int64_t) override {
    target_bps = bitrate_bps;
  }
  // Zero until the first report. The encoder then falls back to the start bitrate, while the
  // samples record the zero as it is.
  uint32_t target_bps = 0;
};

}  // namespace

ScenarioResult ScenarioCall::Run(const Config& config, const MakeController& make_controller, const Watch& watch) {
  webrtc::SimulatedClock clock(1000000);
  SimulationLoop loop(&clock);
  ScenarioResult result;
  // The clock doesn't begin at zero, so the recorded times are made relative to this.
  const int64_t start_ms = clock.TimeInMilliseconds();

  // The links' callbacks capture these by reference and use them once the loop runs. They are
  // declared empty first because the forward link needs the receiver, which in turn needs the
  // reverse link.
  std::unique_ptr<Receiver> receiver;
  webrtc::SendSideCongestionController* controller = nullptr;
  std::vector<int64_t> window_delays_ms;
  SimulatedLink forward(&clock, config.forward, [&](const SimulatedPacket& packet) {
    const int64_t delay_ms = packet.queue_delay_us / 1000;
    result.queue_delays.emplace_back(packet.arrival_us / 1000 - start_ms, delay_ms);
    // Delays are collected for whatever the forward link delivers, cross traffic included; media
    // alone goes on to the receiver.
    window_delays_ms.push_back(delay_ms);
    if (packet.flow == kMediaFlow) receiver->OnMediaPacket(packet);
  });
  SimulatedLink::Config reverse_config;
  reverse_config.delay_ms = config.reverse_delay_ms;
  // The sum of the two configured delays. Time spent in a queue isn't included, so the value
  // reported to the controller stays fixed for the whole run.
  const int64_t rtt_ms = config.forward.delay_ms + config.reverse_delay_ms;
  SimulatedLink reverse(&clock, reverse_config, [&](const SimulatedPacket& packet) {
    // Records the first feedback alone, as the value is no longer negative afterwards.
    if (packet.flow == kFeedbackFlow && result.first_feedback_ms < 0) {
      result.first_feedback_ms = clock.TimeInMilliseconds() - start_ms;
    }
    receiver->Deliver(packet, controller, rtt_ms);
  });
  receiver = std::make_unique<Receiver>(&clock, &reverse);
  // The receiving call's estimate sets the feedback interval: 50 ms at these rates.
  receiver->proxy()->OnBitrateChanged(kMaxStreamBitrateBps);

  webrtc::RtpModuleRouter router;
  ScriptedRtpModule module(&clock, &router, &forward);
  router.AddSendRtpModule(&module);
  // Needs the router, and the module needs the result, so the order is router, module, controller,
  // then set_controller.
  std::unique_ptr<webrtc::SendSideCongestionController> owned_controller = make_controller(&clock, &router);
  controller = owned_controller.get();
  module.set_controller(controller);
  TargetObserver observer;
  controller->RegisterNetworkObserver(&observer);
  controller->SetBweBitrates(kMinBitrateBps, kStartBitrateBps, kMaxStreamBitrateBps);
  controller->SetAllocationLimits(0, kMaxStreamBitrateBps);
  webrtc::PacedSenderImpl* pacer = controller->GetPacer();

  CbrSource::Config cross_config;
  cross_config.rate_bps = config.cross_traffic_bps;
  cross_config.flow = kCrossFlow;
  CbrSource cross(&clock, cross_config, &forward);

  loop.AddActor(&forward);
  loop.AddActor(&reverse);
  // Left out of the loop at a rate of zero, so a scenario without cross traffic has media alone on
  // the forward link.
  if (config.cross_traffic_bps > 0) loop.AddActor(&cross);
  loop.AddModule(controller);
  loop.AddModule(pacer);
  loop.AddModule(receiver->proxy());

  // The encoder fills the target (at most the stream's maximum) every 10 ms.
  uint16_t next_rtp_sequence = 1;
  // Bytes the encoder owes but hasn't sent. A target of 333333 bps earns 416.67 bytes per tick:
  // 416 are sent and the fraction carries over, so rounding doesn't lower the rate.
  double encoder_bytes = 0;
  loop.AddPeriodic(kEncoderIntervalMs, [&] {
    const double target = std::min<double>(observer.target_bps ? observer.target_bps : kStartBitrateBps,
                                           kMaxStreamBitrateBps);
    encoder_bytes += target * kEncoderIntervalMs / 8000.0;
    while (encoder_bytes >= 1) {
      // At 2500000 bps a tick earns 3125 bytes, which leave as packets of 1200, 1200 and 725.
      const size_t bytes = std::min<size_t>(kMaxPacketBytes, static_cast<size_t>(encoder_bytes));
      const uint16_t sequence_number = next_rtp_sequence++;
      module.Queue(sequence_number, bytes);
      pacer->InsertPacket(webrtc::PacedSender::kNormalPriority, kSsrc, sequence_number, clock.TimeInMilliseconds(),
                          bytes, false);
      encoder_bytes -= static_cast<double>(bytes);
    }
  });
  loop.AddPeriodic(kReportBlockIntervalMs, [&] { receiver->SendReportBlock(); });
  // Index of the next capacity step. Steps must be listed in rising time order, since a later
  // entry isn't looked at until the one before it has been applied.
  size_t next_step = 0;
  uint64_t departed_bytes = 0;
  loop.AddPeriodic(kSampleIntervalMs, [&] {
    ScenarioSample sample;
    sample.time_ms = clock.TimeInMilliseconds() - start_ms;
    sample.capacity_bps = forward.capacity_bps();
    sample.target_bps = observer.target_bps;
    const uint64_t departed = forward.counters().bytes_departed;
    // Bits that left the link divided by the bits it could carry in the interval: 12000 bytes in
    // 100 ms at 1 Mbps is 96000 / 100000 = 0.96.
    sample.link_busy = static_cast<double>(departed - departed_bytes) * 8 /
                       (static_cast<double>(sample.capacity_bps) * kSampleIntervalMs / 1000.0);
    departed_bytes = departed;
    sample.queue_delay_p95_ms = Percentile95(window_delays_ms);
    // Cleared so that the next sample's percentile covers its own 100 ms alone.
    window_delays_ms.clear();
    result.samples.push_back(sample);
    // Capacity steps take effect at the sample time they name.
    while (next_step < config.capacity_steps.size() && config.capacity_steps[next_step].first <= sample.time_ms) {
      // Applied after the sample is stored, because that sample describes the interval before the
      // step. With a step at 40000 ms, the sample at 40000 still shows the old capacity and the
      // one at 40100 the new.
      forward.SetCapacity(config.capacity_steps[next_step].second);
      ++next_step;
    }
  });
  // An empty callback is allowed and adds no periodic task.
  if (watch) loop.AddPeriodic(10, [&] { watch(clock.TimeInMilliseconds() - start_ms); });

  loop.RunUntilMs(start_ms + config.duration_ms);
  result.media_packets_sent = module.media_packets_sent();
  // Random loss and queue overflow on the forward link are added together.
  result.packets_lost = forward.counters().packets_lost + forward.counters().packets_dropped_at_queue;
  // The observer is a local declared after the controller and goes first, so the controller must
  // let go of it here.
  controller->DeRegisterNetworkObserver(&observer);
  return result;
}

double ScenarioResult::MeanBusy(int64_t from_ms, int64_t to_ms) const {
  double sum = 0;
  int count = 0;
  for (const ScenarioSample& sample : samples) {
    // A sample describes the interval that ends at its time, so the start is excluded and the end
    // included. From 10000 to 15000 this averages the 50 samples from 10100 to 15000, and adjacent
    // windows share none.
    if (sample.time_ms <= from_ms || sample.time_ms > to_ms) continue;
    sum += sample.link_busy;
    ++count;
  }
  return count ? sum / count : 0;
}

double ScenarioResult::MeanTarget(int64_t from_ms, int64_t to_ms) const {
  double sum = 0;
  int count = 0;
  for (const ScenarioSample& sample : samples) {
    if (sample.time_ms <= from_ms || sample.time_ms > to_ms) continue;
    sum += static_cast<double>(sample.target_bps);
    ++count;
  }
  return count ? sum / count : 0;
}

// Works on the individual packet delays rather than on the samples' percentiles, which can't be
// combined into one for a longer window. Packets count by arrival time, start included and end
// excluded.
int64_t ScenarioResult::QueueDelayP95(int64_t from_ms, int64_t to_ms) const {
  std::vector<int64_t> delays;
  for (const auto& delay : queue_delays) {
    if (delay.first >= from_ms && delay.first < to_ms) delays.push_back(delay.second);
  }
  return Percentile95(std::move(delays));
}

// Returns the time of the sample, so the answer is no finer than the sampling interval, and -1
// when no sample qualifies. A target of 0 from before the first report also counts as below
// capacity.
int64_t ScenarioResult::FirstTargetBelowCapacity(int64_t from_ms) const {
  for (const ScenarioSample& sample : samples) {
    if (sample.time_ms >= from_ms && sample.target_bps < sample.capacity_bps) return sample.time_ms;
  }
  return -1;
}

// Writes one row per sample in time order. The individual packet delays aren't included, so two
// runs with equal text agree in their samples at the printed precision.
std::string ScenarioResult::Csv() const {
  std::ostringstream csv;
  csv << "time_ms,capacity_bps,target_bps,link_busy,queue_delay_p95_ms\n";
  for (const ScenarioSample& sample : samples) {
    csv << sample.time_ms << ',' << sample.capacity_bps << ',' << sample.target_bps << ',' << sample.link_busy << ','
        << sample.queue_delay_p95_ms << '\n';
  }
  return csv.str();
}

}  // namespace kiv_test
