/*
 * Reads and writes the RTCP extended report, an SSRC followed by optional typed blocks. Parse
 * clears the old blocks, then walks the payload, checking that a block fits before handing it to
 * the parser for its type. Create writes the blocks that are set in a fixed order: RRTR, DLRR,
 * VoIP metric, target bitrate. The space it uses must match BlockLength.
 */
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/extended_reports.h"

#include "webrtc/rtc_base/byte_io.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/common_header.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace rtcp {

constexpr uint8_t ExtendedReports::kPacketType;
constexpr size_t ExtendedReports::kXrBaseLength;

//   0                   1                   2                   3
//  +=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+
//  |V=2|P|reserved |   PT=XR=207   |             length            |
//  |                              SSRC                             |
//  :                         report blocks                         :
// Each block: block type (8), type-specific (8), block length in words (16).
bool ExtendedReports::Parse(const CommonHeader& packet) {
  if (packet.payload_size_bytes() < kXrBaseLength) {
    RTC_LOG(LS_WARNING) << "Packet is too small to be an ExtendedReports packet.";
    return false;
  }
  sender_ssrc_ = ByteReader<uint32_t>::ReadBigEndian(packet.payload());
  // Clearing first keeps blocks from an earlier Parse on the same object out of this result. It
  // also matters for the duplicate checks, which would take an old block for a first one.
  rrtr_block_.reset();
  dlrr_.ClearItems();
  voip_metric_block_.reset();
  target_bitrate_.reset();

  const uint8_t* current_block = packet.payload() + kXrBaseLength;
  const uint8_t* const packet_end = packet.payload() + packet.payload_size_bytes();
  constexpr size_t kBlockHeaderSizeBytes = 4;
  // Fewer than 4 trailing bytes cannot hold a block header; they end the loop without an error.
  while (current_block + kBlockHeaderSizeBytes <= packet_end) {
    uint8_t block_type = ByteReader<uint8_t>::ReadBigEndian(current_block);
    uint16_t block_length = ByteReader<uint16_t>::ReadBigEndian(current_block + 2);
    // The length leaves out the block header, so a block of 3 words takes 4 + 12 = 16 bytes.
    const uint8_t* next_block = current_block + kBlockHeaderSizeBytes + block_length * 4;
    if (next_block > packet_end) {
      RTC_LOG(LS_WARNING) << "Report block in extended report packet is too big.";
      // Ends the walk because the start of the next block is unknown. Blocks read before this one
      // stay set although the result is false.
      return false;
    }
    switch (block_type) {
      case Rrtr::kBlockType:
        ParseRrtrBlock(current_block, block_length);
        break;
      case Dlrr::kBlockType:
        ParseDlrrBlock(current_block, block_length);
        break;
      case VoipMetric::kBlockType:
        ParseVoipMetricBlock(current_block, block_length);
        break;
      case TargetBitrate::kBlockType:
        // A later target bitrate block replaces an earlier one, whereas the RRTR and VoIP metric
        // parsers keep the first.
        target_bitrate_.emplace();
        target_bitrate_->Parse(current_block, block_length);
        break;
      default:
        // Peer data: the type is written as a number, never as a raw byte.
        RTC_LOG(LS_WARNING) << "Unknown extended report block type " << static_cast<int>(block_type);
        break;
    }
    // Moves on by the stated length whatever the block parser did, so an unknown or wrongly sized
    // block is skipped and the ones after it are still read.
    current_block = next_block;
  }
  return true;
}

void ExtendedReports::SetRrtr(const Rrtr& rrtr) {
  if (rrtr_block_)
    RTC_LOG(LS_WARNING) << "Rrtr already set, overwriting.";
  rrtr_block_.emplace(rrtr);
}

void ExtendedReports::SetVoipMetric(const VoipMetric& voip_metric) {
  if (voip_metric_block_)
    RTC_LOG(LS_WARNING) << "Voip metric already set, overwriting.";
  voip_metric_block_.emplace(voip_metric);
}

