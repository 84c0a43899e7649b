#ifndef WEBRTC_MODULES_BITRATE_CONTROLLER_LIB_LOSS_RATE_SOURCE_H_
#define WEBRTC_MODULES_BITRATE_CONTROLLER_LIB_LOSS_RATE_SOURCE_H_

namespace webrtc {

// Where the send-side estimation reads the measured loss rate.
class LossRateSource {
 public:
  // 0 with the loss rate (0..1) when one was computed since the last call, else 1.
  virtual int GetRate(float* rate) = 0;

 protected:
  virtual ~LossRateSource() = default;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_BITRATE_CONTROLLER_LIB_LOSS_RATE_SOURCE_H_
