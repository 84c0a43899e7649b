#ifndef WEBRTC_MODULES_RTP_RTCP_INCLUDE_RTCP_STATISTICS_H_
#define WEBRTC_MODULES_RTP_RTCP_INCLUDE_RTCP_STATISTICS_H_

#include <stdint.h>

#include <string>

namespace webrtc {

// One report block's worth of receive statistics (RFC 3550 6.4.1).
struct RtcpStatistics {
  uint8_t fraction_lost = 0;  // 0-255 for 0-100 %.
  uint32_t cumulative_lost = 0;
  uint32_t extended_highest_sequence_number = 0;  // wraps << 16 | highest.
  uint32_t jitter = 0;  // RTP clock units.
};

// Told each new report of a stream and each new CNAME of a source.
class RtcpStatisticsCallback {
 public:
  virtual void StatisticsUpdated(const RtcpStatistics& statistics, uint32_t ssrc) = 0;
  virtual void CNameChanged(const char* cname, uint32_t ssrc) = 0;

 protected:
  virtual ~RtcpStatisticsCallback() = default;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_INCLUDE_RTCP_STATISTICS_H_
