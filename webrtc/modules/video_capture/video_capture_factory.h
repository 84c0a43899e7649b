#ifndef WEBRTC_MODULES_VIDEO_CAPTURE_VIDEO_CAPTURE_FACTORY_H_
#define WEBRTC_MODULES_VIDEO_CAPTURE_VIDEO_CAPTURE_FACTORY_H_

#include <memory>
#include <string>

#include "webrtc/modules/video_capture/video_capture.h"
#include "webrtc/modules/video_capture/virtual_camera/virtual_device_info.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

namespace webrtc {

// The cameras of this system are the virtual ones: no device layer of the
// platform is opened.
class VideoCaptureFactory {
 public:
  // The capture module of a listed camera; null for an unknown name.
  static rtc::scoped_refptr<VideoCaptureModule> Create(const std::string& unique_id);
  // The camera list.
  static std::unique_ptr<VirtualDeviceInfo> CreateDeviceInfo();
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CAPTURE_VIDEO_CAPTURE_FACTORY_H_
