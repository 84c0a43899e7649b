/*
 * Converts a report block between its 24 big-endian wire bytes and the fields. Parse and Create
 * use the same offsets, so a change to one must be made in the other.
 */
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/report_block.h"

#include "webrtc/rtc_base/byte_io.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace rtcp {

constexpr size_t ReportBlock::kLength;

bool ReportBlock::Parse(const uint8_t* buffer, size_t length) {
  // A longer buffer is accepted and its extra bytes ignored. A shorter one is refused before any
  // field changes.
  if (length < kLength) {
    RTC_LOG(LS_ERROR) << "Report Block should be 24 bytes long";
    return false;
  }
  source_ssrc_ = ByteReader<uint32_t>::ReadBigEndian(&buffer[0]);
  fraction_lost_ = buffer[4];
  // The fraction byte and this three-byte count share one 32-bit word.
  cumulative_lost_ = ByteReader<uint32_t, 3>::ReadBigEndian(&buffer[5]);
  extended_high_seq_num_ = ByteReader<uint32_t>::ReadBigEndian(&buffer[8]);
  jitter_ = ByteReader<uint32_t>::ReadBigEndian(&buffer[12]);
  last_sr_ = ByteReader<uint32_t>::ReadBigEndian(&buffer[16]);
  delay_since_last_sr_ = ByteReader<uint32_t>::ReadBigEndian(&buffer[20]);
  return true;
}

// No length is passed, so the caller must provide 24 writable bytes.
void ReportBlock::Create(uint8_t* buffer) const {
  ByteWriter<uint32_t>::WriteBigEndian(&buffer[0], source_ssrc_);
  buffer[4] = fraction_lost_;
  ByteWriter<uint32_t, 3>::WriteBigEndian(&buffer[5], cumulative_lost_);
  ByteWriter<uint32_t>::WriteBigEndian(&buffer[8], extended_high_seq_num_);
  ByteWriter<uint32_t>::WriteBigEndian(&buffer[12], jitter_);
  ByteWriter<uint32_t>::WriteBigEndian(&buffer[16], last_sr_);
  ByteWriter<uint32_t>::WriteBigEndian(&buffer[20], delay_since_last_sr_);
}

bool ReportBlock::SetCumulativeLost(uint32_t cumulative_lost) {
  // The largest accepted value is 16777215, which fills the three bytes Create writes.
  if (cumulative_lost >= (1u << 24)) {
    RTC_LOG(LS_WARNING) << "Cumulative lost is too big to fit into Report Block";
    return false;
  }
  cumulative_lost_ = cumulative_lost;
  return true;
}

}  // namespace rtcp
}  // namespace webrtc
