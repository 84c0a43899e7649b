#ifndef UA_DEVICE_MANAGER_DEVICE_MANAGER_H_
#define UA_DEVICE_MANAGER_DEVICE_MANAGER_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ua/device_manager/video_sink/sink_factory.h"
#include "ua/device_manager/video_sink/video_sink_manager.h"
#include "ua/device_manager/video_process_controls.h"
#include "ua/device_manager/video_source/sdk_video_source_factory.h"
#include "ua/device_manager/video_source/video_source_manager.h"

// One camera device of the device list.
struct CameraDeviceInfo {
  std::string name;
  std::string unique_id;
};

// Lists the camera devices of the device layer.
using CameraDeviceEnumerator = std::function<std::vector<CameraDeviceInfo>()>;

// The process-wide owner of the local video registries: the source manager
// (camera, screen and external-input sources) and the sink manager
// (renderers, render-data observers and publish sinks).
class DeviceManager {
 public:
  // The instance, made on first use.
  static DeviceManager* GetInstance();
  // Ends the instance, so that the next GetInstance makes a new one; the
  // deleter of the SDK core's reference. Nothing without an instance.
  static void ReleaseDeviceManager(DeviceManager* ignored);
  // Tests: GetInstance answers `manager` until it is reset with null.
  static void SetInstanceForTesting(DeviceManager* manager);

  DeviceManager();
  DeviceManager(const DeviceManager&) = delete;
  DeviceManager& operator=(const DeviceManager&) = delete;
  virtual ~DeviceManager();

  virtual KivSDKVideoSinkManager* GetSinkManager();
  virtual KivSDKVideoSourceManager* GetSourceManager();
  virtual KivSDKVideoSourceFactory* GetSourceFactory();
  // The video process container's observer list and beauty control (null
  // outside the SDK core's life), and the external filter control.
  virtual VideoFrameObserverList* GetVideoFrameObserverList();
  virtual BeautyFilterControl* GetBeautyFilterControl();
  virtual ExternalFilterControl* GetExternalFilterControl();
  // The camera devices: `cached_only` false first refills the process-wide
  // cache from the device layer, which lists none on this platform (local
  // video is pushed), so a refresh empties it. `context` is not used.
  std::vector<CameraDeviceInfo> GetVideoDeviceList(void* context, bool cached_only);
  // Tests: the device layer that refreshes list; null restores the empty one.
  static void SetCameraEnumeratorForTesting(CameraDeviceEnumerator enumerate);

 private:
  SinkFactory sink_factory_;
  KivSDKVideoSourceFactory source_factory_;
  std::unique_ptr<KivSDKVideoSourceManager> source_manager_;
  std::unique_ptr<KivSDKVideoSinkManager> sink_manager_;
  ExternalFilterControl external_filter_;
};

#endif  // UA_DEVICE_MANAGER_DEVICE_MANAGER_H_
