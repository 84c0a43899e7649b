#include "ua/device_manager/videoCapturer/camera_capture_module.h"

#include <mutex>

namespace {

constexpr int32_t kNV12 = 14;

// Captures nothing: Start and Stop switch `running_`, the capabilities are
// fixed. Frames a device layer hands in reach the frame callback under
// `delivery_mutex_`, which Stop and Close take too: once they return, no
// callback runs, so the owner may destroy what the callback reaches.
class BuiltinCameraCaptureModule : public CameraCaptureModule {
 public:
  int32_t Init(const CameraCaptureConfig&) override { return 0; }
  int32_t Close() override {
    SetRunning(false);
    return 0;
  }
  int32_t Start() override {
    SetRunning(true);
    return 0;
  }
  int32_t Stop() override {
    SetRunning(false);
    return 0;
  }
  bool IsRunning() override {
    std::lock_guard<std::mutex> lock(delivery_mutex_);
    return running_;
  }
  int32_t GetCaptureType() override { return 0; }
  int32_t SwitchCamera() override { return -1; }
  int32_t SetFlash(bool) override { return -1; }
  int32_t SetCameraZoom(int32_t) override { return -1; }
  int32_t SetDeviceByName(const std::string&) override { return 0; }
  int32_t SetDeviceById(const std::string&) override { return 0; }
  std::vector<std::pair<int32_t, int32_t>> GetCapabilities() override {
    return {{1280, 720}, {960, 640}};
  }
  std::vector<int32_t> GetFrameRates() override { return {1}; }
  int32_t SetFrameCallback(CapturedFrameCallback callback, void* user) override {
    std::lock_guard<std::mutex> lock(delivery_mutex_);
    frame_callback_ = callback;
    frame_user_ = user;
    return 0;
  }
  int32_t SetStatusCallback(CaptureStatusCallback callback, void* user) override {
    status_callback_ = callback;
    status_user_ = user;
    return 0;
  }
  void DeliverCapturedFrame(uint8_t* data, uint64_t length, int32_t width, int32_t height,
                            const int32_t* strides, int64_t timestamp) override {
    std::lock_guard<std::mutex> lock(delivery_mutex_);
    if (!running_ || !frame_callback_) return;
    frame_callback_(data, length, width, height, strides, kNV12, timestamp, 0, frame_user_);
  }

 private:
  void SetRunning(bool running) {
    std::lock_guard<std::mutex> lock(delivery_mutex_);
    running_ = running;
  }

  // Kept for the device layer's status notices; the built-in module sends none.
  CaptureStatusCallback status_callback_ = nullptr;
  void* status_user_ = nullptr;
  std::mutex delivery_mutex_;
  CapturedFrameCallback frame_callback_ = nullptr;
  void* frame_user_ = nullptr;
  bool running_ = false;
};

}  // namespace

std::unique_ptr<CameraCaptureModule> CreateCameraCaptureModule(bool disabled) {
  if (disabled) return nullptr;
  return std::unique_ptr<CameraCaptureModule>(new BuiltinCameraCaptureModule());
}
