#ifndef TEST_NETWORK_SIM_CBR_SOURCE_H_
#define TEST_NETWORK_SIM_CBR_SOURCE_H_

#include <stddef.h>
#include <stdint.h>

#include "test/network_sim/simulation_actor.h"

namespace webrtc {
class Clock;
}

namespace kiv_test {

class SimulatedLink;

// Cross traffic: packets of one size sent into a link at a constant rate,
// from `start_ms` on, under their own flow number.
class CbrSource : public SimulationActor {
 public:
  struct Config {
    int64_t rate_bps = 0;
    size_t packet_bytes = 1200;
    int flow = 1;
    int64_t start_ms = 0;
  };

  // Both borrowed; they outlive the source.
  CbrSource(const webrtc::Clock* clock, const Config& config, SimulatedLink* link);
  CbrSource(const CbrSource&) = delete;
  CbrSource& operator=(const CbrSource&) = delete;

  void Process() override;
  int64_t NextEventUs() const override;
  uint64_t packets_sent() const { return packets_sent_; }

 private:
  const webrtc::Clock* const clock_;
  const Config config_;
  SimulatedLink* const link_;
  const int64_t interval_us_;
  int64_t next_send_us_;
  uint64_t packets_sent_ = 0;
};

}  // namespace kiv_test

#endif  // TEST_NETWORK_SIM_CBR_SOURCE_H_
