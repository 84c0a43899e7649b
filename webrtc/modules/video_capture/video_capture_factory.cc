/*
 * Passes both requests straight to the virtual camera classes. The id is not checked here, and
 * each device list is a new object owned by the caller.
 */
#include "webrtc/modules/video_capture/video_capture_factory.h"

#include "webrtc/modules/video_capture/virtual_camera/virtual_capture_module.h"

namespace webrtc {

rtc::scoped_refptr<VideoCaptureModule> VideoCaptureFactory::Create(
    const std::string& unique_id) {
  return VirtualCaptureModule::Create(unique_id);
}

std::unique_ptr<VirtualDeviceInfo> VideoCaptureFactory::CreateDeviceInfo() {
  return std::make_unique<VirtualDeviceInfo>();
}

}  // namespace webrtc
