#ifndef WEBRTC_MODULES_CONGESTION_CONTROLLER_RECEIVE_SIDE_CONGESTION_CONTROLLER_H_
#define WEBRTC_MODULES_CONGESTION_CONTROLLER_RECEIVE_SIDE_CONGESTION_CONTROLLER_H_

#include <stddef.h>
#include <stdint.h>

#include <atomic>

#include "webrtc/modules/congestion_controller/wrapping_bitrate_estimator.h"
#include "webrtc/modules/remote_bitrate_estimator/remote_estimator_proxy.h"
#include "webrtc/system_wrappers/include/module.h"

namespace webrtc {

class Clock;
class RemoteBitrateObserver;
class TransportFeedbackSenderInterface;
struct RtpHeaderInfo;

// A call's receive side of congestion control: packets with a transport-wide
// sequence number go to the proxy, which sends their arrivals back as
// transport-wide feedback; the others to the wrapping estimator, whose
// estimate goes out as REMB. As a module it drives the wrapping estimator;
// the proxy, reached through GetRemoteBitrateEstimator(true), is a module of
// its own for the owner to register. Thread-safe.
class ReceiveSideCongestionController : public Module {
 public:
  // The call's packet router in its two roles: `remb_sender` takes the
  // receive-side estimate, `feedback_sender` the transport-wide feedback.
  // `audio_bw_adaptation` is the process's `enable_audio_bw_adpt` switch
  // (null: off). All four are borrowed and outlive the controller.
  ReceiveSideCongestionController(const Clock* clock, RemoteBitrateObserver* remb_sender,
                                  TransportFeedbackSenderInterface* feedback_sender,
                                  const std::atomic<int>* audio_bw_adaptation);
  ReceiveSideCongestionController(const ReceiveSideCongestionController&) = delete;
  ReceiveSideCongestionController& operator=(const ReceiveSideCongestionController&) = delete;
  virtual ~ReceiveSideCongestionController() = default;

  // One received RTP packet.
  void OnReceivedPacket(int64_t arrival_time_ms, size_t payload_size, const RtpHeaderInfo& header);
  // The proxy with send-side estimation, else the wrapping estimator.
  RemoteBitrateEstimator* GetRemoteBitrateEstimator(bool send_side_bwe);
  // The bitrate allocated to the call: sets the proxy's feedback interval.
  void OnBitrateChanged(int bitrate_bps);
  void OnRttUpdate(int64_t avg_rtt_ms, int64_t max_rtt_ms);

  int64_t TimeUntilNextProcess() override;
  void Process() override;

 private:
  WrappingBitrateEstimator remote_bitrate_estimator_;
  RemoteEstimatorProxy remote_estimator_proxy_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_CONGESTION_CONTROLLER_RECEIVE_SIDE_CONGESTION_CONTROLLER_H_
