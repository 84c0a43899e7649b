#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_FORWARD_ERROR_CORRECTION_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_FORWARD_ERROR_CORRECTION_H_

#include <stddef.h>
#include <stdint.h>

#include <list>
#include <memory>
#include <vector>

#include "webrtc/modules/rtp_rtcp/source/fec_packet_mask.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

namespace webrtc {

class FecHeaderParser;
class FecHeaderBuilder;

// The XOR parity erasure code, in the ULPFEC (RFC 5109, carried in RED) or
// the FlexFEC (draft 03, own RTP stream) wire form, fixed at creation.
//
// Send side: EncodeFec turns one block of at most 48 media packets into FEC
// packets held in buffers the instance owns and reuses, so encoding
// allocates nothing. Receive side: DecodeFec takes media and FEC packets
// and rebuilds the media packets one FEC packet lacks; the FEC packets stay
// between calls (at most 48), the caller keeps the recovered list (at most
// 48). The 12-byte fixed RTP header is never protected as payload.
// No lock: one owner serialises the calls.
class ForwardErrorCorrection {
 public:
  static constexpr size_t kMaxMediaPackets = 48;
  static constexpr size_t kMaxFecPackets = 48;
  static constexpr size_t kMaxPacketLength = 1500;
  static constexpr size_t kRtpHeaderSize = 12;
  // Recovered packets longer than a typical IP payload are dropped.
  static constexpr size_t kMaxRecoveredLength = 1488;

  // One packet's bytes, shared by reference count.
  class Packet {
   public:
    Packet() = default;
    Packet(const Packet&) = delete;
    Packet& operator=(const Packet&) = delete;
    // The new count.
    int32_t AddRef() { return ++ref_count_; }
    // The new count; the packet is deleted at 0.
    int32_t Release();

    size_t length = 0;
    uint8_t data[kMaxPacketLength] = {};

   private:
    int32_t ref_count_ = 0;
  };

  // A packet handed to DecodeFec: media (a whole RTP packet) or FEC (the
  // FEC header and payload only).
  struct ReceivedPacket {
    uint32_t ssrc = 0;
    uint16_t seq_num = 0;
    bool is_fec = false;
    rtc::scoped_refptr<Packet> pkt;
  };

  // A media packet known to the decoder; `was_recovered` when rebuilt,
  // `returned` once handed on.
  struct RecoveredPacket {
    bool was_recovered = false;
    bool returned = false;
    uint32_t ssrc = 0;
    uint16_t seq_num = 0;
    rtc::scoped_refptr<Packet> pkt;
  };

  // A media packet an FEC packet covers; `pkt` null until known.
  struct ProtectedPacket {
    uint32_t ssrc = 0;
    uint16_t seq_num = 0;
    rtc::scoped_refptr<Packet> pkt;
  };

  // A received FEC packet with what its header says.
  struct ReceivedFecPacket {
    std::vector<ProtectedPacket> protected_packets;  // Sorted by number.
    uint32_t ssrc = 0;
    uint16_t seq_num = 0;
    // Filled by the header parser.
    uint32_t protected_ssrc = 0;
    uint16_t seq_num_base = 0;
    size_t packet_mask_offset = 0;
    size_t packet_mask_size = 0;
    size_t fec_header_size = 0;
    size_t protection_length = 0;
    rtc::scoped_refptr<Packet> pkt;
  };

  using PacketList = std::list<std::unique_ptr<Packet>>;
  using ReceivedPacketList = std::list<std::unique_ptr<ReceivedPacket>>;
  using RecoveredPacketList = std::list<std::unique_ptr<RecoveredPacket>>;
  using ReceivedFecPacketList = std::list<std::unique_ptr<ReceivedFecPacket>>;

  // ULPFEC; `ssrc` is the protected media SSRC (0 on the send side).
  static std::unique_ptr<ForwardErrorCorrection> CreateUlpfec(uint32_t ssrc);
  // FlexFEC for the FEC stream `ssrc` protecting `protected_media_ssrc`.
  static std::unique_ptr<ForwardErrorCorrection> CreateFlexfec(uint32_t ssrc,
                                                               uint32_t protected_media_ssrc);
  virtual ~ForwardErrorCorrection();
  ForwardErrorCorrection(const ForwardErrorCorrection&) = delete;
  ForwardErrorCorrection& operator=(const ForwardErrorCorrection&) = delete;

  // Protects `media_packets` (one block, sending order, whole RTP packets)
  // with NumFecPackets of them; the FEC packets appended to `fec_packets`
  // stay valid until the next call. 0, or -1 (logged, nothing appended)
  // for more than 48 packets, a packet shorter than a header or too long
  // for an FEC packet, or a block spanning more than 48 numbers.
  int EncodeFec(const PacketList& media_packets, uint8_t protection_factor,
                int num_important_packets, bool use_unequal_protection, FecMaskType fec_mask_type,
                std::list<Packet*>* fec_packets);
  // (n x factor + 128) >> 8, at least 1 when the factor is not 0.
  static int NumFecPackets(int num_media_packets, int protection_factor);
  size_t MaxPacketOverhead() const;

