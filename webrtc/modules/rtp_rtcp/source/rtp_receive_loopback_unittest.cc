// Two RTP/RTCP modules on a lossy wire: A sends PCMU with RTX; B's receive
// road (registry, receiver, statistics, module) NACKs what is missing and
// restores the retransmissions.

#include <stdio.h>

#include <deque>
#include <map>
#include <set>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/api/call/transport.h"
#include "webrtc/modules/rtp_rtcp/include/receive_statistics.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_parser.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_receiver_impl.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_module.h"
#include "webrtc/rtc_base/random.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

// Retransmissions travel under an SSRC of their own, which the receiving registry is told about so
// that it can tell them from first transmissions.
constexpr uint32_t kSenderSsrc = 0x1000;
constexpr uint32_t kSenderRtxSsrc = 0x1001;
constexpr uint32_t kReceiverSsrc = 0x2000;
constexpr int kPcmuPayloadType = 0;
constexpr int kRtxPayloadType = 105;
constexpr int kFrames = 500;
// At 8000 Hz, 20 ms is 160 samples, and PCMU takes one byte for each, hence the 160-byte frames
// below.
constexpr int64_t kFrameMs = 20;
// A NACK and its answer need one delay each way, so a repair takes at least 20 ms.
constexpr int64_t kOneWayDelayMs = 10;

using Bytes = std::vector<uint8_t>;

// One direction of the wire: packets wait one delay; RTP packets are lost
// with a seeded 10 % chance, RTCP never.
class LossyWire : public Transport {
 public:
  LossyWire(Clock* clock, uint64_t seed, bool lossy) : clock_(clock), random_(seed), lossy_(lossy) {}
  bool SendRtp(const uint8_t* data, size_t length, const PacketOptions&) override {
    ++rtp_sent;
    if (lossy_ && random_.Rand(9) == 0) {
      // A lost packet still reports success, so the sender learns of the loss only through a NACK.
      ++rtp_lost;
      return true;
    }
    queue_.push_back({clock_->TimeInMilliseconds() + kOneWayDelayMs, true, Bytes(data, data + length)});
    return true;
  }
  bool SendRtcp(const uint8_t* data, size_t length) override {
    queue_.push_back({clock_->TimeInMilliseconds() + kOneWayDelayMs, false, Bytes(data, data + length)});
    return true;
  }
  struct InFlight {
    int64_t due_ms;
    bool rtp;
    Bytes bytes;
  };
  // The packets due by now.
  std::vector<InFlight> Arrived() {
    std::vector<InFlight> out;
    // The delay is the same for every packet and the clock only moves forward, so due times never
    // decrease along the queue and checking the front is enough.
    while (!queue_.empty() && queue_.front().due_ms <= clock_->TimeInMilliseconds()) {
      out.push_back(std::move(queue_.front()));
      queue_.pop_front();
    }
    return out;
  }
  int rtp_sent = 0;
  int rtp_lost = 0;

 private:
  Clock* const clock_;
  Random random_;
  const bool lossy_;
  std::deque<InFlight> queue_;
};

// Copies each payload, because the pointer leads into a packet buffer that is gone once OnRtp
// returns.
struct FrameSink : RtpPayloadSink {
  int32_t OnReceivedPayloadData(const uint8_t* payload, size_t length,
                                const RtpReceivedHeader& header) override {
    frames.push_back({header.header.sequence_number, Bytes(payload, payload + length)});
    return 0;
  }
  std::vector<std::pair<uint16_t, Bytes>> frames;
};

// B's receive road, in the order a voice channel runs it; the played set
// stands in for the jitter buffer, which takes each sequence number once.
class ReceiveSide {
 public:
  ReceiveSide(SimulatedClock* clock, LossyWire* to_sender)
      : statistics_(RtpReceiveStatistics::Create(clock)),
        parser_(RtpHeaderParser::Create()),
        receiver_(RtpReceiverImpl::CreateAudioReceiver(clock, &sink, nullptr, &registry_)) {
    RtpRtcpModuleConfig config;
    config.audio = true;
    config.receiver_only = true;
    config.clock = clock;
    config.receive_statistics = statistics_.get();
    config.outgoing_transport = to_sender;
    module = RtpRtcpModule::Create(config);
    module->SetSSRC(kReceiverSsrc);
    module->SetRemoteSSRC(kSenderSsrc);
    module->SetRTCPStatus(RtcpMode::kCompound);
    CodecInst pcmu = {kPcmuPayloadType, "PCMU", 8000, 160, 1, 64000};
    EXPECT_EQ(0, receiver_->RegisterReceivePayload(pcmu));
    registry_.SetRtxSsrc(kSenderRtxSsrc);
    registry_.SetRtxPayloadType(kRtxPayloadType, kPcmuPayloadType);
  }

