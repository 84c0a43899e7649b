#include "webrtc/modules/video_capture/device_info_impl.h"

#include "webrtc/rtc_base/checks.h"

namespace webrtc {
namespace videocapturemodule {

DeviceInfoImpl::DeviceInfoImpl() : api_lock_(RWLockWrapper::CreateRWLock()) {
  RTC_CHECK(api_lock_);
}

DeviceInfoImpl::~DeviceInfoImpl() {
  // No reader may be inside while the state goes.
  WriteLockScoped lock(*api_lock_);
  last_used_device_name_.clear();
  capture_capabilities_.clear();
}

}  // namespace videocapturemodule
}  // namespace webrtc
