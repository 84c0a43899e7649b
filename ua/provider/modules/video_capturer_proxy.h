#ifndef UA_PROVIDER_MODULES_VIDEO_CAPTURER_PROXY_H_
#define UA_PROVIDER_MODULES_VIDEO_CAPTURER_PROXY_H_

#include <stdint.h>

#include <string>
#include <vector>

#include "ua/provider/modules/capture_device_list.h"
#include "ua/provider/modules/video_capture_module_proxy.h"
#include "webrtc/media/base/videocommon.h"
#include "webrtc/media/engine/webrtcvideocapturer.h"
#include "webrtc/rtc_base/refcount.h"

// One capture mode a caller hands the factory for a pushed-frame source.
struct CaptureCapabilityItem {
  int32_t width = 0;
  int32_t height = 0;
  int32_t max_fps = 0;
  int32_t video_type = 0;
  bool interlaced = false;
};

// The capturer format of a module capability: false (nothing written) for
// a video type the capturer cannot start with. 0 fps: a 100000 ns interval.
bool CapabilityToFormat(const webrtc::VideoCaptureCapability& capability,
                        cricket::VideoFormat* format);

// The capturer behind a local source: a capturer over a capture module
// proxy, which wraps a device's module or, for pushed frames, none. It
// keeps the capabilities it was set up with. Set up once, right after it is
// made, before any sink capturer reads the capabilities.
class VideoCapturerProxy : public cricket::WebRtcVideoCapturer, public rtc::RefCountInterface {
 public:
  VideoCapturerProxy();
  ~VideoCapturerProxy() override;

  // Binds the first readable device whose unique id starts with `id` (an
  // empty id: the first device). 1 bound, 0 refused by the capturer, -1 no
  // device information, -2 no such device, -3 no module for the id.
  int InitFromDevice(const std::string& id,
                     const CaptureDeviceListCreator& devices = CreateSystemCaptureDeviceList);
  // Binds a module proxy without a device; frames come through its
  // IncomingFrame. Always 0.
  int InitFromCapabilities(const CaptureCapabilityItem* items, int count);

  const std::vector<webrtc::VideoCaptureCapability>& GetCapabilities() const {
    return capabilities_;
  }
  // Null until set up.
  VideoCaptureModuleProxy* module_proxy() const { return module_proxy_.get(); }

 private:
  std::vector<webrtc::VideoCaptureCapability> capabilities_;
  rtc::scoped_refptr<VideoCaptureModuleProxy> module_proxy_;
};

#endif  // UA_PROVIDER_MODULES_VIDEO_CAPTURER_PROXY_H_
