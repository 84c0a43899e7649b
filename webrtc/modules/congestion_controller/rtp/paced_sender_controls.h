#ifndef WEBRTC_MODULES_CONGESTION_CONTROLLER_RTP_PACED_SENDER_CONTROLS_H_
#define WEBRTC_MODULES_CONGESTION_CONTROLLER_RTP_PACED_SENDER_CONTROLS_H_

#include <cstdint>

#include "webrtc/modules/congestion_controller/rtp/pacer_controls.h"
#include "webrtc/modules/pacing/paced_sender_impl.h"

namespace webrtc {

// The pacer as the control handler drives it: every call goes straight to
// the borrowed pacer, which outlives this face.
class PacedSenderControls : public PacerControls {
 public:
  explicit PacedSenderControls(PacedSenderImpl* pacer) : pacer_(pacer) {}
  PacedSenderControls(const PacedSenderControls&) = delete;
  PacedSenderControls& operator=(const PacedSenderControls&) = delete;

  void SetCongestionWindow(int64_t congestion_window_bytes) override {
    pacer_->SetCongestionWindow(congestion_window_bytes);
  }
  void SetPacingRates(uint32_t pacing_rate_bps, uint32_t padding_rate_bps) override {
    pacer_->SetPacingRates(pacing_rate_bps, padding_rate_bps);
  }
  void CreateProbeCluster(int bitrate_bps) override { pacer_->CreateProbeCluster(bitrate_bps); }
  void UpdateOutstandingData(int64_t outstanding_bytes) override { pacer_->UpdateOutstandingData(outstanding_bytes); }

 private:
  PacedSenderImpl* const pacer_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_CONGESTION_CONTROLLER_RTP_PACED_SENDER_CONTROLS_H_
