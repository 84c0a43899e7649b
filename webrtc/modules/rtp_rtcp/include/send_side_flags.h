#ifndef WEBRTC_MODULES_RTP_RTCP_INCLUDE_SEND_SIDE_FLAGS_H_
#define WEBRTC_MODULES_RTP_RTCP_INCLUDE_SEND_SIDE_FLAGS_H_

#include <atomic>
#include <cstdint>

namespace webrtc {

// The call-wide round-trip time in ms from transport-wide feedback, -1
// until known. Written by the call, read by the resend path; relaxed
// atomic loads and stores, it orders nothing else.
extern std::atomic<int64_t> global_twcc_rtt;
// The call-wide loss rate in percent, 255 until known; written and read
// the same way.
extern std::atomic<uint8_t> global_twcc_loss_rate_;
// Asks of the call's bandwidth split to the H.264 encoder: CABAC entropy
// coding and temporal-layer weights while video is held under the
// receiver's REMB. Relaxed.
extern std::atomic<bool> g_remb_cabac;
extern std::atomic<bool> g_remb_tlweights;

// The process-wide switches the RTP send path follows, borrowed from their
// owner (the SDK core's server switches) so that a test can give its own.
struct SendSideFlags {
  // 0 off; else audio goes through the pacer. The send path turns it to 0
  // when the peer negotiated no transport-wide-cc (4 is kept).
  std::atomic<int>* enable_audio_bw_adpt = nullptr;
  // Padding under payload type 63 (its sequence number still advances).
  const std::atomic<bool>* enable_audio_25k_3red_nack = nullptr;
  // Audio frames leave one per packet, without RED.
  const std::atomic<bool>* h5_compatible = nullptr;
  // Whether the peer's answer accepted RED (null: it did). Without it every
  // audio frame leaves as its own packet, as under `h5_compatible`.
  const std::atomic<bool>* red_accepted = nullptr;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_INCLUDE_SEND_SIDE_FLAGS_H_
