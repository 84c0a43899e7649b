/*
 * Declares the sender report packet, which is filled either through the setters and AddReportBlock
 * or by Parse, and written by Create. All state is held by value, and unset numeric fields go out
 * as zero.
 */
#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_SENDER_REPORT_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_SENDER_REPORT_H_

#include <vector>

#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/report_block.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/rtcp_packet.h"
#include "webrtc/system_wrappers/include/ntp_time.h"

namespace webrtc {
namespace rtcp {

class CommonHeader;

// Sender report (RFC 3550 6.4.1): sender information and up to 31 blocks.
class SenderReport : public RtcpPacket {
 public:
  static constexpr uint8_t kPacketType = 200;
  // 0x1f is 31, the largest number that fits the 5-bit count of the RTCP header.
  static constexpr size_t kMaxNumberOfReportBlocks = 0x1f;

  // False, leaving the packet unusable, when the payload is malformed.
  bool Parse(const CommonHeader& packet);

  void SetSenderSsrc(uint32_t ssrc) { sender_ssrc_ = ssrc; }
  void SetNtp(NtpTime ntp) { ntp_ = ntp; }
  void SetRtpTimestamp(uint32_t rtp_timestamp) { rtp_timestamp_ = rtp_timestamp; }
  void SetPacketCount(uint32_t packet_count) { sender_packet_count_ = packet_count; }
  void SetOctetCount(uint32_t octet_count) { sender_octet_count_ = octet_count; }
  // False, with "Max report blocks reached.", when 31 blocks are present.
  bool AddReportBlock(const ReportBlock& block);

  uint32_t sender_ssrc() const { return sender_ssrc_; }
  NtpTime ntp() const { return ntp_; }
  uint32_t rtp_timestamp() const { return rtp_timestamp_; }
  uint32_t sender_packet_count() const { return sender_packet_count_; }
  uint32_t sender_octet_count() const { return sender_octet_count_; }
  // The reference follows later changes; AddReportBlock or Parse may reallocate the vector and
  // invalidate iterators into it.
  const std::vector<ReportBlock>& report_blocks() const { return report_blocks_; }

  // Grows with each added block, so a size taken before AddReportBlock is out of date afterwards.
  size_t BlockLength() const override;
  bool Create(uint8_t* packet, size_t* index, size_t max_length,
              PacketReadyCallback* callback) const override;

 private:
  // Sender SSRC 4, NTP time 8, RTP timestamp 4, packet count 4 and octet count 4 bytes: 24 in all,
  // without the 4-byte header.
  static constexpr size_t kSenderInfoLength = 24;

  uint32_t sender_ssrc_ = 0;
  NtpTime ntp_;
  uint32_t rtp_timestamp_ = 0;
  uint32_t sender_packet_count_ = 0;
  uint32_t sender_octet_count_ = 0;
  std::vector<ReportBlock> report_blocks_;
};

}  // namespace rtcp
}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_SENDER_REPORT_H_