  // Consumes every packet of `received_packets`; `recovered_packets` (the
  // caller's, kept between calls) holds the media packets known so far in
  // sequence order, new rebuilt ones with was_recovered and not returned.
  // Always 0: a bad FEC packet is dropped with its line.
  int DecodeFec(ReceivedPacketList* received_packets, RecoveredPacketList* recovered_packets);
  // Empties `recovered_packets` and the received FEC packets.
  void ResetState(RecoveredPacketList* recovered_packets);

  // The number of FEC packets held for decoding (for tests and bounds).
  size_t NumReceivedFecPackets() const { return received_fec_packets_.size(); }

  static uint16_t ParseSequenceNumber(const uint8_t* packet);
  static uint32_t ParseSsrc(const uint8_t* packet);

 protected:
  ForwardErrorCorrection(std::unique_ptr<FecHeaderParser> parser,
                         std::unique_ptr<FecHeaderBuilder> builder,
                         uint32_t protected_media_ssrc);

  // XORs the masked media packets into the first `num_fec_packets` FEC
  // packets (payloads and header recovery fields).
  virtual void GenerateFecPayloads(const PacketList& media_packets, size_t num_fec_packets);

 private:
  // Spreads the packet masks over the sequence numbers the block spans;
  // false when it spans more than 48.
  bool InsertZerosInPacketMasks(const PacketList& media_packets, size_t num_fec_packets);
  void FinalizeFecHeaders(size_t num_fec_packets, uint32_t media_ssrc, uint16_t seq_num_base);

  void InsertPacket(std::unique_ptr<ReceivedPacket> received_packet,
                    RecoveredPacketList* recovered_packets);
  void InsertMediaPacket(RecoveredPacketList* recovered_packets,
                         std::unique_ptr<ReceivedPacket> received_packet);
  void InsertFecPacket(const RecoveredPacketList& recovered_packets,
                       std::unique_ptr<ReceivedPacket> received_packet);
  // Gives a newly known media packet to the FEC packets that cover it.
  void UpdateCoveringFecPackets(const RecoveredPacket& packet);
  void AttemptRecovery(RecoveredPacketList* recovered_packets);
  // The rebuilt packet, or null (logged) when `fec_packet` cannot give it.
  std::unique_ptr<RecoveredPacket> RecoverPacket(const ReceivedFecPacket& fec_packet);
  void DiscardOldRecoveredPackets(RecoveredPacketList* recovered_packets);
  static int NumCoveredPacketsMissing(const ReceivedFecPacket& fec_packet);

  const uint32_t protected_media_ssrc_;
  const std::unique_ptr<FecHeaderParser> fec_header_parser_;
  const std::unique_ptr<FecHeaderBuilder> fec_header_builder_;

  Packet generated_fec_packets_[kMaxFecPackets];
  ReceivedFecPacketList received_fec_packets_;

  uint8_t packet_masks_[kMaxFecPackets * kFecPacketMaskMaxSize];
  uint8_t tmp_packet_masks_[kMaxFecPackets * kFecPacketMaskMaxSize];
  size_t packet_mask_size_ = 0;
};

// Reads the FEC header of one form into a received FEC packet.
class FecHeaderParser {
 public:
  virtual ~FecHeaderParser() = default;
  size_t max_media_packets() const { return max_media_packets_; }
  size_t max_fec_packets() const { return max_fec_packets_; }
  // False (logged where the form says so) when the header is refused.
  virtual bool ReadFecHeader(ForwardErrorCorrection::ReceivedFecPacket* fec_packet) const = 0;

 protected:
  FecHeaderParser(size_t max_media_packets, size_t max_fec_packets)
      : max_media_packets_(max_media_packets), max_fec_packets_(max_fec_packets) {}

 private:
  const size_t max_media_packets_;
  const size_t max_fec_packets_;
};

// Writes the FEC header of one form into a generated FEC packet.
class FecHeaderBuilder {
 public:
  virtual ~FecHeaderBuilder() = default;
  size_t max_media_packets() const { return max_media_packets_; }
  size_t max_fec_packets() const { return max_fec_packets_; }
  size_t max_packet_overhead() const { return max_packet_overhead_; }
  // The mask size the header will carry for this mask.
  virtual size_t MinPacketMaskSize(const uint8_t* packet_mask, size_t packet_mask_size) const = 0;
  virtual size_t FecHeaderSize(size_t packet_mask_size) const = 0;
  // Writes the header fields around the recovery fields already XORed in.
  virtual void FinalizeFecHeader(uint32_t media_ssrc, uint16_t seq_num_base,
                                 const uint8_t* packet_mask, size_t packet_mask_size,
                                 ForwardErrorCorrection::Packet* fec_packet) const = 0;

 protected:
  FecHeaderBuilder(size_t max_media_packets, size_t max_fec_packets, size_t max_packet_overhead)
      : max_media_packets_(max_media_packets),
        max_fec_packets_(max_fec_packets),
        max_packet_overhead_(max_packet_overhead) {}

 private:
  const size_t max_media_packets_;
  const size_t max_fec_packets_;
  const size_t max_packet_overhead_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_FORWARD_ERROR_CORRECTION_H_
