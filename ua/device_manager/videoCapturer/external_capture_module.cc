/*
 * Supplies a screen capture module that captures nothing, handed out through a factory so that
 * callers see only the interface. Start and Stop set a flag that IsRunning reads, and the source
 * queries answer with constants.
 */
#include "ua/device_manager/videoCapturer/external_capture_module.h"

namespace {

class BuiltinExternalCaptureModule : public ExternalCaptureModule {
 public:
  bool Init(const ScreenShareSettings&) override { return true; }
  void Close() override {}
  bool Start() override {
    running_ = true;
    return true;
  }
  // The answer is 0 even when the module was not running.
  int32_t Stop() override {
    running_ = false;
    return 0;
  }
  bool IsRunning() override { return running_; }
  int32_t GetFrameRate() override { return kFrameRate; }
  void SetFrameCallback(CapturedFrameCallback callback, void* user) override {
    frame_callback_ = callback;
    frame_user_ = user;
  }
  bool UpdateCaptureConfig(const ScreenShareSettings&) override { return true; }
  // Both outputs are written without a check, so neither pointer may be null.
  void GetSourceSize(const ScreenSourceInfo&, int32_t* width, int32_t* height) override {
    *width = 0;
    *height = 0;
  }
  std::vector<ScreenSourceInfo> GetSourceList(int32_t) override { return {}; }

 private:
  static constexpr int32_t kFrameRate = 5;
  // Kept as a capturing module would; the built-in one captures nothing.
  CapturedFrameCallback frame_callback_ = nullptr;
  void* frame_user_ = nullptr;
  bool running_ = false;
};

}  // namespace

std::unique_ptr<ExternalCaptureModule> CreateExternalCaptureModule() {
  return std::unique_ptr<ExternalCaptureModule>(new BuiltinExternalCaptureModule());
}
