#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_TRANSPORT_FEEDBACK_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_TRANSPORT_FEEDBACK_H_

#include <vector>

#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/common_feedback.h"

namespace webrtc {
namespace rtcp {

class CommonHeader;

// Transport-wide congestion control feedback (transport-layer format 15):
// which transport-wide sequence numbers arrived, and when, relative to a base
// time in 64 ms ticks, with receive deltas in 250 us ticks.
class TransportFeedback : public CommonFeedback {
 public:
  class ReceivedPacket {
   public:
    // `large_delta`: the delta takes two bytes on the wire. A peer may send
    // a small delta in two bytes; it is written back as it came.
    ReceivedPacket(uint16_t sequence_number, int16_t delta_ticks, bool large_delta)
        : sequence_number_(sequence_number), delta_ticks_(delta_ticks), large_delta_(large_delta) {}
    uint16_t sequence_number() const { return sequence_number_; }
    int16_t delta_ticks() const { return delta_ticks_; }
    int32_t delta_us() const { return delta_ticks_ * kDeltaScaleFactor; }
    bool large_delta() const { return large_delta_; }

   private:
    uint16_t sequence_number_;
    int16_t delta_ticks_;
    bool large_delta_;
  };
  static constexpr uint8_t kFeedbackMessageType = 15;
  static constexpr int kDeltaScaleFactor = 250;  // Receive delta tick, us.
  static constexpr int64_t kBaseScaleFactor = 64000;  // Base time tick, us.
  static constexpr size_t kMaxReportedPackets = 0xffff;

  TransportFeedback();
  TransportFeedback(const TransportFeedback&) = default;
  TransportFeedback& operator=(const TransportFeedback&) = default;

  // The first covered sequence number and the reference time the deltas start from.
  void SetBase(uint16_t base_sequence, int64_t ref_timestamp_us);
  void SetFeedbackSequenceNumber(uint8_t feedback_sequence) { feedback_seq_ = feedback_sequence; }
  // Covers `sequence_number` (and any missing before it) as received at
  // `timestamp_us`; false, leaving the packet as it was apart from missing
  // numbers already covered, when it does not fit.
  bool AddReceivedPacket(uint16_t sequence_number, int64_t timestamp_us);

  uint16_t GetBaseSequence() const { return base_seq_no_; }
  int64_t GetBaseTimeUs() const { return static_cast<int64_t>(base_time_ticks_) * kBaseScaleFactor; }
  uint16_t GetPacketStatusCount() const { return num_seq_no_; }
  uint8_t GetFeedbackSequenceNumber() const { return feedback_seq_; }
  const std::vector<ReceivedPacket>& GetReceivedPackets() const { return packets_; }

  // False, leaving the packet cleared, when the payload is malformed.
  bool Parse(const CommonHeader& packet);

  size_t BlockLength() const override { return (size_bytes_ + 3) & ~static_cast<size_t>(3); }
  // False when nothing is covered or the packet cannot fit.
  bool Create(uint8_t* packet, size_t* index, size_t max_length,
              PacketReadyCallback* callback) const override;

 private:
  // The open status chunk: up to 14 delta sizes stored, a run up to 8191.
  class LastChunk {
   public:
    LastChunk() { Clear(); }
    bool Empty() const { return size_ == 0; }
    void Clear();
    // Whether `delta_size` fits without emitting the chunk.
    bool CanAdd(uint8_t delta_size) const;
    void Add(uint8_t delta_size);
    // Emits a full chunk, keeping the sizes a two-bit vector left over.
    uint16_t Emit();
    // The chunk as it stands, for the end of the packet.
    uint16_t EncodeLast() const;
    // Reads `chunk`, taking at most `max_size` delta sizes.
    void Decode(uint16_t chunk, size_t max_size);
    void AppendTo(std::vector<uint8_t>* deltas) const;

   private:
    static constexpr size_t kMaxRunLengthCapacity = 0x1fff;
    static constexpr size_t kMaxOneBitCapacity = 14;
    static constexpr size_t kMaxTwoBitCapacity = 7;
    static constexpr size_t kMaxVectorCapacity = kMaxOneBitCapacity;

    uint16_t EncodeOneBit() const;
    uint16_t EncodeTwoBit(size_t size) const;
    uint16_t EncodeRunLength() const;
    void DecodeOneBit(uint16_t chunk, size_t max_size);
    void DecodeTwoBit(uint16_t chunk, size_t max_size);
    void DecodeRunLength(uint16_t chunk, size_t max_size);

    uint8_t delta_sizes_[kMaxVectorCapacity];
    size_t size_;
    bool all_same_;
    bool has_large_delta_;
  };

  // Adds one covered sequence number's delta size: 0 lost, 1 small, 2 large.
  bool AddDeltaSize(uint8_t delta_size);
  void Clear();

  uint16_t base_seq_no_;
  uint16_t num_seq_no_;
  int32_t base_time_ticks_;
  uint8_t feedback_seq_;
  int64_t last_timestamp_us_;
  std::vector<ReceivedPacket> packets_;
  std::vector<uint16_t> encoded_chunks_;
  LastChunk last_chunk_;
  size_t size_bytes_;
};

}  // namespace rtcp
}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_TRANSPORT_FEEDBACK_H_
