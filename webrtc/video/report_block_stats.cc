/*
 * Adds up, over all sources, the growth from one cumulative report block to the next; the
 * percentage is worked out from those two sums only when asked for.
 */
#include "webrtc/video/report_block_stats.h"

namespace webrtc {

void ReportBlockStats::Store(const RtcpStatistics& statistics, uint32_t /*remote_ssrc*/,
                             uint32_t source_ssrc) {
  auto it = previous_by_source_ssrc_.find(source_ssrc);
  if (it == previous_by_source_ssrc_.end()) {
    previous_by_source_ssrc_.emplace(source_ssrc, statistics);
    return;
  }
  // Unsigned differences read as signed: a step back is negative.
  const int32_t sequence_numbers = static_cast<int32_t>(
      statistics.extended_highest_sequence_number - it->second.extended_highest_sequence_number);
  const int32_t lost = static_cast<int32_t>(statistics.cumulative_lost - it->second.cumulative_lost);
  if (sequence_numbers >= 0 && lost >= 0) {
    total_sequence_numbers_ += static_cast<uint32_t>(sequence_numbers);
    total_lost_ += static_cast<uint32_t>(lost);
  }
  // Done after a step back too: measured from the old position, later blocks of a restarted stream
  // would keep coming out negative and go uncounted.
  it->second = statistics;
}

int32_t ReportBlockStats::FractionLostInPercent() const {
  if (total_sequence_numbers_ == 0) return -1;
  // In 64 bits: lost x 255 passes 32 bits beyond 16.8 million lost packets.
  const uint64_t total = total_sequence_numbers_;
  // Half the total is added to round to the nearest 255th: 4 lost of 8 give (1020 + 4) / 8 = 128,
  // then 12800 / 255 = 50 %.
  const uint64_t fraction_lost = (uint64_t{total_lost_} * 255 + total / 2) / total;
  return static_cast<int32_t>(fraction_lost * 100 / 255);
}

}  // namespace webrtc
