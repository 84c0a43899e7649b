#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_SEND_TEST_FAKES_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_SEND_TEST_FAKES_H_

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "webrtc/api/call/transport.h"
#include "webrtc/modules/rtp_rtcp/include/paced_sender.h"
#include "webrtc/modules/rtp_rtcp/include/transport_feedback_observer.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_header_extension_map.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_packet.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_sender.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_sender_video.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace test {

// Keeps every RTP packet sent; fails the sends listed in `failing`.
class RecordingTransport : public Transport {
 public:
  bool SendRtp(const uint8_t* data, size_t length, const PacketOptions& options) override {
    // Counted before any check, so failed and unparsable sends also use up a number. With
    // `failing` = {2}, three valid sends leave `attempts` at 3 and two stored packets, the first
    // and the third.
    ++attempts;
    for (int failing_attempt : failing) {
      if (failing_attempt == attempts) return false;
    }
    rtp::Packet packet;
    if (!packet.Parse(data, length)) return false;
    // Runs once, on arrival, so `extensions` must be filled before the sends whose extensions a
    // test wants to read; packets already stored are not revisited.
    packet.IdentifyExtensions(extensions);
    packets.push_back(packet);
    // Pushed together with the packet, so index i in both vectors is the same send. A failed send
    // adds to neither and leaves no gap.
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

// Hands each datagram to a function.
class FunctionTransport : public Transport {
 public:
  // Must be set before the first datagram of its kind, because calling an empty std::function
  // throws std::bad_function_call. The pointer is passed on without a copy, so a function that
  // keeps the data must copy it.
  std::function<void(const uint8_t*, size_t)> rtp;
  std::function<void(const uint8_t*, size_t)> rtcp;
  bool SendRtp(const uint8_t* data, size_t length, const PacketOptions&) override {
    rtp(data, length);
    return true;
  }
  bool SendRtcp(const uint8_t* data, size_t length) override {
    rtcp(data, length);
    return true;
  }
};

// Counts what it is given, from any thread.
class CountingTransport : public Transport {
 public:
  bool SendRtp(const uint8_t*, size_t, const PacketOptions&) override {
    ++rtp;
    return true;
  }
  bool SendRtcp(const uint8_t*, size_t) override {
    ++rtcp;
    return true;
  }
  // Atomic so that simultaneous sends lose no increment. The two counters are independent: reading
  // both during traffic gives no common snapshot.
  std::atomic<int> rtp{0};
  std::atomic<int> rtcp{0};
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
    // Only the description of the packet arrives here, not its bytes, and nothing is sent as a
    // result. Entries stay in insertion order and are not removed.
    queued.push_back({priority, ssrc, sequence_number, capture_time_ms, bytes, retransmission});
  }
  std::vector<Queued> queued;
};

class CountingSequenceAllocator : public TransportSequenceNumberAllocator {
 public:
  // Returns the value before the increment, so the first number is 1. To test wraparound, set
  // `next` to 65535: the calls then give 65535, 0, 1.
  uint16_t AllocateSequenceNumber() override { return next++; }
  uint16_t next = 1;
};

class RecordingFeedbackObserver : public TransportFeedbackObserver {
 public:
  void AddPacket(uint32_t ssrc, uint16_t transport_sequence_number, size_t bytes,
                 const PacedPacketInfo&) override {
    // Grows in step with `added_bytes`, so equal indexes describe one packet. Packets of different
    // SSRCs share the one list.
    added.push_back(transport_sequence_number);
    added_bytes.push_back(bytes);
    (void)ssrc;
  }
  NetworkParameters GetNetworkParameters() override { return network_parameters; }
  // Feedback is dropped, so `network_parameters` changes only when the test assigns it.
  void OnTransportFeedback(const rtcp::TransportFeedback&) override {}
  std::vector<uint16_t> added;
  std::vector<size_t> added_bytes;  // the size each was noted with
  NetworkParameters network_parameters;  // What the controller answers.
};

class RecordingLossEstimator : public LossBasedEstimator {
 public:
  int LossBasedEstimatorOnPacketSent(const LossBasedSentPacket& packet) override {
    packets.push_back(packet);
    return 0;
  }
  std::vector<LossBasedSentPacket> packets;
};

// A video sender played by the test: each frame becomes `packets_per_frame`
// packets of `payload_bytes` sent through the RTP sender at low priority
// (the last with the marker), storage 1; every call is recorded.
class ScriptedVideoSender : public RTPSenderVideo {
 public:
  struct Frame {
    RtpVideoCodecTypes video_type;
    int frame_type;
    int8_t payload_type;
    uint32_t rtp_timestamp;
    int64_t capture_time_ms;
    size_t size;
  };

