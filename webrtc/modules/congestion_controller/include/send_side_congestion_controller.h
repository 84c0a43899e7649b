#ifndef WEBRTC_MODULES_CONGESTION_CONTROLLER_INCLUDE_SEND_SIDE_CONGESTION_CONTROLLER_H_
#define WEBRTC_MODULES_CONGESTION_CONTROLLER_INCLUDE_SEND_SIDE_CONGESTION_CONTROLLER_H_

#include <cstdint>

namespace webrtc {

// The one interface through which the call drives send-side congestion
// control. Only its observer is declared so far; the operations come with the
// first controller built behind it.
class SendSideCongestionController {
 public:
  // Told the network estimate whenever it changes.
  class Observer {
   public:
    // Target bitrate (bps), congestion and background loss fractions (share
    // of packets x 256), congested flag, RTT (ms) and probing interval (ms).
    virtual void OnNetworkChanged(uint32_t bitrate_bps, uint8_t congestion_fraction_loss,
                                  uint8_t background_fraction_loss, bool congested, int64_t rtt_ms,
                                  int64_t probing_interval_ms) = 0;

   protected:
    virtual ~Observer() = default;
  };

 protected:
  virtual ~SendSideCongestionController() = default;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_CONGESTION_CONTROLLER_INCLUDE_SEND_SIDE_CONGESTION_CONTROLLER_H_
