#ifndef WEBRTC_VIDEO_REPORT_BLOCK_STATS_H_
#define WEBRTC_VIDEO_REPORT_BLOCK_STATS_H_

#include <stdint.h>

#include <map>

#include "webrtc/modules/rtp_rtcp/include/rtcp_statistics.h"

namespace webrtc {

// Turns the successive report blocks of each source into the share of
// packets lost over all of them. Not thread-safe: the owner locks.
class ReportBlockStats {
 public:
  // Adds what was sent and lost since the source's previous block; the first
  // block of a source is only kept, and a block whose sequence number or
  // loss went back (a wrap or a restarted stream) adds nothing.
  void Store(const RtcpStatistics& statistics, uint32_t remote_ssrc, uint32_t source_ssrc);
  // The share of packets lost, in percent (truncated); -1 before any
  // packets were counted.
  int32_t FractionLostInPercent() const;

 private:
  uint32_t total_sequence_numbers_ = 0;
  uint32_t total_lost_ = 0;
  std::map<uint32_t, RtcpStatistics> previous_by_source_ssrc_;
};

}  // namespace webrtc

#endif  // WEBRTC_VIDEO_REPORT_BLOCK_STATS_H_