  // The sender is borrowed, not owned, and must still exist whenever SendVideo runs.
  explicit ScriptedVideoSender(RTPSender* sender) : sender_(sender) {}

  bool SendVideo(RtpVideoCodecTypes video_type, int frame_type, int8_t payload_type, uint32_t rtp_timestamp,
                 int64_t capture_time_ms, const uint8_t*, size_t size, const RTPFragmentationHeader*,
                 const RTPVideoHeader*) override {
    // Recorded before any packet is built, so a frame that fails below is still listed. `size` is
    // kept only here: with 3 packets of 100 bytes, the frame yields 300 payload bytes whatever its
    // size.
    frames.push_back({video_type, frame_type, payload_type, rtp_timestamp, capture_time_ms, size});
    for (int i = 0; i < packets_per_frame; ++i) {
      std::unique_ptr<rtp::PacketToSend> packet = sender_->AllocatePacket();
      packet->SetPayloadType(static_cast<uint8_t>(payload_type));
      packet->SetTimestamp(rtp_timestamp);
      // True only for the last index: with three packets, i = 2. If `packets_per_frame` is 0,
      // nothing is sent and `result` is returned.
      packet->SetMarker(i + 1 == packets_per_frame);
      packet->set_capture_time_ms(capture_time_ms);
      packet->AllocatePayload(payload_bytes);
      // Must come before the move below, which gives the packet away. A refusal ends the frame at
      // once, though its earlier packets have already been handed over.
      if (!sender_->AssignSequenceNumber(packet.get())) return false;
      sender_->SendToNetwork(std::move(packet), 1, PacedSender::kLowPriority);
    }
    return result;
  }
  void SetVideoCodecType(RtpVideoCodecTypes type) override { codec_type = type; }
  RtpVideoCodecTypes VideoCodecType() const override { return codec_type; }
  void SetUlpfecConfig(int red, int ulpfec) override { ulpfec_config = {red, ulpfec}; }
  void SetRsfecConfig(int red, int rsfec) override { rsfec_config = {red, rsfec}; }
  void SetFecParameters(const FecProtectionParams& delta, const FecProtectionParams& key) override {
    delta_params = delta;
    key_params = key;
  }
  int32_t RegisterRtpHeaderExtension(RTPExtensionType type, uint8_t) override {
    // Refuses a single type, which lets a test exercise the failure path of registration; the id
    // is ignored.
    return type == refused_extension ? -1 : 0;
  }
  int32_t DeregisterRtpHeaderExtension(RTPExtensionType) override { return 0; }
  std::optional<uint32_t> FlexfecSsrc() const override { return flexfec_ssrc; }
  uint32_t VideoBitrateSent() const override { return video_bitrate; }
  uint32_t FecOverheadRate() const override { return fec_bitrate; }
  int SelectiveRetransmissions() const override { return retransmission_settings; }
  void SetSelectiveRetransmissions(int settings) override { retransmission_settings = settings; }
  // Appends, so the full history is kept, unlike the setters above, which keep just the latest
  // values.
  void OnChangedNetworkParameters(const NetworkParameters& parameters) override {
    network_parameters.push_back(parameters);
  }

  // The script.
  int packets_per_frame = 1;
  size_t payload_bytes = 100;
  bool result = true;
  RTPExtensionType refused_extension = kRtpExtensionNone;
  std::optional<uint32_t> flexfec_ssrc;
  uint32_t video_bitrate = 0;
  uint32_t fec_bitrate = 0;
  // What it was told.
  std::vector<Frame> frames;
  RtpVideoCodecTypes codec_type = kRtpVideoGeneric;
  // The -1 pair shows that no configuration call has come yet, as long as the test's own values
  // differ from it.
  std::pair<int, int> ulpfec_config{-1, -1};
  std::pair<int, int> rsfec_config{-1, -1};
  FecProtectionParams delta_params;
  FecProtectionParams key_params;
  int retransmission_settings = 0xFF;
  std::vector<NetworkParameters> network_parameters;

