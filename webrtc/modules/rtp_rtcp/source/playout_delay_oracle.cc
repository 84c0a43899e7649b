/*
 * Remembers the latest requested delay limits and the unwrapped number of the packet that first
 * carried them, and clears the send flag once a report for the stream passes that number. Requests
 * and reports meet under one lock.
 */
#include "webrtc/modules/rtp_rtcp/source/playout_delay_oracle.h"

namespace webrtc {

PlayoutDelayOracle::PlayoutDelayOracle() = default;

PlayoutDelayOracle::~PlayoutDelayOracle() = default;

void PlayoutDelayOracle::UpdateRequest(uint32_t ssrc, PlayoutDelay playout_delay,
                                       uint16_t sequence_number) {
  rtc::CritScope lock(&lock_);
  // Unwrapped even without a new delay, so that the unwrapper follows the stream across each wrap.
  const int64_t unwrapped = unwrapper_.Unwrap(sequence_number);
  if (playout_delay.min_ms >= 0 && playout_delay.min_ms != playout_delay_.min_ms) {
    send_playout_delay_ = true;
    playout_delay_.min_ms = playout_delay.min_ms;
    high_sequence_number_ = unwrapped;
  }
  if (playout_delay.max_ms >= 0 && playout_delay.max_ms != playout_delay_.max_ms) {
    send_playout_delay_ = true;
    playout_delay_.max_ms = playout_delay.max_ms;
    high_sequence_number_ = unwrapped;
  }
  ssrc_ = ssrc;
}

void PlayoutDelayOracle::OnReceivedRtcpReportBlocks(const ReportBlockList& report_blocks) {
  rtc::CritScope lock(&lock_);
  for (const RTCPReportBlock& block : report_blocks) {
    // The comparison is strict: for a request made at 100, a report of 100 keeps the flag and 101
    // clears it.
    if (block.source_ssrc == ssrc_ && send_playout_delay_ &&
        static_cast<int64_t>(block.extended_highest_sequence_number) > high_sequence_number_) {
      send_playout_delay_ = false;
    }
  }
}

bool PlayoutDelayOracle::send_playout_delay() const {
  rtc::CritScope lock(&lock_);
  return send_playout_delay_;
}

PlayoutDelay PlayoutDelayOracle::playout_delay() const {
  rtc::CritScope lock(&lock_);
  return playout_delay_;
}

}  // namespace webrtc
