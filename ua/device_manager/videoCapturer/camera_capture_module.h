#ifndef UA_DEVICE_MANAGER_VIDEOCAPTURER_CAMERA_CAPTURE_MODULE_H_
#define UA_DEVICE_MANAGER_VIDEOCAPTURER_CAMERA_CAPTURE_MODULE_H_

#include <stdint.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ua/device_manager/videoCapturer/camera_capture_config.h"

// One captured frame: data (which the frame path may change in place),
// length, width, height, strides (three words), video type, timestamp,
// rotation, the registered user value.
using CapturedFrameCallback = void (*)(uint8_t* data, uint64_t length, int32_t width,
                                       int32_t height, const int32_t* strides, int32_t video_type,
                                       int64_t timestamp, int32_t rotation, void* user);
// A capture status: 0 started, 1 capture error; the result; the user value.
using CaptureStatusCallback = void (*)(int32_t status, int32_t result, void* user);

// The device end of the camera source. The built-in module captures
// nothing: it keeps the state the camera source queries and answers every
// device operation with a fixed result; a device layer feeds it frames
// through DeliverCapturedFrame.
class CameraCaptureModule {
 public:
  virtual ~CameraCaptureModule() = default;

  virtual int32_t Init(const CameraCaptureConfig& config) = 0;
  // Close and Stop return only when no frame callback runs or will run.
  virtual int32_t Close() = 0;
  virtual int32_t Start() = 0;
  virtual int32_t Stop() = 0;
  virtual bool IsRunning() = 0;
  virtual int32_t GetCaptureType() = 0;
  virtual int32_t SwitchCamera() = 0;
  virtual int32_t SetFlash(bool on) = 0;
  virtual int32_t SetCameraZoom(int32_t value) = 0;
  virtual int32_t SetDeviceByName(const std::string& name) = 0;
  virtual int32_t SetDeviceById(const std::string& id) = 0;
  // Width-height pairs.
  virtual std::vector<std::pair<int32_t, int32_t>> GetCapabilities() = 0;
  virtual std::vector<int32_t> GetFrameRates() = 0;
  virtual int32_t SetFrameCallback(CapturedFrameCallback callback, void* user) = 0;
  virtual int32_t SetStatusCallback(CaptureStatusCallback callback, void* user) = 0;
  // A device layer's frame (NV12, rotation 0) to the frame callback, on
  // the caller's thread; nothing while the module is not running.
  virtual void DeliverCapturedFrame(uint8_t* data, uint64_t length, int32_t width,
                                    int32_t height, const int32_t* strides, int64_t timestamp) = 0;
};

// None when `disabled`; otherwise the built-in module.
std::unique_ptr<CameraCaptureModule> CreateCameraCaptureModule(bool disabled);

#endif  // UA_DEVICE_MANAGER_VIDEOCAPTURER_CAMERA_CAPTURE_MODULE_H_
