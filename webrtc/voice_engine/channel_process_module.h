#ifndef WEBRTC_VOICE_ENGINE_CHANNEL_PROCESS_MODULE_H_
#define WEBRTC_VOICE_ENGINE_CHANNEL_PROCESS_MODULE_H_

#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_module.h"
#include "webrtc/system_wrappers/include/module.h"

namespace webrtc {
namespace voe {

// A channel's RTP/RTCP module as the process thread sees it (the packet
// router takes the module itself); borrows the module, which outlives it.
class RtpRtcpProcessModule final : public Module {
 public:
  explicit RtpRtcpProcessModule(RtpRtcpModule* module) : module_(module) {}
  RtpRtcpProcessModule(const RtpRtcpProcessModule&) = delete;
  RtpRtcpProcessModule& operator=(const RtpRtcpProcessModule&) = delete;

  int64_t TimeUntilNextProcess() override { return module_->TimeUntilNextProcess(); }
  void Process() override { module_->Process(); }

 private:
  RtpRtcpModule* const module_;
};

}  // namespace voe
}  // namespace webrtc

#endif  // WEBRTC_VOICE_ENGINE_CHANNEL_PROCESS_MODULE_H_
