#include "ua/device_manager/videoCapturer/camera_capture_module.h"

#include <algorithm>
#include <condition_variable>
#include <thread>
#include <vector>

#include "webrtc/rtc_base/mutex.h"

namespace {

constexpr int32_t kNV12 = 14;

// Captures nothing: Start and Stop switch `running_`, the capabilities are
// fixed. Frames a device layer hands in reach the frame callback with no
// lock held; Stop, Close and SetFrameCallback wait for a callback in
// progress on another thread, so once they return no callback runs and the
// owner may destroy what the callback reaches.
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
    rtc::MutexLock lock(&delivery_mutex_);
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
    rtc::MutexLock lock(&delivery_mutex_);
    frame_callback_ = callback;
    frame_user_ = user;
    WaitForDeliveriesLocked();
    return 0;
  }
  int32_t SetStatusCallback(CaptureStatusCallback callback, void* user) override {
    status_callback_ = callback;
    status_user_ = user;
    return 0;
  }
  void DeliverCapturedFrame(uint8_t* data, uint64_t length, int32_t width, int32_t height,
                            const int32_t* strides, int64_t timestamp) override {
    CapturedFrameCallback callback;
    void* user;
    {
      rtc::MutexLock lock(&delivery_mutex_);
      if (!running_ || !frame_callback_) return;
      callback = frame_callback_;
      user = frame_user_;
      delivering_.push_back(std::this_thread::get_id());
    }
    callback(data, length, width, height, strides, kNV12, timestamp, 0, user);
    {
      rtc::MutexLock lock(&delivery_mutex_);
      delivering_.erase(std::find(delivering_.begin(), delivering_.end(),
                                  std::this_thread::get_id()));
    }
    delivery_ended_.notify_all();
  }

 private:
  void SetRunning(bool running) {
    rtc::MutexLock lock(&delivery_mutex_);
    running_ = running;
    WaitForDeliveriesLocked();
  }
  // Waits for the callbacks of other threads (the callback itself may stop
  // the module).
  void WaitForDeliveriesLocked() RTC_EXCLUSIVE_LOCKS_REQUIRED(delivery_mutex_) {
    const std::thread::id self = std::this_thread::get_id();
    while (std::any_of(delivering_.begin(), delivering_.end(),
                       [self](std::thread::id caller) { return caller != self; })) {
      delivery_ended_.wait(delivery_mutex_);
    }
  }

  // Kept for the device layer's status notices; the built-in module sends none.
  CaptureStatusCallback status_callback_ = nullptr;
  void* status_user_ = nullptr;
  rtc::Mutex delivery_mutex_;
  std::condition_variable_any delivery_ended_;
  CapturedFrameCallback frame_callback_ RTC_GUARDED_BY(delivery_mutex_) = nullptr;
  void* frame_user_ RTC_GUARDED_BY(delivery_mutex_) = nullptr;
  bool running_ RTC_GUARDED_BY(delivery_mutex_) = false;
  // The threads inside a frame callback, one entry per callback.
  std::vector<std::thread::id> delivering_ RTC_GUARDED_BY(delivery_mutex_);
};

}  // namespace

std::unique_ptr<CameraCaptureModule> CreateCameraCaptureModule(bool disabled) {
  if (disabled) return nullptr;
  return std::unique_ptr<CameraCaptureModule>(new BuiltinCameraCaptureModule());
}
