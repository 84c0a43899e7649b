/*
 * Reads and writes the DLRR block, a 4-byte block header followed by 12-byte sub-blocks. Parse
 * relies on its caller having checked that the stated number of words lies inside the buffer, as
 * ExtendedReports::Parse does. An empty list is written as no block at all, so BlockLength and
 * Create both treat it as zero bytes.
 */
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/dlrr.h"

#include "webrtc/rtc_base/byte_io.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace rtcp {

constexpr uint8_t Dlrr::kBlockType;
constexpr size_t Dlrr::kSubBlockLength;

bool Dlrr::Parse(const uint8_t* buffer, uint16_t block_length_in_words) {
  sub_blocks_.clear();
  // A sub-block is three words, so 6 words hold two of them and 7 are refused. Zero words pass and
  // leave the list empty.
  if (block_length_in_words % 3 != 0) {
    RTC_LOG(LS_WARNING) << "Invalid size for dlrr block.";
    return false;
  }
  const uint8_t* read_at = buffer + 4;
  for (size_t i = 0; i < block_length_in_words / 3u; ++i, read_at += kSubBlockLength) {
    ReceiveTimeInfo time_info;
    time_info.ssrc = ByteReader<uint32_t>::ReadBigEndian(&read_at[0]);
    time_info.last_rr = ByteReader<uint32_t>::ReadBigEndian(&read_at[4]);
    time_info.delay_since_last_rr = ByteReader<uint32_t>::ReadBigEndian(&read_at[8]);
    sub_blocks_.push_back(time_info);
  }
  return true;
}

size_t Dlrr::BlockLength() const {
  return sub_blocks_.empty() ? 0 : 4 + kSubBlockLength * sub_blocks_.size();
}

void Dlrr::Create(uint8_t* buffer) const {
  if (sub_blocks_.empty())
    return;
  buffer[0] = kBlockType;
  buffer[1] = 0;
  // The length is in words and leaves out the block header: two items give 6, while BlockLength
  // reports 28 bytes.
  ByteWriter<uint16_t>::WriteBigEndian(&buffer[2], static_cast<uint16_t>(3 * sub_blocks_.size()));
  uint8_t* write_at = buffer + 4;
  for (const ReceiveTimeInfo& time_info : sub_blocks_) {
    ByteWriter<uint32_t>::WriteBigEndian(&write_at[0], time_info.ssrc);
    ByteWriter<uint32_t>::WriteBigEndian(&write_at[4], time_info.last_rr);
    ByteWriter<uint32_t>::WriteBigEndian(&write_at[8], time_info.delay_since_last_rr);
    write_at += kSubBlockLength;
  }
}

}  // namespace rtcp
}  // namespace webrtc
