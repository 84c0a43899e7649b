#ifndef UA_PROVIDER_MODULES_CAPTURE_DEVICE_LIST_H_
#define UA_PROVIDER_MODULES_CAPTURE_DEVICE_LIST_H_

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>

#include "webrtc/modules/video_capture/video_capture.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

// The capture devices as the provider reads them: the list and each
// device's modes, and the module of a device by its id.
class CaptureDeviceList {
 public:
  virtual ~CaptureDeviceList() = default;
  virtual uint32_t NumberOfDevices() const = 0;
  // 0 and the names, or -1 for a device that cannot be read.
  virtual int32_t GetDeviceName(uint32_t index, std::string* name,
                                std::string* unique_id) const = 0;
  virtual int32_t NumberOfCapabilities(const std::string& unique_id) const = 0;
  virtual int32_t GetCapability(const std::string& unique_id, uint32_t index,
                                webrtc::VideoCaptureCapability* capability) const = 0;
  // The device's module; null for an unknown id.
  virtual rtc::scoped_refptr<webrtc::VideoCaptureModule> CreateModule(
      const std::string& unique_id) const = 0;
};

// Makes the device list; null when no device information can be had.
using CaptureDeviceListCreator = std::function<std::unique_ptr<CaptureDeviceList>()>;

// The list of this system's capture devices.
std::unique_ptr<CaptureDeviceList> CreateSystemCaptureDeviceList();

#endif  // UA_PROVIDER_MODULES_CAPTURE_DEVICE_LIST_H_
