#ifndef WEBRTC_MODULES_AUDIO_CODING_NETEQ_NETEQ_RTCP_H_
#define WEBRTC_MODULES_AUDIO_CODING_NETEQ_NETEQ_RTCP_H_

#include <stdint.h>

#include "webrtc/modules/rtp_rtcp/include/rtcp_statistics.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_info.h"

namespace webrtc {

// The receive statistics of one audio stream as an RTCP receiver report
// needs them (RFC 3550): extended highest sequence number, cumulative and
// fractional loss, interarrival jitter. Guarded by NetEq's lock.
class NetEqRtcp {
 public:
  NetEqRtcp() = default;
  NetEqRtcp(const NetEqRtcp&) = delete;
  NetEqRtcp& operator=(const NetEqRtcp&) = delete;

  // Starts over at the first packet's sequence number.
  void Init(uint16_t start_sequence_number);
  // One received packet; `receive_timestamp` in RTP units.
  void Update(const RtpHeaderInfo& rtp_header, uint32_t receive_timestamp);
  // The report; unless `no_reset`, the fraction-lost baseline moves on.
  void GetStatistics(bool no_reset, RtcpStatistics* stats);

 private:
  uint16_t cycles_ = 0;
  uint16_t max_seq_no_ = 0;
  uint16_t base_seq_no_ = 0;
  uint32_t received_packets_ = 0;
  uint32_t received_packets_prior_ = 0;
  uint32_t expected_prior_ = 0;
  int64_t jitter_ = 0;  // Q4.
  uint32_t transit_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_NETEQ_NETEQ_RTCP_H_