void ExtendedReports::SetTargetBitrate(const TargetBitrate& target_bitrate) {
  if (target_bitrate_)
    RTC_LOG(LS_WARNING) << "TargetBitrate already set, overwriting.";
  target_bitrate_.emplace(target_bitrate);
}

size_t ExtendedReports::BlockLength() const {
  // Must count the same blocks that Create writes, because the room, the header's length field and
  // the final check depend on it.
  return kHeaderLength + kXrBaseLength + (rrtr_block_ ? Rrtr::kLength : 0) + dlrr_.BlockLength() +
         (voip_metric_block_ ? VoipMetric::kLength : 0) +
         (target_bitrate_ ? target_bitrate_->BlockLength() : 0);
}

bool ExtendedReports::Create(uint8_t* packet, size_t* index, size_t max_length,
                             PacketReadyCallback* callback) const {
  if (!MakeRoom(packet, index, max_length, callback))
    return false;
  const size_t index_end = *index + BlockLength();
  CreateHeader(0, kPacketType, HeaderLength(), packet, index);
  ByteWriter<uint32_t>::WriteBigEndian(&packet[*index], sender_ssrc_);
  *index += 4;
  if (rrtr_block_) {
    rrtr_block_->Create(&packet[*index]);
    *index += Rrtr::kLength;
  }
  // Needs no condition: with an empty list Create writes nothing and BlockLength is 0.
  dlrr_.Create(&packet[*index]);
  *index += dlrr_.BlockLength();
  if (voip_metric_block_) {
    voip_metric_block_->Create(&packet[*index]);
    *index += VoipMetric::kLength;
  }
  if (target_bitrate_) {
    target_bitrate_->Create(&packet[*index]);
    *index += target_bitrate_->BlockLength();
  }
  // Stops the program if the bytes written differ from BlockLength, for example when a new block
  // is added to one method but not the other.
  RTC_CHECK_EQ(*index, index_end);
  return true;
}

void ExtendedReports::ParseRrtrBlock(const uint8_t* block, uint16_t block_length) {
  // Rrtr::Parse is not given a length, so the size must be checked here. A mismatch drops this
  // block but does not fail the packet.
  if (block_length != Rrtr::kBlockLengthInWords) {
    RTC_LOG(LS_WARNING) << "Incorrect rrtr block size " << block_length << " Should be "
                        << Rrtr::kBlockLengthInWords;
    return;
  }
  if (rrtr_block_) {
    RTC_LOG(LS_WARNING) << "Two rrtr blocks found in same Extended Report packet";
    return;
  }
  rrtr_block_.emplace();
  rrtr_block_->Parse(block);
}

void ExtendedReports::ParseDlrrBlock(const uint8_t* block, uint16_t block_length) {
  // A first block counts only if it left items behind. After an empty or refused one, a second
  // DLRR block is still read.
  if (!dlrr_.sub_blocks().empty()) {
    RTC_LOG(LS_WARNING) << "Two Dlrr blocks found in same Extended Report packet";
    return;
  }
  // The result is not needed: on a bad size the list stays empty, and the rest of the report is
  // still parsed.
  dlrr_.Parse(block, block_length);
}

void ExtendedReports::ParseVoipMetricBlock(const uint8_t* block, uint16_t block_length) {
  if (block_length != VoipMetric::kBlockLengthInWords) {
    RTC_LOG(LS_WARNING) << "Incorrect voip metric block size " << block_length << " Should be "
                        << VoipMetric::kBlockLengthInWords;
    return;
  }
  if (voip_metric_block_) {
    RTC_LOG(LS_WARNING) << "Two Voip Metric blocks found in same Extended Report packet";
    return;
  }
  // Created only after both checks, so a wrongly sized block does not leave a default-valued
  // metric that looks received.
  voip_metric_block_.emplace();
  voip_metric_block_->Parse(block);
}

}  // namespace rtcp
}  // namespace webrtc
