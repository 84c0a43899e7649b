/*
 * Sends packets of one size into a link at fixed intervals. Process() sends all that are due by
 * the clock's present time, and NextEventUs() tells when the next is due, or -1 when there is no
 * traffic.
 */
#include "test/network_sim/cbr_source.h"

#include "test/network_sim/simulated_link.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace kiv_test {

CbrSource::CbrSource(const webrtc::Clock* clock, const Config& config, SimulatedLink* link)
    : clock_(clock),
      config_(config),
      link_(link),
      interval_us_(config.rate_bps > 0 ? static_cast<int64_t>(config.packet_bytes) * 8 * 1000000 / config.rate_bps
                                       : -1),
      next_send_us_(config.start_ms * 1000) {}

void CbrSource::Process() {
  // Covers a rate of 0 and an interval rounded down to 0, with which the loop below would not end.
  if (interval_us_ <= 0) return;
  const int64_t now_us = clock_->TimeInMicroseconds();
  while (next_send_us_ <= now_us) {
    SimulatedPacket packet;
    packet.id = packets_sent_++;
    packet.flow = config_.flow;
    packet.size_bytes = config_.packet_bytes;
    link_->Send(std::move(packet));
    // Counted from the due time, not from now, so a late call catches up and the rate holds: 1200
    // bytes at 1 Mbps go every 9600 us.
    next_send_us_ += interval_us_;
  }
}

int64_t CbrSource::NextEventUs() const { return interval_us_ > 0 ? next_send_us_ : -1; }

}  // namespace kiv_test
