#ifndef TEST_NETWORK_SIM_SIMULATED_PACKET_H_
#define TEST_NETWORK_SIM_SIMULATED_PACKET_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace kiv_test {

// One datagram on a simulated link. The sender fills size, flow and what it
// needs to recognise the packet (id, data); the link stamps the times (us).
struct SimulatedPacket {
  uint64_t id = 0;
  int flow = 0;
  size_t size_bytes = 0;
  std::vector<uint8_t> data;

  int64_t sent_us = 0;        // Taken by the link.
  int64_t departure_us = 0;   // Last bit left the bottleneck.
  int64_t queue_delay_us = 0; // Waited behind other packets before its own serialisation.
  int64_t arrival_us = 0;     // Handed to the receiver.
};

}  // namespace kiv_test

#endif  // TEST_NETWORK_SIM_SIMULATED_PACKET_H_
