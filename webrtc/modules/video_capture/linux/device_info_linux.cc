/*
 * Defines the constructor and destructor, both defaulted; the base does the work.
 */
#include "webrtc/modules/video_capture/linux/device_info_linux.h"

namespace webrtc {
namespace videocapturemodule {

DeviceInfoLinux::DeviceInfoLinux() = default;
DeviceInfoLinux::~DeviceInfoLinux() = default;

}  // namespace videocapturemodule
}  // namespace webrtc