  // Takes a packet from the wire to the sink: parse, undo RTX if needed, count it, drop
  // duplicates, deliver. A failed ASSERT in here ends only this call, not the test body.
  void OnRtp(const Bytes& packet) {
    RtpHeaderInfo header;
    ASSERT_TRUE(parser_->Parse(packet.data(), packet.size(), &header));
    Bytes original = packet;
    bool retransmitted = false;
    if (registry_.IsRtx(header)) {
      uint8_t restored[1500];
      // Goes in as the RTX packet's size and comes back as the restored packet's, which is two
      // bytes shorter because the original sequence number in front of the payload is taken out.
      size_t length = packet.size();
      ASSERT_TRUE(registry_.RestoreRtxPacket(restored, sizeof(restored), packet.data(), &length,
                                             kSenderSsrc, header));
      original.assign(restored, restored + length);
      // The first parse described the RTX packet. The sequence number, payload type and SSRC used
      // from here on must be those of the original.
      ASSERT_TRUE(parser_->Parse(original.data(), original.size(), &header));
      retransmitted = true;
      ++restored_count;
    }
    // Looked up only after restoring, when the payload type is 0 for PCMU and no longer 105 for
    // RTX.
    header.payload_type_frequency = registry_.GetPayloadTypeFrequency(header.payload_type);
    statistics_->IncomingPacket(header, original.size(), retransmitted);
    // Two NACKs for one gap can bring the same packet twice. The second copy has already been
    // counted in the statistics and in restored_count, but it must not reach the sink.
    if (!played_.insert(header.sequence_number).second) return;
    // Sequence numbers are compared as plain integers, which holds while they run from 1 to 500
    // and never wrap at 65536.
    highest_ = std::max<int>(highest_, header.sequence_number);
    const StreamStatistician* statistician = statistics_->GetStatistician(kSenderSsrc);
    const bool in_order = statistician && statistician->IsPacketInOrder(header.sequence_number);
    ASSERT_TRUE(receiver_->IncomingRtpPacket(header, original.data() + header.header_length,
                                             original.size() - header.header_length,
                                             PayloadUnion(), in_order));
  }

  // What is missing below the highest number seen, as the NACK list.
  void SendNack() {
    std::vector<uint16_t> missing;
    // With 1, 2 and 5 received, highest_ is 5 and the list is 3, 4. A number above highest_ is not
    // listed, since nothing has shown yet that it was sent. A gap is asked for again on each call
    // until it is filled.
    for (int s = first_; s < highest_; ++s) {
      if (!played_.count(static_cast<uint16_t>(s))) missing.push_back(static_cast<uint16_t>(s));
    }
    if (!missing.empty()) {
      module->SendNACK(missing.data(), static_cast<uint16_t>(missing.size()));
      ++nacks_sent;
    }
  }

  FrameSink sink;
  std::unique_ptr<RtpRtcpModule> module;
  // Counts duplicates too, so it can exceed the number of distinct packets repaired.
  int restored_count = 0;
  int nacks_sent = 0;

 private:
  RTPPayloadRegistry registry_;
  std::unique_ptr<RtpReceiveStatistics> statistics_;
  std::unique_ptr<RtpHeaderParser> parser_;
  std::unique_ptr<RtpReceiverImpl> receiver_;
  std::set<uint16_t> played_;
  // Must equal the number the sender starts with, or a loss of the very first packet would go
  // unnoticed.
  int first_ = 1;
  int highest_ = 0;
};

