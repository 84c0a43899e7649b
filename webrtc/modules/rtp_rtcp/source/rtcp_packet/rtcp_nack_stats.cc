/*
 * Tallies retransmission requests one sequence number at a time.
 */
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/rtcp_nack_stats.h"

#include "webrtc/rtc_base/sequence_number_order.h"

namespace webrtc {

void RtcpNackStats::ReportRequest(uint16_t sequence_number) {
  // The zero check makes the first request unique, whatever its number.
  if (requests_ == 0 || IsNewerSequenceNumber(sequence_number, max_sequence_number_)) {
    max_sequence_number_ = sequence_number;
    ++unique_requests_;
  }
  ++requests_;
}

}  // namespace webrtc
