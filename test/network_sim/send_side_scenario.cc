/*
 * Closes a control loop around a send-side congestion controller and condenses the run into rows
 * and figures. EncodeFrame queues packets in the pacer, which calls back through TimeToSendPacket
 * or TimeToSendPadding, and both end in SendOnLink. OnForwardArrival feeds the receiver proxy; its
 * feedback and the periodic reports cross the return link to OnReturnArrival and the controller,
 * whose target sizes the next frame. Clock times are offset by kStartTimeUs, while capacity steps,
 * rows and query windows count from the start of the run.
 */
#include "test/network_sim/send_side_scenario.h"

#include <algorithm>
#include <cstdio>

#include "webrtc/modules/rtp_rtcp/include/rtp_header_info.h"
#include "webrtc/modules/rtp_rtcp/include/transport_feedback_observer.h"
#include "webrtc/rtc_base/asyncpacketsocket.h"

namespace kiv_test {
namespace {

constexpr int64_t kStartTimeUs = int64_t{100000} * 1000000;  // Times of 0 mean "never" to the controllers.
constexpr size_t kFeedbackBytes = 100;
constexpr size_t kReportBytes = 80;

SimulatedLink::Config ForwardLinkConfig(const SendSideScenario::Config& config) {
  SimulatedLink::Config link;
  // No steps means capacity 0, which the link takes as no bottleneck: nothing queues and nothing
  // is dropped.
  link.capacity_bps = config.capacity_steps.empty() ? 0 : config.capacity_steps.front().second;
  link.queue_limit_ms = config.queue_limit_ms;
  link.delay_ms = config.one_way_delay_ms;
  link.loss = config.loss;
  link.seed = config.seed;
  return link;
}

SimulatedLink::Config ReturnLinkConfig(const SendSideScenario::Config& config) {
  SimulatedLink::Config link;
  // Capacity, loss and jitter keep their zero defaults, so feedback and reports are due exactly
  // one delay after sending and none is lost.
  link.delay_ms = config.one_way_delay_ms;
  link.seed = config.seed + 1;
  return link;
}

}  // namespace

// The call's side of the reports: the encoder follows the last target.
class SendSideScenario::TargetObserver : public webrtc::SendSideCongestionController::Observer {
 public:
  void OnNetworkChanged(uint32_t bitrate_bps, uint8_t, uint8_t, bool, int64_t, int64_t) override {
    target_bps = bitrate_bps;
  }
  // Stays 0 until the controller reports a first target, and a target of 0 makes EncodeFrame queue
  // nothing.
  uint32_t target_bps = 0;
};

// The factory gets pointers to the clock, the router and the loss estimator, so these must stay
// declared before controller_ in the class: members are built in that order and destroyed in
// reverse, which also lets observer_ outlive the controller.
SendSideScenario::SendSideScenario(const Config& config, const ControllerFactory& make_controller)
    : config_(config),
      clock_(kStartTimeUs),
      loop_(&clock_, &fake_clock_),
      observer_(std::make_unique<TargetObserver>()),
      controller_(make_controller(&clock_, &router_, &loss_estimator_)),
      forward_link_(&clock_, ForwardLinkConfig(config),
                    [this](const SimulatedPacket& packet) { OnForwardArrival(packet); }),
      return_link_(&clock_, ReturnLinkConfig(config),
                   [this](const SimulatedPacket& packet) { OnReturnArrival(packet); }),
      receiver_proxy_(&clock_, this) {
  router_.AddSendRtpModule(this);
  forward_link_.SetDepartureObserver([this](const SimulatedPacket& packet) {
    if (packet.flow != kMediaFlow && packet.flow != kPaddingFlow) return;
    interval_media_bytes_ += packet.size_bytes;
    interval_max_queue_delay_us_ = std::max(interval_max_queue_delay_us_, packet.queue_delay_us);
    queue_delays_.push_back({(packet.departure_us - kStartTimeUs) / 1000, packet.queue_delay_us / 1000});
  });
  if (config_.cross_traffic_bps > 0) {
    CbrSource::Config cross;
    cross.rate_bps = config_.cross_traffic_bps;
    cross.packet_bytes = kMaxPacketBytes;
    // Flow 1 is neither the call's media nor its padding, so OnForwardArrival ignores it, yet it
    // takes queue room and counts in link_bps.
    cross.flow = 1;
    cross.start_ms = kStartTimeUs / 1000;
    cross_traffic_ = std::make_unique<CbrSource>(&clock_, cross, &forward_link_);
  }

  controller_->RegisterNetworkObserver(observer_.get());
  controller_->SetBweBitrates(config_.min_bitrate_bps, config_.start_bitrate_bps, config_.max_bitrate_bps);
  if (config_.set_allocation_limits) controller_->SetAllocationLimits(0, config_.max_padding_bitrate_bps);

  loop_.AddActor(&forward_link_);
  loop_.AddActor(&return_link_);
  if (cross_traffic_) loop_.AddActor(cross_traffic_.get());
  loop_.AddModule(controller_->GetPacer());
  loop_.AddModule(controller_.get());
  loop_.AddModule(&receiver_proxy_);
  loop_.AddPeriodic(kFrameIntervalMs, [this] { EncodeFrame(); });
  loop_.AddPeriodic(kReportIntervalMs, [this] { SendReceiverReport(); });
  // The row is written before any capacity change, so it carries the capacity that held during its
  // interval: a step at 5000 ms first shows in the row at 5100.
  loop_.AddPeriodic(kTraceIntervalMs, [this] {
    RecordTraceRow();
    ApplyCapacitySteps();
  });
  ApplyCapacitySteps();
}

SendSideScenario::~SendSideScenario() {
  controller_->DeRegisterNetworkObserver(observer_.get());
  router_.RemoveSendRtpModule(this);
}

void SendSideScenario::Run() { loop_.RunUntilMs(kStartTimeUs / 1000 + config_.duration_ms); }

void SendSideScenario::ApplyCapacitySteps() {
  const int64_t now_ms = (clock_.TimeInMicroseconds() - kStartTimeUs) / 1000;
  // Steps must be sorted by time, as the first one not yet due stops the loop. If several are due
  // together the last one holds, and a step at 1250 ms waits for the tick at 1300.
  while (next_capacity_step_ < config_.capacity_steps.size() &&
         config_.capacity_steps[next_capacity_step_].first <= now_ms) {
    forward_link_.SetCapacity(config_.capacity_steps[next_capacity_step_].second);
    ++next_capacity_step_;
  }
}

void SendSideScenario::EncodeFrame() {
  const uint32_t target_bps = std::min<uint32_t>(observer_->target_bps, config_.max_bitrate_bps);
  // One frame's share of the target: 1000000 bps over 33 ms is 4125 bytes, queued as three packets
  // of 1200 and one of 525.
  size_t frame_bytes = static_cast<size_t>(int64_t{target_bps} * kFrameIntervalMs / 8000);
  const int64_t now_ms = clock_.TimeInMilliseconds();
  while (frame_bytes > 0) {
    const size_t bytes = std::min(frame_bytes, kMaxPacketBytes);
    frame_bytes -= bytes;
    const uint16_t sequence_number = next_rtp_sequence_number_++;
    // The pacer later hands back the number without a size, so the size is stored before the
    // packet is inserted.
    queued_packet_bytes_[sequence_number] = bytes;
    controller_->GetPacer()->InsertPacket(webrtc::PacedSender::kNormalPriority, kMediaSsrc, sequence_number, now_ms,
                                          bytes, false);
  }
}

void SendSideScenario::SendOnLink(Flow flow, size_t bytes, uint16_t sequence_number, int kind,
                                  const webrtc::PacedPacketInfo& pacing_info) {
  const uint16_t transport_number = router_.AllocateSequenceNumber();
  const int64_t now_ms = clock_.TimeInMilliseconds();
  controller_->AddPacket(kMediaSsrc, transport_number, bytes, pacing_info);
  webrtc::LossBasedSentPacket sent;
  sent.transport_sequence_number = transport_number;
  sent.rtp_sequence_number = sequence_number;
  sent.ssrc = flow == kMediaFlow ? kMediaSsrc : kMediaSsrc + 1;
  sent.send_time_ms = now_ms;
  sent.kind = kind;
  sent.payload_bytes = static_cast<uint16_t>(bytes);
  loss_estimator_.LossBasedEstimatorOnPacketSent(sent);
  SimulatedPacket packet;
  // Both numbers ride in the id so that OnForwardArrival can rebuild the header: transport 5 and
  // RTP 7 give 327687, split again by shift and mask.
  packet.id = (uint64_t{transport_number} << 16) | sequence_number;
  packet.flow = flow;
  packet.size_bytes = bytes;
  // A drop at the full queue goes unnoticed here: the packet still counts as sent, and the loss
  // shows up as a number the receiver never gets.
  forward_link_.Send(std::move(packet));
  controller_->OnSentPacket(rtc::SentPacket(transport_number, now_ms));
}

bool SendSideScenario::TimeToSendPacket(uint32_t /*ssrc*/, uint16_t sequence_number, int64_t /*capture_time_ms*/,
                                        bool /*retransmission*/, const webrtc::PacedPacketInfo& pacing_info) {
  auto it = queued_packet_bytes_.find(sequence_number);
  // A number not in the map, such as one already sent, counts as handled and puts nothing on the
  // link.
  if (it == queued_packet_bytes_.end()) return true;
  const size_t bytes = it->second;
  queued_packet_bytes_.erase(it);
  last_media_sent_us_ = clock_.TimeInMicroseconds();
  SendOnLink(kMediaFlow, bytes, sequence_number, webrtc::LossBasedSentPacket::kVideo, pacing_info);
  return true;
}

// Splits the request, 2500 bytes becoming 1200, 1200 and 100, and returns the full amount. Padding
// has its own number series, so it leaves no gaps in the media numbers that the receiver reports
// count.
size_t SendSideScenario::TimeToSendPadding(size_t bytes, const webrtc::PacedPacketInfo& pacing_info) {
  size_t sent = 0;
  while (sent < bytes) {
    const size_t packet_bytes = std::min(bytes - sent, kMaxPacketBytes);
    SendOnLink(kPaddingFlow, packet_bytes, next_padding_sequence_number_++, webrtc::LossBasedSentPacket::kRedundant,
               pacing_info);
    sent += packet_bytes;
  }
  return sent;
}

void SendSideScenario::OnForwardArrival(const SimulatedPacket& packet) {
  if (packet.flow != kMediaFlow && packet.flow != kPaddingFlow) return;
  webrtc::RtpHeaderInfo header;
  header.ssrc = packet.flow == kMediaFlow ? kMediaSsrc : kMediaSsrc + 1;
  header.sequence_number = static_cast<uint16_t>(packet.id & 0xffff);
  header.has_transport_sequence_number = true;
  header.transport_sequence_number = static_cast<uint16_t>(packet.id >> 16);
  receiver_proxy_.IncomingPacket(packet.arrival_us / 1000, packet.size_bytes, header);
  if (packet.flow == kMediaFlow) {
    // The media numbers do not wrap within a scenario's length at these rates
    // but the 16-bit counter may: keep an extended number.
    const int64_t number = header.sequence_number;
    // The upper bits come from the highest number so far. After 65535, number 0 first becomes 0,
    // which is more than 0x8000 behind, so one cycle is added and it becomes 65536. This relies on
    // the link keeping packets in order.
    int64_t extended = highest_received_rtp_ < 0 ? number : (highest_received_rtp_ & ~int64_t{0xffff}) | number;
    if (highest_received_rtp_ >= 0 && extended < highest_received_rtp_ - 0x8000) extended += 0x10000;
    highest_received_rtp_ = std::max(highest_received_rtp_, extended);
    ++received_media_packets_;
  }
}

bool SendSideScenario::SendTransportFeedback(webrtc::rtcp::TransportFeedback* packet) {
  const uint64_t id = next_return_id_++;
  feedback_in_flight_.emplace(id, *packet);
  SimulatedPacket datagram;
  datagram.id = id;
  datagram.flow = kFeedbackFlow;
  datagram.size_bytes = kFeedbackBytes;
  return return_link_.Send(std::move(datagram));
}

// Losses are inferred from gaps below the highest number, so packets lost at the end of an
// interval count only once a later one arrives. Nothing is sent before the first media packet.
void SendSideScenario::SendReceiverReport() {
  if (highest_received_rtp_ < 0) return;
  const int64_t expected_total = highest_received_rtp_;  // Numbers start at 1.
  const int64_t expected_interval = highest_received_rtp_ - std::max<int64_t>(last_report_highest_, 0);
  const int64_t received_interval = static_cast<int64_t>(received_media_packets_ - last_report_received_);
  const int64_t lost_interval = std::max<int64_t>(expected_interval - received_interval, 0);
  webrtc::RTCPReportBlock block;
  block.sender_ssrc = 0x5678;
  block.source_ssrc = kMediaSsrc;
  // The share lost in 1/256 units: 50 expected and 45 received give 5 * 256 / 50 = 25. The cap at
  // 255 keeps a full 256 from wrapping to 0 in eight bits.
  block.fraction_lost =
      expected_interval > 0 ? static_cast<uint8_t>(std::min<int64_t>(lost_interval * 256 / expected_interval, 255)) : 0;
  block.packets_lost = static_cast<int32_t>(std::max<int64_t>(expected_total - received_media_packets_, 0));
  block.extended_highest_sequence_number = static_cast<uint32_t>(highest_received_rtp_);
  last_report_highest_ = highest_received_rtp_;
  last_report_received_ = received_media_packets_;
  const uint64_t id = next_return_id_++;
  reports_in_flight_[id] = webrtc::ReportBlockList{block};
  SimulatedPacket datagram;
  datagram.id = id;
  datagram.flow = kReportFlow;
  datagram.size_bytes = kReportBytes;
  return_link_.Send(std::move(datagram));
}

void SendSideScenario::OnReturnArrival(const SimulatedPacket& packet) {
  if (packet.flow == kFeedbackFlow) {
    auto it = feedback_in_flight_.find(packet.id);
    if (it == feedback_in_flight_.end()) return;
    const webrtc::rtcp::TransportFeedback feedback = std::move(it->second);
    feedback_in_flight_.erase(it);
    controller_->OnTransportFeedback(feedback);
    return;
  }
  auto it = reports_in_flight_.find(packet.id);
  if (it == reports_in_flight_.end()) return;
  const webrtc::ReportBlockList blocks = std::move(it->second);
  reports_in_flight_.erase(it);
  // The RTT the sender would measure: the last media packet's way out and
  // this report's way back.
  const int64_t now_us = clock_.TimeInMicroseconds();
  const int64_t rtt_ms = (now_us - last_media_sent_us_) / 1000;
  controller_->GetBandwidthObserver()->OnReceivedRtcpReceiverReport(blocks, rtt_ms, now_us / 1000);
  controller_->OnRttUpdate(rtt_ms, rtt_ms);
}

void SendSideScenario::RecordTraceRow() {
  const SimulatedLink::Counters& counters = forward_link_.counters();
  TraceRow row;
  row.time_ms = (clock_.TimeInMicroseconds() - kStartTimeUs) / 1000;
  row.capacity_bps = forward_link_.capacity_bps();
  row.target_bps = observer_->target_bps;
  row.media_bps = static_cast<int64_t>(interval_media_bytes_) * 8 * 1000 / kTraceIntervalMs;
  // The link's counters only grow, so the difference from the previous row gives this interval:
  // 12500 bytes in 100 ms is 1000000 bps.
  row.link_bps = static_cast<int64_t>(counters.bytes_departed - last_link_bytes_) * 8 * 1000 / kTraceIntervalMs;
  row.queue_delay_ms = interval_max_queue_delay_us_ / 1000;
  row.pacer_queue_ms = controller_->PacerQueueDelayMs();
  row.queue_drops = counters.packets_dropped_at_queue - last_link_drops_;
  trace_.push_back(row);
  interval_media_bytes_ = 0;
  interval_max_queue_delay_us_ = 0;
  last_link_bytes_ = counters.bytes_departed;
  last_link_drops_ = counters.packets_dropped_at_queue;
}

std::string SendSideScenario::TraceCsv() const {
  std::string csv = "time_ms,capacity_bps,target_bps,media_bps,link_bps,queue_delay_ms,pacer_queue_ms,queue_drops\n";
  // The longest row fits: six signed values of 20 characters, one of 10, an unsigned one of 20,
  // eight separators and the terminator make 159.
  char line[160];
  for (const TraceRow& row : trace_) {
    snprintf(line, sizeof(line), "%lld,%lld,%u,%lld,%lld,%lld,%lld,%llu\n", static_cast<long long>(row.time_ms),
             static_cast<long long>(row.capacity_bps), row.target_bps, static_cast<long long>(row.media_bps),
             static_cast<long long>(row.link_bps), static_cast<long long>(row.queue_delay_ms),
             static_cast<long long>(row.pacer_queue_ms), static_cast<unsigned long long>(row.queue_drops));
    csv += line;
  }
  return csv;
}

// A row covers the 100 ms that end at its time.
double SendSideScenario::MeanUtilisation(int64_t from_ms, int64_t to_ms) const {
  double bits = 0, capacity = 0;
  for (const TraceRow& row : trace_) {
    if (row.time_ms <= from_ms || row.time_ms > to_ms) continue;
    bits += row.media_bps;
    capacity += row.capacity_bps;
  }
  return capacity > 0 ? bits / capacity : 0;
}

double SendSideScenario::MeanLinkBusy(int64_t from_ms, int64_t to_ms) const {
  double bits = 0, capacity = 0;
  for (const TraceRow& row : trace_) {
    if (row.time_ms <= from_ms || row.time_ms > to_ms) continue;
    bits += row.link_bps;
    capacity += row.capacity_bps;
  }
  return capacity > 0 ? bits / capacity : 0;
}

int64_t SendSideScenario::QueueDelayP95Ms(int64_t from_ms, int64_t to_ms) const {
  std::vector<int64_t> waits;
  for (const auto& [departure_ms, wait_ms] : queue_delays_) {
    if (departure_ms >= from_ms && departure_ms < to_ms) waits.push_back(wait_ms);
  }
  if (waits.empty()) return 0;
  std::sort(waits.begin(), waits.end());
  // With 200 sorted waits this takes index 190; with a single wait, index 0.
  return waits[std::min(waits.size() - 1, waits.size() * 95 / 100)];
}

// A row holds the target at the instant it was written, so this averages samples 100 ms apart and
// misses changes between them.
double SendSideScenario::MeanTargetBps(int64_t from_ms, int64_t to_ms) const {
  double sum = 0;
  int rows = 0;
  for (const TraceRow& row : trace_) {
    if (row.time_ms <= from_ms || row.time_ms > to_ms) continue;
    sum += row.target_bps;
    ++rows;
  }
  return rows > 0 ? sum / rows : 0;
}

}  // namespace kiv_test
