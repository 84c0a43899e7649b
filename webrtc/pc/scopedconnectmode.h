#ifndef WEBRTC_PC_SCOPEDCONNECTMODE_H_
#define WEBRTC_PC_SCOPEDCONNECTMODE_H_

#include "webrtc/api/kiv_global_config.h"

namespace webrtc {

// Sets the process-wide connect mode for a test's scope and puts the
// previous one back.
class ScopedConnectMode {
 public:
  explicit ScopedConnectMode(int mode) : previous_(KivGlobalConfig::connect_to_which_rtc_) {
    KivGlobalConfig::connect_to_which_rtc_ = mode;
  }
  ~ScopedConnectMode() { KivGlobalConfig::connect_to_which_rtc_ = previous_; }
  ScopedConnectMode(const ScopedConnectMode&) = delete;
  ScopedConnectMode& operator=(const ScopedConnectMode&) = delete;

 private:
  const int previous_;
};

}  // namespace webrtc

#endif  // WEBRTC_PC_SCOPEDCONNECTMODE_H_
