#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_SEND_TEST_FAKES_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_SEND_TEST_FAKES_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "webrtc/api/call/transport.h"
#include "webrtc/modules/rtp_rtcp/include/paced_sender.h"
#include "webrtc/modules/rtp_rtcp/include/transport_feedback_observer.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_header_extension_map.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_packet.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_sender.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace test {

// Keeps every RTP packet sent; fails the sends listed in `failing`.
class RecordingTransport : public Transport {
 public:
  bool SendRtp(const uint8_t* data, size_t length, const PacketOptions& options) override {
    ++attempts;
    for (int failing_attempt : failing) {
      if (failing_attempt == attempts) return false;
    }
    rtp::Packet packet;
    if (!packet.Parse(data, length)) return false;
    packet.IdentifyExtensions(extensions);
    packets.push_back(packet);
    packet_ids.push_back(options.packet_id);
    return true;
  }
  bool SendRtcp(const uint8_t* data, size_t length) override {
    rtcp.emplace_back(data, data + length);
    return true;
  }

  RtpHeaderExtensionMap extensions;  // Known when reading the packets.
  std::vector<int> failing;          // 1-based attempt numbers.
  int attempts = 0;
  std::vector<rtp::Packet> packets;
  std::vector<int> packet_ids;
  std::vector<std::vector<uint8_t>> rtcp;
};

// Records the pacer's queue; the test plays the pacer.
class RecordingPacer : public PacedSender {
 public:
  struct Queued {
    int priority;
    uint32_t ssrc;
    uint16_t sequence_number;
    int64_t capture_time_ms;
    size_t bytes;
    bool retransmission;
  };
  void InsertPacket(int priority, uint32_t ssrc, uint16_t sequence_number, int64_t capture_time_ms,
                    size_t bytes, bool retransmission) override {
    queued.push_back({priority, ssrc, sequence_number, capture_time_ms, bytes, retransmission});
  }
  std::vector<Queued> queued;
};

class CountingSequenceAllocator : public TransportSequenceNumberAllocator {
 public:
  uint16_t AllocateSequenceNumber() override { return next++; }
  uint16_t next = 1;
};

class RecordingFeedbackObserver : public TransportFeedbackObserver {
 public:
  void AddPacket(uint32_t ssrc, uint16_t transport_sequence_number, size_t bytes,
                 const PacedPacketInfo&) override {
    added.push_back(transport_sequence_number);
    (void)ssrc;
    (void)bytes;
  }
  NetworkParameters GetNetworkParameters() override { return NetworkParameters(); }
  void OnTransportFeedback(const rtcp::TransportFeedback&) override {}
  std::vector<uint16_t> added;
};

class RecordingLossEstimator : public LossBasedEstimator {
 public:
  int LossBasedEstimatorOnPacketSent(const LossBasedSentPacket& packet) override {
    packets.push_back(packet);
    return 0;
  }
  std::vector<LossBasedSentPacket> packets;
};

// NACKs `numbers` every 5 ms for `flood_ms` with no RTT to space resends;
// the bytes sent after the first NACK. The limiter admits everything in the
// first millisecond of its window, before it knows a rate, so the first NACK
// passes whole (a known miss) and is not counted.
inline size_t FloodedResendBytes(RTPSender* sender, SimulatedClock* clock,
                                 RecordingTransport* transport,
                                 const std::vector<uint16_t>& numbers, int64_t flood_ms) {
  sender->OnReceivedNACK(numbers, 0);
  const size_t first_burst = transport->packets.size();
  for (int64_t t = 5; t < flood_ms; t += 5) {
    clock->AdvanceTimeMilliseconds(5);
    sender->OnReceivedNACK(numbers, 0);
  }
  size_t bytes = 0;
  for (size_t i = first_burst; i < transport->packets.size(); ++i) {
    bytes += transport->packets[i].Size();
  }
  return bytes;
}

}  // namespace test
}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_SEND_TEST_FAKES_H_
