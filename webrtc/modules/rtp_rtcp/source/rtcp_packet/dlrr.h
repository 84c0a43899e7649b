#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_DLRR_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_DLRR_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace webrtc {
namespace rtcp {

// One DLRR sub-block: when the last receiver reference time of `ssrc` came
// and how long ago, both compact NTP.
struct ReceiveTimeInfo {
  uint32_t ssrc = 0;
  uint32_t last_rr = 0;
  uint32_t delay_since_last_rr = 0;
};

// Delay since last receiver report block of an extended report (RFC 3611 4.5).
class Dlrr {
 public:
  static constexpr uint8_t kBlockType = 5;

  // Reads `block_length_in_words` words after the 4-byte block header at
  // `buffer`; false, with the list left empty, when they are not whole sub-blocks.
  bool Parse(const uint8_t* buffer, uint16_t block_length_in_words);
  // Bytes written by Create: 0 for an empty list.
  size_t BlockLength() const;
  void Create(uint8_t* buffer) const;

  void AddDlrrItem(const ReceiveTimeInfo& time_info) { sub_blocks_.push_back(time_info); }
  void ClearItems() { sub_blocks_.clear(); }
  const std::vector<ReceiveTimeInfo>& sub_blocks() const { return sub_blocks_; }

 private:
  static constexpr size_t kSubBlockLength = 12;

  std::vector<ReceiveTimeInfo> sub_blocks_;
};

}  // namespace rtcp
}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_DLRR_H_
