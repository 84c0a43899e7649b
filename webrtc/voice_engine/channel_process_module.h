#ifndef WEBRTC_VOICE_ENGINE_CHANNEL_PROCESS_MODULE_H_
#define WEBRTC_VOICE_ENGINE_CHANNEL_PROCESS_MODULE_H_

#include <optional>
#include <vector>

#include "webrtc/modules/pacing/routed_rtp_module.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_module.h"
#include "webrtc/system_wrappers/include/module.h"

namespace webrtc {
namespace voe {

// A channel's RTP/RTCP module as the process thread and the packet router
// see it; borrows the module, which outlives it.
class RtpRtcpModuleAdapter : public Module, public RoutedRtpModule {
 public:
  explicit RtpRtcpModuleAdapter(RtpRtcpModule* module) : module_(module) {}
  RtpRtcpModuleAdapter(const RtpRtcpModuleAdapter&) = delete;
  RtpRtcpModuleAdapter& operator=(const RtpRtcpModuleAdapter&) = delete;

  int64_t TimeUntilNextProcess() override { return module_->TimeUntilNextProcess(); }
  void Process() override { module_->Process(); }

  bool SendingMedia() const override { return module_->SendingMedia(); }
  uint32_t SSRC() const override { return module_->SSRC(); }
  std::optional<uint32_t> FlexfecSsrc() const override { return module_->FlexfecSsrc(); }
  bool TimeToSendPacket(uint32_t ssrc, uint16_t sequence_number, int64_t capture_time_ms,
                        bool retransmission, const PacedPacketInfo& pacing_info) override {
    return module_->TimeToSendPacket(ssrc, sequence_number, capture_time_ms, retransmission,
                                     pacing_info);
  }
  size_t TimeToSendPadding(size_t bytes, const PacedPacketInfo& pacing_info) override {
    return module_->TimeToSendPadding(bytes, pacing_info);
  }
  bool HasBweExtensions() const override { return module_->HasBweExtensions(); }
  int RtxSendStatus() const override { return module_->RtxSendStatus(); }
  void SetREMBStatus(bool enable) override { module_->SetREMBStatus(enable); }
  void SetREMBData(uint32_t bitrate_bps, const std::vector<uint32_t>& ssrcs) override {
    module_->SetREMBData(bitrate_bps, ssrcs);
  }
  bool SendFeedbackPacket(const rtcp::TransportFeedback& packet) override {
    return module_->SendFeedbackPacket(packet);
  }

 private:
  RtpRtcpModule* const module_;
};

}  // namespace voe
}  // namespace webrtc

#endif  // WEBRTC_VOICE_ENGINE_CHANNEL_PROCESS_MODULE_H_
