#ifndef WEBRTC_RTC_BASE_NETWORKROUTE_H_
#define WEBRTC_RTC_BASE_NETWORKROUTE_H_

#include <stdint.h>

namespace rtc {

// The route a transport's packets take: whether it is connected, the
// networks of its two ends and the id of the last packet sent before it
// was chosen.
struct NetworkRoute {
  bool connected = false;
  uint16_t local_network_id = 0;
  uint16_t remote_network_id = 0;
  int last_sent_packet_id = -1;  // -1: none
  int packet_overhead = 0;

  bool operator==(const NetworkRoute& other) const {
    return connected == other.connected &&
           local_network_id == other.local_network_id &&
           remote_network_id == other.remote_network_id &&
           last_sent_packet_id == other.last_sent_packet_id &&
           packet_overhead == other.packet_overhead;
  }
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_NETWORKROUTE_H_
