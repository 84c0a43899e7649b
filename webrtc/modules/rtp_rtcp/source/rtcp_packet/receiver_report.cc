/*
 * Reads and writes receiver reports: the reporter's SSRC followed by fixed-size report blocks. The
 * number of blocks is not stored in the payload but in the packet header, so Parse takes it from
 * there and Create passes it to CreateHeader.
 */
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/receiver_report.h"

#include "webrtc/rtc_base/byte_io.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/common_header.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace rtcp {

constexpr uint8_t ReceiverReport::kPacketType;
constexpr size_t ReceiverReport::kMaxNumberOfReportBlocks;

bool ReceiverReport::Parse(const CommonHeader& packet) {
  const uint8_t report_block_count = packet.count();
  // Checked before any member changes. Two blocks need 4 + 2 * 24 = 52 bytes; bytes after the last
  // block are tolerated and not read.
  if (packet.payload_size_bytes() < 4 + report_block_count * ReportBlock::kLength) {
    RTC_LOG(LS_WARNING) << "Packet is too small to contain all the data.";
    return false;
  }
  sender_ssrc_ = ByteReader<uint32_t>::ReadBigEndian(packet.payload());
  // Drops blocks from an earlier use; a count of zero leaves the list empty.
  report_blocks_.resize(report_block_count);
  const uint8_t* next_block = packet.payload() + 4;
  for (ReportBlock& block : report_blocks_) {
    block.Parse(next_block, ReportBlock::kLength);
    next_block += ReportBlock::kLength;
  }
  return true;
}

bool ReceiverReport::AddReportBlock(const ReportBlock& block) {
  // The header's count field has five bits, so a 32nd block could not be announced.
  if (report_blocks_.size() >= kMaxNumberOfReportBlocks) {
    RTC_LOG(LS_WARNING) << "Max report blocks reached.";
    return false;
  }
  report_blocks_.push_back(block);
  return true;
}

bool ReceiverReport::Create(uint8_t* packet, size_t* index, size_t max_length,
                            PacketReadyCallback* callback) const {
  if (!MakeRoom(packet, index, max_length, callback))
    return false;
  CreateHeader(report_blocks_.size(), kPacketType, HeaderLength(), packet, index);
  ByteWriter<uint32_t>::WriteBigEndian(&packet[*index], sender_ssrc_);
  *index += 4;
  for (const ReportBlock& block : report_blocks_) {
    block.Create(&packet[*index]);
    *index += ReportBlock::kLength;
  }
  return true;
}

}  // namespace rtcp
}  // namespace webrtc
