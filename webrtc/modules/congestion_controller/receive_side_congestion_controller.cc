/*
 * Splits received RTP packets between two member estimators and passes each of the call's other
 * signals to just one of them. The allocated bitrate goes to the proxy, while RTT updates and the
 * process calls go to the wrapping estimator. The controller keeps no state of its own beyond
 * these two.
 */
#include "webrtc/modules/congestion_controller/receive_side_congestion_controller.h"

#include "webrtc/modules/rtp_rtcp/include/rtp_header_info.h"

namespace webrtc {

ReceiveSideCongestionController::ReceiveSideCongestionController(const Clock* clock,
                                                                 RemoteBitrateObserver* remb_sender,
                                                                 TransportFeedbackSenderInterface* feedback_sender,
                                                                 const std::atomic<int>* audio_bw_adaptation)
    : remote_bitrate_estimator_(remb_sender, clock, audio_bw_adaptation),
      remote_estimator_proxy_(clock, feedback_sender) {}

void ReceiveSideCongestionController::OnReceivedPacket(int64_t arrival_time_ms, size_t payload_size,
                                                       const RtpHeaderInfo& header) {
  // Decided anew for each packet, so a stream that mixes both kinds feeds both estimators, each
  // with only its own share.
  if (header.has_transport_sequence_number) {
    remote_estimator_proxy_.IncomingPacket(arrival_time_ms, payload_size, header);
  } else {
    remote_bitrate_estimator_.IncomingPacket(arrival_time_ms, payload_size, header);
  }
}

RemoteBitrateEstimator* ReceiveSideCongestionController::GetRemoteBitrateEstimator(bool send_side_bwe) {
  // Both results point to members: they live as long as the controller and must not be deleted.
  if (send_side_bwe) return &remote_estimator_proxy_;
  return &remote_bitrate_estimator_;
}

void ReceiveSideCongestionController::OnBitrateChanged(int bitrate_bps) {
  remote_estimator_proxy_.OnBitrateChanged(bitrate_bps);
}

void ReceiveSideCongestionController::OnRttUpdate(int64_t avg_rtt_ms, int64_t max_rtt_ms) {
  remote_bitrate_estimator_.OnRttUpdate(avg_rtt_ms, max_rtt_ms);
}

int64_t ReceiveSideCongestionController::TimeUntilNextProcess() {
  // The proxy's due time is not included here.
  return remote_bitrate_estimator_.TimeUntilNextProcess();
}

void ReceiveSideCongestionController::Process() { remote_bitrate_estimator_.Process(); }

}  // namespace webrtc
