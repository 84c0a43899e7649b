#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_RTCP_MODULE_PROCESS_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_RTCP_MODULE_PROCESS_H_

#include <stdint.h>

#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_module.h"
#include "webrtc/system_wrappers/include/module.h"

namespace webrtc {

// A stream's RTP/RTCP module as a process-thread module (the packet router
// takes the module itself); borrows the module, which outlives it. The
// module learns its thread, which it wakes when its passes are due sooner.
class RtpRtcpModuleProcess final : public Module {
 public:
  explicit RtpRtcpModuleProcess(RtpRtcpModule* module) : module_(module) {}
  RtpRtcpModuleProcess(const RtpRtcpModuleProcess&) = delete;
  RtpRtcpModuleProcess& operator=(const RtpRtcpModuleProcess&) = delete;

  int64_t TimeUntilNextProcess() override { return module_->TimeUntilNextProcess(); }
  void Process() override { module_->Process(); }
  void ProcessThreadAttached(ProcessThread* process_thread) override {
    module_->AttachProcessThread(process_thread, this);
  }

 private:
  RtpRtcpModule* const module_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_RTCP_MODULE_PROCESS_H_
