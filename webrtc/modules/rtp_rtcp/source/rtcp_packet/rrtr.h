#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_RRTR_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_RRTR_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/system_wrappers/include/ntp_time.h"

namespace webrtc {
namespace rtcp {

// Receiver reference time block of an extended report (RFC 3611 4.4).
class Rrtr {
 public:
  static constexpr uint8_t kBlockType = 4;
  static constexpr uint16_t kBlockLengthInWords = 2;
  static constexpr size_t kLength = 4 * (kBlockLengthInWords + 1);

  // Reads the block at `buffer`, whose header says 2 words.
  void Parse(const uint8_t* buffer);
  // Writes the 12 bytes at `buffer`.
  void Create(uint8_t* buffer) const;

  void SetNtp(NtpTime ntp) { ntp_ = ntp; }
  NtpTime ntp() const { return ntp_; }

 private:
  NtpTime ntp_;
};

}  // namespace rtcp
}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_RRTR_H_
