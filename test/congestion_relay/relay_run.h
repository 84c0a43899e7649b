#ifndef TEST_CONGESTION_RELAY_RELAY_RUN_H_
#define TEST_CONGESTION_RELAY_RELAY_RUN_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "webrtc/modules/congestion_controller/include/send_side_congestion_controller.h"
#include "webrtc/modules/pacing/paced_sender_impl.h"

namespace webrtc {
class Clock;
}

namespace kiv_test {

// What a relay run measured past the relay and at the sender: from 10 s on,
// but the relay's counters, which cover the whole run.
struct RelayRunFigures {
  std::vector<int64_t> bps_per_second;  // UDP payload towards the receiver; the last, cut second left out.
  double mean_bps = 0;
  int64_t lowest_bps = 0;
  double mean_target_bps = 0;   // The controller's target, sampled at every frame.
  int64_t longest_stall_ms = 0;  // The longest the send loop went without running.
  long long received = 0;       // Packets the relay took towards the receiver...
  long long over_rate = 0;      // ...and dropped for the rate (its queue was full).
  long long late_sent = 0;      // Packets sent from 10 s to the last second...
  long long late_lost = 0;      // ...and of them never at the receiver.
  std::string relay_counters;   // The relay's own counter line.
};

// Builds the controller under test over the run's clock and packet router.
using MakeController = std::function<std::unique_ptr<webrtc::SendSideCongestionController>(
    const webrtc::Clock* clock, webrtc::PacedSenderImpl::PacketSender* packet_router)>;

// The relay's link and the run's length.
constexpr int64_t kRelayLinkBps = 1000000;
constexpr int64_t kRelayRunMs = 30000;

// Runs one controller for 30 s of real time: a 30 fps sender at the
// controller's target sends plain RTP with transport-wide numbers through
// test/fixtures/impairment_relay.py (1 Mbps, 300 ms queue, 50 ms each way) to
// a receive-side proxy whose transport feedback goes back through the relay;
// tshark on "lo" measures what passed the relay. The sender's encoder runs at
// the start bitrate (300 kbps) until the controller's first report, as the
// call's does. False with `error` when the relay, tshark or the read-back
// failed; the figures are printed with `name`.
bool RunThroughRelay(const std::string& name, const MakeController& make_controller, RelayRunFigures* figures,
                     std::string* error);

}  // namespace kiv_test

#endif  // TEST_CONGESTION_RELAY_RELAY_RUN_H_
