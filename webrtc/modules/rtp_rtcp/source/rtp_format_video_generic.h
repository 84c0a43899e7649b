/*
 * Declares the packetizer and depacketizer for the codec-neutral format, in which one flag byte
 * precedes each share of a frame. The packetizer is stateful: SetPayloadData must come before
 * NextPacket, which then uses up the plan. The depacketizer keeps no state between packets.
 */
#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_FORMAT_VIDEO_GENERIC_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_FORMAT_VIDEO_GENERIC_H_

#include <stddef.h>
#include <stdint.h>

#include <optional>
#include <string>

#include "webrtc/modules/rtp_rtcp/source/rtp_format.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_payload_splitter.h"

namespace webrtc {

// The codec-neutral format: one header byte (key frame, first packet of the
// frame) before each share of the frame.
constexpr uint8_t kGenericKeyFrameBit = 0x01;
constexpr uint8_t kGenericFirstPacketBit = 0x02;
constexpr size_t kGenericHeaderLength = 1;

class RtpPacketizerGeneric : public RtpPacketizer {
 public:
  RtpPacketizerGeneric(ReceivedFrameType frame_type, size_t max_payload_len,
                       size_t last_packet_reduction_len);

  size_t SetPayloadData(const uint8_t* payload, size_t payload_size,
                        const RTPFragmentationHeader* fragmentation) override;
  bool NextPacket(rtp::Packet* packet) override;
  ProtectionType GetProtectionType() override { return kProtectedPacket; }
  StorageType GetStorageType(uint32_t /*retransmission_settings*/) override { return kAllowRetransmission; }
  std::string ToString() override { return "RtpPacketizerGeneric"; }

 private:
  // The next unsent byte in the caller's buffer, not owned; payload_size_ counts the bytes left
  // from here.
  const uint8_t* payload_data_ = nullptr;
  size_t payload_size_ = 0;
  const size_t max_payload_len_;  // Without the header byte.
  const size_t last_packet_reduction_len_;
  const ReceivedFrameType frame_type_;
  // Empty until SetPayloadData, which is how NextPacket knows that there is no plan yet.
  std::optional<PayloadSplitter> splitter_;
  // Written in front of the next packet; loses the first-packet bit after the first one.
  uint8_t generic_header_ = 0;
};

class RtpDepacketizerGeneric : public RtpDepacketizer {
 public:
  bool Parse(ParsedPayload* parsed_payload, const uint8_t* payload, size_t payload_length) override;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_FORMAT_VIDEO_GENERIC_H_
