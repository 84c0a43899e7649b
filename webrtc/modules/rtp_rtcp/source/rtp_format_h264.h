#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_FORMAT_H264_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_FORMAT_H264_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "webrtc/modules/rtp_rtcp/source/h264_parameter_set_readers.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_format.h"

namespace webrtc {

// Cuts one H.264 access unit (its NAL units, as the fragmentation header
// lists them without start codes) into single NAL unit, STAP-A and FU-A
// payloads. Every SPS goes through the VUI rewriter first and is sent
// rewritten when the rewriter made a copy.
//
// Packetization policy: only a NAL unit under 301 bytes (the last counting
// the last-packet reduction) starts a STAP-A, which then takes the following
// units while they fit; any other unit goes out as at least two FU-A
// fragments of nearly equal size.
class RtpPacketizerH264 : public RtpPacketizer {
 public:
  // `max_payload_len` above `last_packet_reduction_len` (checked).
  RtpPacketizerH264(size_t max_payload_len, size_t last_packet_reduction_len,
                    H264PacketizationMode packetization_mode,
                    const H264ParameterSetReaders& readers = H264ParameterSetReaders::Default());

  // 0, with an error line, for a frame with an empty NAL unit, a unit
  // outside the payload or one the packet size cannot carry.
  size_t SetPayloadData(const uint8_t* payload, size_t payload_size,
                        const RTPFragmentationHeader* fragmentation) override;
  bool NextPacket(rtp::Packet* packet) override;
  ProtectionType GetProtectionType() override { return kProtectedPacket; }
  StorageType GetStorageType(uint32_t /*retransmission_settings*/) override { return kAllowRetransmission; }
  std::string ToString() override { return "RtpPacketizerH264"; }

 private:
  struct Fragment {
    const uint8_t* buffer = nullptr;  // Header byte first.
    size_t length = 0;
    std::unique_ptr<std::vector<uint8_t>> tmp_buffer;  // A rewritten SPS `buffer` points into.
  };
  struct PacketUnit {
    const uint8_t* data;
    size_t length;
    bool first_fragment;
    bool last_fragment;
    bool aggregated;
    uint8_t header;  // The NAL unit's own header byte.
  };

  // False, with the line, when the NAL units cannot be sent as planned.
  bool CheckFragments(size_t payload_size, const RTPFragmentationHeader& fragmentation) const;
  void AddFragment(const uint8_t* buffer, size_t length, size_t offset, size_t access_unit_size);
  bool GeneratePackets();
  bool PacketizeSingleNalu(size_t fragment_index);
  // The index of the first fragment not taken.
  size_t PacketizeStapA(size_t fragment_index);
  void PacketizeFuA(size_t fragment_index);
  size_t ReductionFor(size_t fragment_index) const;
  bool NextAggregatePacket(rtp::Packet* packet);
  bool NextFragmentPacket(rtp::Packet* packet);

  const size_t max_payload_len_;
  const size_t last_packet_reduction_len_;
  size_t num_packets_left_ = 0;
  const H264PacketizationMode packetization_mode_;
  const H264ParameterSetReaders& readers_;
  std::vector<Fragment> input_fragments_;
  std::vector<PacketUnit> packets_;
  size_t next_packet_ = 0;
};

// Reads one H.264 payload (single NAL unit, STAP-A or FU-A). Hands out an
// FU-A start with its NAL header rebuilt, and a payload whose SPS the VUI
// rewriter rewrote, from its own buffer.
class RtpDepacketizerH264 : public RtpDepacketizer {
 public:
  explicit RtpDepacketizerH264(const H264ParameterSetReaders& readers = H264ParameterSetReaders::Default());

  bool Parse(ParsedPayload* parsed_payload, const uint8_t* payload, size_t payload_length) override;

 private:
  bool ProcessStapAOrSingleNalu(ParsedPayload* parsed_payload, const uint8_t* payload);
  bool ParseFuaNalu(ParsedPayload* parsed_payload, const uint8_t* payload);
  // The NAL unit at [start, end) of the payload; false when the packet
  // must be refused.
  bool ProcessNalu(ParsedPayload* parsed_payload, const uint8_t* payload, size_t payload_length, size_t start,
                   size_t end, bool first_unit, bool stap_a);
  // Parses the SPS at [start, end), taking a rewritten copy of the whole
  // payload into modified_buffer_.
  void ProcessSps(ParsedPayload* parsed_payload, const uint8_t* payload, size_t payload_length, size_t start,
                  size_t end, bool stap_a, NaluInfo* nalu);

  const H264ParameterSetReaders& readers_;
  size_t offset_ = 0;
  size_t length_ = 0;
  std::unique_ptr<std::vector<uint8_t>> modified_buffer_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_FORMAT_H264_H_
