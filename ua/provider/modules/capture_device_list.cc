/*
 * Backs the CaptureDeviceList interface with WebRTC's video capture factory: one device-info
 * object, made when the list is created and held for its lifetime, answers the name and capability
 * queries, while capture modules come straight from the factory by unique id.
 */
#include "ua/provider/modules/capture_device_list.h"

#include "webrtc/modules/video_capture/video_capture_factory.h"

namespace {

class SystemCaptureDeviceList : public CaptureDeviceList {
 public:
  explicit SystemCaptureDeviceList(std::unique_ptr<webrtc::VirtualDeviceInfo> info)
      : info_(std::move(info)) {}

  uint32_t NumberOfDevices() const override { return info_->NumberOfDevices(); }
  int32_t GetDeviceName(uint32_t index, std::string* name,
                        std::string* unique_id) const override {
    return info_->GetDeviceName(index, name, unique_id);
  }
  int32_t NumberOfCapabilities(const std::string& unique_id) const override {
    return info_->NumberOfCapabilities(unique_id);
  }
  int32_t GetCapability(const std::string& unique_id, uint32_t index,
                        webrtc::VideoCaptureCapability* capability) const override {
    return info_->GetCapability(unique_id, index, capability);
  }
  rtc::scoped_refptr<webrtc::VideoCaptureModule> CreateModule(
      const std::string& unique_id) const override {
    return webrtc::VideoCaptureFactory::Create(unique_id);
  }

 private:
  // Never null: CreateSystemCaptureDeviceList builds the list only after checking the pointer, so
  // the methods above dereference it without a test.
  const std::unique_ptr<webrtc::VirtualDeviceInfo> info_;
};

}  // namespace

std::unique_ptr<CaptureDeviceList> CreateSystemCaptureDeviceList() {
  std::unique_ptr<webrtc::VirtualDeviceInfo> info = webrtc::VideoCaptureFactory::CreateDeviceInfo();
  // Giving up here lets the caller tell "no device information" from a working list that holds
  // zero devices.
  if (!info) return nullptr;
  return std::make_unique<SystemCaptureDeviceList>(std::move(info));
}
