#ifndef UA_DEVICE_MANAGER_VIDEOCAPTURER_VIRTUAL_CAMERA_MODULE_H_
#define UA_DEVICE_MANAGER_VIDEOCAPTURER_VIRTUAL_CAMERA_MODULE_H_

// Tests only: a device layer over the built-in camera module. While the
// module runs, a thread of its own hands the module NV12 pictures of the
// virtual camera's pattern (picture 0, 1, ... from each Start) every
// `period`; the test sends status notices. Destroying it stops the thread.

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ua/device_manager/device_manager.h"
#include "ua/device_manager/videoCapturer/camera_capture_module.h"
#include "ua/device_manager/videoCapturer/video_capturer_source_proxy.h"
#include "webrtc/modules/video_capture/capture_frame_conversion.h"
#include "webrtc/modules/video_capture/virtual_camera/virtual_camera_pattern.h"
#include "webrtc/modules/video_capture/virtual_camera/virtual_device_info.h"
#include "webrtc/rtc_base/mutex.h"

namespace kiv_test {

// The virtual camera's device list, as the device manager's device layer.
inline std::vector<CameraDeviceInfo> VirtualCameraDevices() {
  webrtc::VirtualDeviceInfo info;
  std::vector<CameraDeviceInfo> devices(info.NumberOfDevices());
  for (uint32_t i = 0; i < devices.size(); ++i) {
    info.GetDeviceName(i, &devices[i].name, &devices[i].unique_id);
  }
  return devices;
}

class VirtualCameraModule : public CameraCaptureModule {
 public:
  struct Script {
    std::vector<std::pair<int32_t, int32_t>> capabilities{{1280, 720}, {960, 640}};
    int32_t init_result = 0;
    int32_t start_result = 0;
    int width = 1280;
    int height = 720;
    std::chrono::microseconds period{33333};
    // Pictures per Start; 0: until Stop.
    int pictures = 0;
  };

  explicit VirtualCameraModule(Script script)
      : script_(std::move(script)), inner_(CreateCameraCaptureModule(false)) {
    picture_.resize(webrtc::CalcBufferSize(webrtc::VideoType::kNV12, script_.width, script_.height));
    thread_ = std::thread([this] { Run(); });
  }
  ~VirtualCameraModule() override {
    quit_ = true;
    thread_.join();
  }

  // What the last Init was given.
  CameraCaptureConfig init_config() {
    rtc::MutexLock lock(&mutex_);
    return init_config_;
  }
  int inits() const { return inits_; }
  // Pictures handed to the module so far (delivered or not).
  int handed() const { return handed_; }
  void Notify(int32_t status, int32_t result) {
    if (status_callback_) status_callback_(status, result, status_user_);
  }

  int32_t Init(const CameraCaptureConfig& config) override {
    {
      rtc::MutexLock lock(&mutex_);
      init_config_ = config;
    }
    ++inits_;
    return script_.init_result;
  }
  int32_t Close() override { return inner_->Close(); }
  int32_t Start() override {
    if (script_.start_result != 0) return script_.start_result;
    next_picture_ = 0;
    return inner_->Start();
  }
  int32_t Stop() override { return inner_->Stop(); }
  bool IsRunning() override { return inner_->IsRunning(); }
  int32_t GetCaptureType() override { return inner_->GetCaptureType(); }
  int32_t SwitchCamera() override { return inner_->SwitchCamera(); }
  int32_t SetFlash(bool on) override { return inner_->SetFlash(on); }
  int32_t SetCameraZoom(int32_t value) override { return inner_->SetCameraZoom(value); }
  int32_t SetDeviceByName(const std::string& name) override { return inner_->SetDeviceByName(name); }
  int32_t SetDeviceById(const std::string& id) override { return inner_->SetDeviceById(id); }
  std::vector<std::pair<int32_t, int32_t>> GetCapabilities() override { return script_.capabilities; }
  std::vector<int32_t> GetFrameRates() override { return inner_->GetFrameRates(); }
  int32_t SetFrameCallback(CapturedFrameCallback callback, void* user) override {
    return inner_->SetFrameCallback(callback, user);
  }
  int32_t SetStatusCallback(CaptureStatusCallback callback, void* user) override {
    status_callback_ = callback;
    status_user_ = user;
    return inner_->SetStatusCallback(callback, user);
  }
  void DeliverCapturedFrame(uint8_t* data, uint64_t length, int32_t width, int32_t height,
                            const int32_t* strides, int64_t timestamp) override {
    inner_->DeliverCapturedFrame(data, length, width, height, strides, timestamp);
  }

 private:
  void Run() {
    const int32_t strides[3] = {script_.width, script_.width, 0};
    auto next = std::chrono::steady_clock::now();
    while (!quit_) {
      next += script_.period;
      std::this_thread::sleep_until(next);  // the camera's frame clock
      if (!inner_->IsRunning()) continue;
      const int index = next_picture_;
      if (script_.pictures > 0 && index >= script_.pictures) continue;
      next_picture_ = index + 1;
      webrtc::FillVirtualCameraFrame(index, webrtc::VideoType::kNV12, script_.width,
                                     script_.height, picture_.data());
      inner_->DeliverCapturedFrame(picture_.data(), picture_.size(), script_.width,
                                   script_.height, strides, index);
      ++handed_;
    }
  }

  const Script script_;
  const std::unique_ptr<CameraCaptureModule> inner_;
  rtc::Mutex mutex_;
  CameraCaptureConfig init_config_ RTC_GUARDED_BY(mutex_);
  std::atomic<int> inits_{0};
  std::atomic<int> handed_{0};
  std::atomic<int> next_picture_{0};
  std::atomic<bool> quit_{false};
  CaptureStatusCallback status_callback_ = nullptr;
  void* status_user_ = nullptr;
  std::vector<uint8_t> picture_;
  std::thread thread_;
};

// A source manager whose cameras run over the virtual camera, scripted per
// test; `module` is the last camera's.
class VirtualCameraSources : public KivSDKVideoSourceManager {
 public:
  VirtualCameraModule::Script script;
  VirtualCameraModule* module = nullptr;

 protected:
  SDKVideoSourceDispense* CreateLocalSource(int kind) override {
    if (kind != LocalSourceType::kCamera) return KivSDKVideoSourceManager::CreateLocalSource(kind);
    auto owned = std::make_unique<VirtualCameraModule>(script);
    module = owned.get();
    return new VideoCapturerSourceProxy(std::move(owned));
  }
};

}  // namespace kiv_test

#endif  // UA_DEVICE_MANAGER_VIDEOCAPTURER_VIRTUAL_CAMERA_MODULE_H_
