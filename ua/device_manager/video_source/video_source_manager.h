#ifndef UA_DEVICE_MANAGER_VIDEO_SOURCE_VIDEO_SOURCE_MANAGER_H_
#define UA_DEVICE_MANAGER_VIDEO_SOURCE_VIDEO_SOURCE_MANAGER_H_

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ua/base/video_device_event.h"
#include "ua/device_manager/screen_share_settings.h"
#include "ua/device_manager/videoCapturer/screen_capturer_source_proxy.h"
#include "ua/device_manager/videoCapturer/video_capturer_source_proxy.h"
#include "ua/device_manager/video_source/video_data_input_proxy.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

// The key of local video sources (also the application's external source type).
struct LocalSourceType {
  static constexpr int32_t kUnset = -1;
  static constexpr int32_t kCamera = 0;
  static constexpr int32_t kScreen = 1;
};

// The camera's requested capture settings, as the SDK puts them into an entry.
struct CameraCaptureSettings {
  int32_t camera_direction = 1;
  uint8_t option2 = 1;
  uint8_t option3 = 0;
  uint8_t extra_flag = 0;
  bool highDefPreview = true;
  int32_t extra_a = 0;
  int32_t extra_b = 0;
  bool enableRenCapMode = false;
  int32_t width = 720;
  int32_t height = 1280;
  int32_t fps = 15;
  int32_t option4 = 0;
};

// One registry entry of the source manager.
struct SourceEntry {
  bool is_external_input = false;
  int32_t type = LocalSourceType::kUnset;
  std::string reserved_text;
  std::string device_id;
  std::string device_name;
  CameraCaptureSettings camera_settings;
  std::shared_ptr<VideoCapturerSourceProxy> capture_proxy;
  ScreenShareSettings screen_settings;
  std::shared_ptr<ScreenCapturerSourceProxy> screen_proxy;
  std::string spare_text;
  std::shared_ptr<VideoDataInputProxy> input_proxy;
  VideoDeviceEventSink* device_event_sink = nullptr;
  std::function<void()> callback;  // the camera operations'; never called here
};

// The server switches that shape a camera request.
struct CameraServerSwitches {
  bool max_framerate = false;
  bool max_resolution = false;
};

// The camera request built from an entry: 30 fps under `max_framerate`,
// 1280 x 720 (720 x 1280 upright) under `max_resolution` for requests of at
// most 921,600 pixels.
CameraCaptureConfig MakeCameraCaptureConfig(const SourceEntry& entry,
                                            const CameraServerSwitches& switches);

// The registry of the local video sources: per type the camera, screen and
// external-input sources behind shared references whose deleters end them.
// The manager mutex guards the entry array; sources are made outside it.
class KivSDKVideoSourceManager {
 public:
  KivSDKVideoSourceManager();
  KivSDKVideoSourceManager(const KivSDKVideoSourceManager&) = delete;
  KivSDKVideoSourceManager& operator=(const KivSDKVideoSourceManager&) = delete;
  virtual ~KivSDKVideoSourceManager();

  // Read at each camera creation; both off until set.
  void SetServerSwitches(std::function<CameraServerSwitches()> read);
  // The switches a camera made now gets.
  CameraServerSwitches ServerSwitches();

  // The camera source (made, monitored and initialised on first call); sets
  // the caller's `type` to camera. Empty when no camera can be made.
  virtual std::shared_ptr<VideoCapturerSourceProxy> CreateVideoCapturerSource(SourceEntry* entry);
  // The camera source of the last entry of `type`, or empty.
  virtual std::shared_ptr<VideoCapturerSourceProxy> GetCaptureProxy(int32_t type);
  virtual std::shared_ptr<ScreenCapturerSourceProxy> CreateScreenCapturerSource(SourceEntry* entry);
  // The screen source of the first entry of `type`, or empty.
  virtual std::shared_ptr<ScreenCapturerSourceProxy> GetScreenProxy(int32_t type);
  // The external input of `type`, made and registered when there is none.
  virtual std::shared_ptr<VideoDataInputProxy> GetOrCreatDataInputProxy(int32_t type);
  // The external input of the last external entry of `type`, or empty.
  virtual std::shared_ptr<VideoDataInputProxy> GetDataInputProxy(int32_t type);
  // A copy of the first entry of `type`; false when there is none.
  bool FindSource(int32_t type, SourceEntry* entry);
  // The device the first camera entry now captures from.
  void UpdateCameraDevice(const std::string& name, const std::string& id);
  // Closes (camera and screen, not inputs) and removes every entry of
  // `type`; a source held nowhere else ends now. 0.
  int RemoveAndDeleteSource(int32_t type);
  size_t entry_count();

 protected:
  // Kind 0 a camera capturer proxy, 1 a screen source, other kinds none.
  virtual SDKVideoSourceDispense* CreateLocalSource(int kind);

 private:
  void Append(const SourceEntry& entry);

  rtc::Mutex mutex_;
  std::vector<SourceEntry> entries_ RTC_GUARDED_BY(mutex_);
  std::function<CameraServerSwitches()> read_switches_ RTC_GUARDED_BY(mutex_);
};

#endif  // UA_DEVICE_MANAGER_VIDEO_SOURCE_VIDEO_SOURCE_MANAGER_H_
