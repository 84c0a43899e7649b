/*
 * Converts a sender report between its fields and big-endian wire bytes. Parse checks the size
 * once and then reads at fixed offsets; Create reserves room, writes the header and then the same
 * layout. The report block list ties them together: its size sets the header count and
 * BlockLength().
 */
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/sender_report.h"

#include "webrtc/rtc_base/byte_io.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/common_header.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace rtcp {

// Before C++17 a static constexpr member needs a definition outside the class when it is odr-used,
// for example bound to a reference.
constexpr uint8_t SenderReport::kPacketType;
constexpr size_t SenderReport::kMaxNumberOfReportBlocks;
constexpr size_t SenderReport::kSenderInfoLength;

//    0                   1                   2                   3
//   +=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+
//  0|V=2|P|    RC   |   PT=SR=200   |             length            |
//  4|                         SSRC of sender                        |
//  8|              NTP timestamp, most significant word             |
// 12|             NTP timestamp, least significant word             |
// 16|                         RTP timestamp                         |
// 20|                     sender's packet count                     |
// 24|                      sender's octet count                     |
// 28|                         report blocks                         |
bool SenderReport::Parse(const CommonHeader& packet) {
  const uint8_t report_block_count = packet.count();
  // Checked before the first assignment, so a packet refused here leaves the fields as they were.
  // A count of 2 needs 24 + 2 * 24 = 72 payload bytes. Bytes after the counted blocks are accepted
  // and not read.
  if (packet.payload_size_bytes() < kSenderInfoLength + report_block_count * ReportBlock::kLength) {
    RTC_LOG(LS_WARNING) << "Packet is too small to contain all the data.";
    return false;
  }
  const uint8_t* const payload = packet.payload();
  // Payload offsets are 4 less than those in the diagram, because the payload starts after the
  // RTCP header.
  sender_ssrc_ = ByteReader<uint32_t>::ReadBigEndian(&payload[0]);
  uint32_t seconds = ByteReader<uint32_t>::ReadBigEndian(&payload[4]);
  uint32_t fractions = ByteReader<uint32_t>::ReadBigEndian(&payload[8]);
  ntp_ = NtpTime(seconds, fractions);
  rtp_timestamp_ = ByteReader<uint32_t>::ReadBigEndian(&payload[12]);
  sender_packet_count_ = ByteReader<uint32_t>::ReadBigEndian(&payload[16]);
  sender_octet_count_ = ByteReader<uint32_t>::ReadBigEndian(&payload[20]);
  // Resizing to the new count also drops surplus blocks from an earlier Parse or AddReportBlock.
  report_blocks_.resize(report_block_count);
  const uint8_t* next_block = payload + kSenderInfoLength;
  for (ReportBlock& block : report_blocks_) {
    block.Parse(next_block, ReportBlock::kLength);
    next_block += ReportBlock::kLength;
  }
  return true;
}

bool SenderReport::AddReportBlock(const ReportBlock& block) {
  // The count has 5 bits in the header, so a 32nd block could not be announced.
  if (report_blocks_.size() >= kMaxNumberOfReportBlocks) {
    RTC_LOG(LS_WARNING) << "Max report blocks reached.";
    return false;
  }
  report_blocks_.push_back(block);
  return true;
}

size_t SenderReport::BlockLength() const {
  // Two blocks give 4 + 24 + 48 = 76 bytes.
  return kHeaderLength + kSenderInfoLength + report_blocks_.size() * ReportBlock::kLength;
}

bool SenderReport::Create(uint8_t* packet, size_t* index, size_t max_length,
                          PacketReadyCallback* callback) const {
  if (!MakeRoom(packet, index, max_length, callback))
    return false;
  // CreateHeader moves *index past the header, so the payload pointer must be taken after it.
  CreateHeader(report_blocks_.size(), kPacketType, HeaderLength(), packet, index);
  uint8_t* const payload = &packet[*index];
  ByteWriter<uint32_t>::WriteBigEndian(&payload[0], sender_ssrc_);
  ByteWriter<uint32_t>::WriteBigEndian(&payload[4], ntp_.seconds());
  ByteWriter<uint32_t>::WriteBigEndian(&payload[8], ntp_.fractions());
  ByteWriter<uint32_t>::WriteBigEndian(&payload[12], rtp_timestamp_);
  ByteWriter<uint32_t>::WriteBigEndian(&payload[16], sender_packet_count_);
  ByteWriter<uint32_t>::WriteBigEndian(&payload[20], sender_octet_count_);
  *index += kSenderInfoLength;
  // Blocks go out in the order they were added, and Parse restores them in that order.
  for (const ReportBlock& block : report_blocks_) {
    block.Create(&packet[*index]);
    *index += ReportBlock::kLength;
  }
  return true;
}

}  // namespace rtcp
}  // namespace webrtc
