#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_TMMB_ITEM_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_TMMB_ITEM_H_

#include <stddef.h>
#include <stdint.h>

namespace webrtc {
namespace rtcp {

// One TMMBR or TMMBN entry (RFC 5104 4.2.1): SSRC, maximum bitrate as 17-bit
// mantissa and 6-bit exponent, and a 9-bit packet overhead.
class TmmbItem {
 public:
  static constexpr size_t kLength = 8;

  TmmbItem() = default;
  TmmbItem(uint32_t ssrc, uint64_t bitrate_bps, uint16_t overhead);

  // Reads 8 bytes; false, with an error, when the bitrate overflows 64 bits.
  bool Parse(const uint8_t* buffer);
  void Create(uint8_t* buffer) const;

  void set_ssrc(uint32_t ssrc) { ssrc_ = ssrc; }
  void set_bitrate_bps(uint64_t bitrate_bps) { bitrate_bps_ = bitrate_bps; }
  // The caller keeps `overhead` at most 511.
  void set_packet_overhead(uint16_t overhead);

  uint32_t ssrc() const { return ssrc_; }
  uint64_t bitrate_bps() const { return bitrate_bps_; }
  uint16_t packet_overhead() const { return packet_overhead_; }

 private:
  uint32_t ssrc_ = 0;
  uint64_t bitrate_bps_ = 0;
  uint16_t packet_overhead_ = 0;
};

}  // namespace rtcp
}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_TMMB_ITEM_H_
