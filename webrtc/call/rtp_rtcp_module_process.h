#ifndef WEBRTC_CALL_RTP_RTCP_MODULE_PROCESS_H_
#define WEBRTC_CALL_RTP_RTCP_MODULE_PROCESS_H_

#include <stdint.h>

#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_module.h"
#include "webrtc/system_wrappers/include/module.h"

namespace webrtc {

// A stream's RTP/RTCP module as a process-thread module.
class RtpRtcpModuleProcess final : public Module {
 public:
  explicit RtpRtcpModuleProcess(RtpRtcpModule* module) : module_(module) {}
  int64_t TimeUntilNextProcess() override { return module_->TimeUntilNextProcess(); }
  void Process() override { module_->Process(); }
  void ProcessThreadAttached(ProcessThread* process_thread) override {
    module_->AttachProcessThread(process_thread, this);
  }

 private:
  RtpRtcpModule* const module_;
};

}  // namespace webrtc

#endif  // WEBRTC_CALL_RTP_RTCP_MODULE_PROCESS_H_
