/*
 * Counts the packets of one RTP stream and derives loss and jitter figures from the counters when
 * a report is asked for. Init must run before the first Update, because the expected count is
 * measured from its base number. Update changes only the running state, while GetStatistics
 * compares it with the values saved at the previous report that reset the baseline.
 */
#include "webrtc/modules/audio_coding/neteq/neteq_rtcp.h"

#include <algorithm>

namespace webrtc {

void NetEqRtcp::Init(uint16_t start_sequence_number) {
  cycles_ = 0;
  max_seq_no_ = start_sequence_number;
  base_seq_no_ = start_sequence_number;
  received_packets_ = 0;
  received_packets_prior_ = 0;
  expected_prior_ = 0;
  jitter_ = 0;
  transit_ = 0;
}

void NetEqRtcp::Update(const RtpHeaderInfo& rtp_header, uint32_t receive_timestamp) {
  ++received_packets_;
  // The signed 16-bit difference orders numbers across the wrap: 0 after 65535 gives 1 and is
  // newer, while 65535 after 1 gives -2 and leaves the maximum alone.
  const int16_t sequence_diff = static_cast<int16_t>(rtp_header.sequence_number - max_seq_no_);
  if (sequence_diff >= 0) {
    if (rtp_header.sequence_number < max_seq_no_) ++cycles_;  // Wrapped.
    max_seq_no_ = rtp_header.sequence_number;
  }
  // The first packet has no earlier transit to compare with, so it only sets one.
  if (received_packets_ > 1) {
    const int32_t timestamp_diff =
        static_cast<int32_t>(receive_timestamp - (rtp_header.timestamp - transit_));
    // Widening before negating avoids overflow at the smallest 32-bit value.
    const int64_t abs_diff = timestamp_diff < 0 ? -int64_t{timestamp_diff} : timestamp_diff;
    // Moves the Q4 average a sixteenth of the way to the new deviation; the 8 rounds the shift.
    jitter_ += ((abs_diff << 4) - jitter_ + 8) >> 4;
  }
  transit_ = rtp_header.timestamp - receive_timestamp;
}

void NetEqRtcp::GetStatistics(bool no_reset, RtcpStatistics* stats) {
  const uint32_t extended = (static_cast<uint32_t>(cycles_) << 16) + max_seq_no_;
  // Both ends count, hence the 1: base 100 and highest 199 give 100.
  const uint32_t expected = extended - base_seq_no_ + 1;
  if (received_packets_ == 0 || expected <= received_packets_)
    stats->cumulative_lost = 0;
  else
    stats->cumulative_lost = std::min<uint32_t>(expected - received_packets_, 0xFFFFFF);
  stats->extended_highest_sequence_number = extended;

  const uint32_t expected_since_last = expected - expected_prior_;
  const uint32_t received_since_last = received_packets_ - received_packets_prior_;
  if (!no_reset) {
    expected_prior_ = expected;
    received_packets_prior_ = received_packets_;
  }
  // Signed, so that duplicates exceeding the losses give a negative number, reported as zero.
  const int32_t lost = static_cast<int32_t>(expected_since_last - received_since_last);
  if (expected_since_last == 0 || lost <= 0 || received_packets_ == 0)
    stats->fraction_lost = 0;
  else
    stats->fraction_lost = static_cast<uint8_t>(
        std::min<uint64_t>(255, (static_cast<uint64_t>(lost) << 8) / expected_since_last));
  stats->jitter = static_cast<uint32_t>(jitter_ >> 4);
}

}  // namespace webrtc