// Time comes from the simulated clock and losses from a fixed seed, so the test needs no real
// waiting and loses packets by a repeatable sequence.
TEST(RtpReceiveLoopbackTest, NackedRtxRestoresEveryFrameAtTenPercentLoss) {
  SimulatedClock clock(10000000000);
  LossyWire a_to_b(&clock, 0x5EED, true);
  LossyWire b_to_a(&clock, 0, false);
  // The module gets only its address, so it is declared before the sender and outlives it.
  const std::atomic<bool> h5_compatible{true};  // Plain PCMU, no audio RED.

  RtpRtcpModuleConfig config;
  config.audio = true;
  config.clock = &clock;
  config.outgoing_transport = &a_to_b;
  config.flags.h5_compatible = &h5_compatible;
  std::unique_ptr<RtpRtcpModule> sender = RtpRtcpModule::Create(config);
  sender->SetSSRC(kSenderSsrc);
  sender->SetRemoteSSRC(kReceiverSsrc);
  sender->SetSequenceNumber(1);
  sender->SetRTCPStatus(RtcpMode::kCompound);
  ASSERT_EQ(0, sender->RegisterSendPayload("PCMU", kPcmuPayloadType, 8000, 1, 64000));
  // Room for 600 packets is more than the 500 frames, so a frame's packet is not pushed out by
  // later ones before it can be asked for again.
  sender->SetStorePacketsStatus(true, 600);
  sender->SetRtxSendStatus(RTPSender::kRtxRetransmitted);
  sender->SetRtxSsrc(kSenderRtxSsrc);
  // The RTX SSRC and this payload type mapping must match what ReceiveSide gives its registry, or
  // the retransmissions could not be restored.
  sender->SetRtxSendPayloadType(kRtxPayloadType, kPcmuPayloadType);
  ASSERT_EQ(0, sender->SetSendingStatus(true));
  sender->SetSendingMediaStatus(true);

  ReceiveSide receiver(&clock, &b_to_a);
  std::vector<Bytes> sent;
  // Frames every 20 ms, then 1 s more for the last repairs.
  for (int64_t t = 0; t < kFrames * kFrameMs + 1000; t += kFrameMs / 2) {
    if (t % kFrameMs == 0 && t / kFrameMs < kFrames) {
      Bytes frame(160);
      // Frame n starts with the byte 7n modulo 256 and counts up, so frame 3 starts with 21.
      // Neighbouring frames differ, which makes a swapped or misplaced payload show up in the
      // comparison.
      for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(t / kFrameMs * 7 + i);
      // The RTP timestamp runs at 8 ticks per millisecond, so it grows by 160 from one frame to
      // the next.
      ASSERT_TRUE(sender->SendOutgoingData(1, kPcmuPayloadType, static_cast<uint32_t>(t * 8), t,
                                           frame.data(), frame.size(), nullptr, nullptr, nullptr));
      sent.push_back(frame);
    }
    for (const auto& packet : a_to_b.Arrived()) {
      if (packet.rtp) receiver.OnRtp(packet.bytes);
      else receiver.module->IncomingRtcpPacket(packet.bytes.data(), packet.bytes.size());
    }
    for (const auto& packet : b_to_a.Arrived()) {
      // B only receives media, so anything but RTCP on the way back is an error.
      ASSERT_FALSE(packet.rtp);
      sender->IncomingRtcpPacket(packet.bytes.data(), packet.bytes.size());
    }
    // Runs after this step's arrivals are handled, so a packet that has just come in is not asked
    // for.
    if (t % kFrameMs == 0) receiver.SendNack();
    sender->Process();
    receiver.module->Process();
    // The clock moves last, so both modules have handled this step's packets at the time they
    // arrived.
    clock.AdvanceTimeMilliseconds(kFrameMs / 2);
  }

  std::printf("lost %d of %d RTP packets, %d NACK compounds, %d RTX packets restored\n",
              a_to_b.rtp_lost, a_to_b.rtp_sent, receiver.nacks_sent, receiver.restored_count);
  // About a tenth of everything sent was lost, retransmissions included.
  EXPECT_GT(a_to_b.rtp_lost, kFrames / 20);
  // The bound is 25, half of the roughly 50 losses expected among the 500 frames alone, which
  // leaves room for chance if the seed is changed.
  EXPECT_GT(receiver.restored_count, kFrames / 20);
  EXPECT_GT(receiver.nacks_sent, 0);
  // Every frame once; in send order once sorted by sequence number, as the
  // jitter buffer plays them.
  ASSERT_EQ(static_cast<size_t>(kFrames), receiver.sink.frames.size());
  // Repairs arrive late, so the frames are not in order until the map sorts them. The map also
  // merges equal numbers: the size check after it rules out one frame delivered twice making up
  // for another that is missing.
  std::map<uint16_t, Bytes> by_number(receiver.sink.frames.begin(), receiver.sink.frames.end());
  ASSERT_EQ(static_cast<size_t>(kFrames), by_number.size());
  size_t i = 0;
  for (const auto& frame : by_number) {
    // Numbering starts at 1 and the frames have to take consecutive numbers, so the entry at index
    // 0 is number 1.
    EXPECT_EQ(i + 1, frame.first);
    EXPECT_EQ(sent[i], frame.second) << "frame " << i;
    ++i;
  }
}

}  // namespace
}  // namespace webrtc