 private:
  RTPSender* const sender_;
};

// Makes one ScriptedVideoSender and keeps a pointer to it.
class ScriptedVideoSenderFactory : public RTPSenderVideoFactory {
 public:
  std::unique_ptr<RTPSenderVideo> Create(RTPSender* sender, Clock*) override {
    std::unique_ptr<ScriptedVideoSender> video(new ScriptedVideoSender(sender));
    // Copied at creation; to alter it afterwards, change the field on `made`, not on the factory.
    video->flexfec_ssrc = flexfec_ssrc;
    // Taken before ownership leaves with the return value. The pointer is valid only while the
    // caller keeps the sender alive, and another Create replaces it.
    made = video.get();
    return video;
  }
  std::optional<uint32_t> flexfec_ssrc;  // Given to the sender it makes.
  ScriptedVideoSender* made = nullptr;
};

// Records what the send-side observers are told.
class RecordingSendObservers : public BitrateStatisticsObserver,
                               public FrameCountObserver,
                               public SendSideDelayObserver,
                               public SendPacketObserver,
                               public OverheadObserver,
                               public RtpPacketEventLog,
                               public StreamDataCountersCallback {
 public:
  struct Bitrates {
    uint32_t total;
    uint32_t retransmit;
    uint32_t ssrc;
  };
  struct Delays {
    int average_ms;
    int max_ms;
  };
  struct SentPacket {
    uint16_t packet_id;
    int64_t capture_time_ms;
    uint32_t ssrc;
  };

  void Notify(uint32_t total, uint32_t retransmit, uint32_t ssrc) override {
    bitrates.push_back({total, retransmit, ssrc});
  }
  void FrameCountUpdated(const FrameCounts& counts, uint32_t) override { frame_counts.push_back(counts); }
  void SendSideDelayUpdated(int average_ms, int max_ms, uint32_t) override { delays.push_back({average_ms, max_ms}); }
  void OnSendPacket(uint16_t packet_id, int64_t capture_time_ms, uint32_t ssrc) override {
    sent_packets.push_back({packet_id, capture_time_ms, ssrc});
  }
  void OnOverheadChanged(size_t bytes) override { overheads.push_back(bytes); }
  void LogOutgoingRtpHeader(const uint8_t*, size_t header_length, int probe_cluster_id) override {
    logged_headers.emplace_back(header_length, probe_cluster_id);
  }
  void LogOutgoingRtcpPacket(const uint8_t*, size_t length) override { logged_rtcp_lengths.push_back(length); }
  // Overwrites, so only the latest counters remain, whichever SSRC they belong to; the other
  // callbacks append.
  void DataCountersUpdated(const StreamDataCounters& counters, uint32_t) override { last_counters = counters; }

  std::vector<Bitrates> bitrates;
  std::vector<FrameCounts> frame_counts;
  std::vector<Delays> delays;
  std::vector<SentPacket> sent_packets;
  std::vector<size_t> overheads;
  std::vector<std::pair<size_t, int>> logged_headers;
  std::vector<size_t> logged_rtcp_lengths;
  StreamDataCounters last_counters;
};

// NACKs `numbers` every 5 ms for `flood_ms` with no RTT to space resends;
// the bytes sent after the first NACK. The limiter admits everything in the
// first millisecond of its window, before it knows a rate, so the first NACK
// passes whole (a known miss) and is not counted.
inline size_t FloodedResendBytes(RTPSender* sender, SimulatedClock* clock,
                                 RecordingTransport* transport,
                                 const std::vector<uint16_t>& numbers, int64_t flood_ms) {
  sender->OnReceivedNACK(numbers, 0);
  // Also covers packets stored before this function was called, so a transport with earlier
  // traffic can be passed in.
  const size_t first_burst = transport->packets.size();
  // With `flood_ms` = 20, t takes 5, 10 and 15: three more NACKs, and the clock ends 15 ms later.
  // With 5 or less the loop is skipped and the result is 0.
  for (int64_t t = 5; t < flood_ms; t += 5) {
    clock->AdvanceTimeMilliseconds(5);
    sender->OnReceivedNACK(numbers, 0);
  }
  size_t bytes = 0;
  for (size_t i = first_burst; i < transport->packets.size(); ++i) {
    // Sums whole packets, not just payloads, and takes everything the transport stored since the
    // first burst, so no other media should be sent meanwhile.
    bytes += transport->packets[i].Size();
  }
  return bytes;
}

}  // namespace test
}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_SEND_TEST_FAKES_H_
