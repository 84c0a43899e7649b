#include "ua/provider/modules/video_capturer_proxy.h"

#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/refcountedobject.h"

bool CapabilityToFormat(const webrtc::VideoCaptureCapability& capability,
                        cricket::VideoFormat* format) {
  for (const cricket::WebRtcVideoCapturer::FourccType& entry :
       cricket::WebRtcVideoCapturer::kSupportedFourCCs) {
    if (static_cast<int32_t>(entry.type) != capability.video_type) continue;
    const int64_t interval =
        capability.max_fps == 0 ? 100000 : 1000000000LL / capability.max_fps;
    *format = cricket::VideoFormat(capability.width, capability.height, interval, entry.fourcc);
    return true;
  }
  return false;
}

VideoCapturerProxy::VideoCapturerProxy() {
  RTC_LOG(LS_INFO) << "VideoCapturerProxy::ctor default";
}

VideoCapturerProxy::~VideoCapturerProxy() {
  RTC_LOG(LS_INFO) << "VideoCapturerProxy::~dtor";
}

int VideoCapturerProxy::InitFromDevice(const std::string& id,
                                       const CaptureDeviceListCreator& devices) {
  std::unique_ptr<CaptureDeviceList> list = devices();
  if (!list) return -1;
  std::string unique_id;
  bool found = false;
  for (uint32_t i = 0; i < list->NumberOfDevices() && !found; ++i) {
    std::string name;
    if (list->GetDeviceName(i, &name, &unique_id) != 0) continue;
    found = unique_id.compare(0, id.size(), id) == 0;
  }
  if (!found) {
    RTC_LOG(LS_WARNING) << "Failed to find capturer for id: " << id;
    return -2;
  }
  capabilities_.clear();
  std::vector<cricket::VideoFormat> formats;
  const int32_t count = list->NumberOfCapabilities(unique_id);
  for (int32_t i = 0; i < count; ++i) {
    webrtc::VideoCaptureCapability capability;
    if (list->GetCapability(unique_id, static_cast<uint32_t>(i), &capability) != 0) continue;
    cricket::VideoFormat format;
    if (CapabilityToFormat(capability, &format))
      formats.push_back(format);
    else
      RTC_LOG(LS_WARNING) << "Ignoring unsupported WebRTC capture format "
                          << capability.video_type;
    capabilities_.push_back(capability);
  }
  SetSupportedFormats(formats);
  // The module is asked for the id as given, not for the matched device.
  rtc::scoped_refptr<webrtc::VideoCaptureModule> module = list->CreateModule(id);
  if (!module) return -3;
  module_proxy_ = new rtc::RefCountedObject<VideoCaptureModuleProxy>(module);
  return Init(module) ? 1 : 0;
}

int VideoCapturerProxy::InitFromCapabilities(const CaptureCapabilityItem* items, int count) {
  std::vector<cricket::VideoFormat> formats;
  if (items && count >= 1) {
    capabilities_.clear();
    for (int i = 0; i < count; ++i) {
      webrtc::VideoCaptureCapability capability;
      capability.width = items[i].width;
      capability.height = items[i].height;
      capability.max_fps = items[i].max_fps;
      capability.video_type = items[i].video_type;
      capability.interlaced = items[i].interlaced;
      cricket::VideoFormat format;
      if (CapabilityToFormat(capability, &format)) formats.push_back(format);
      capabilities_.push_back(capability);
    }
  }
  SetSupportedFormats(formats);
  module_proxy_ = new rtc::RefCountedObject<VideoCaptureModuleProxy>(nullptr);
  Init(module_proxy_);
  return 0;
}
