#ifndef UA_DEVICE_MANAGER_DEVICE_MANAGER_H_
#define UA_DEVICE_MANAGER_DEVICE_MANAGER_H_

#include <stdint.h>

#include <memory>
#include <string>

#include "ua/device_manager/sdk_video_sink.h"
#include "ua/device_manager/sdk_video_source_base.h"
#include "ua/device_manager/video_render_data_observer_proxy.h"

class MediaProviderImpl;

// A publish sink asked of the sink manager.
struct PublishSinkRequest {
  static constexpr int kCameraSink = 0;
  static constexpr int kScreenSink = 1;
  // The kind the publish device preparation asks with (`screen` tells the screen sink).
  static constexpr int kPublishSink = 2;

  int kind = kCameraSink;
  std::string sink_name;
  bool screen = false;
};

// The key of a render entry.
struct RenderEntryKey {
  int kind = 0;
  std::string name;
  int render_id = 0;
};

// The external video input of one type (0 camera, 1 screen).
class VideoDataInputProxy {
 public:
  virtual ~VideoDataInputProxy() = default;
  // Size of the last external frame taken.
  virtual int32_t GetWidth() = 0;
  virtual int32_t GetHeight() = 0;
  virtual std::shared_ptr<SDKVideoSourceBase> GetVideoSource() = 0;
};

class KivSDKVideoSinkManager {
 public:
  virtual ~KivSDKVideoSinkManager() = default;
  // The existing publish sink of that kind and name, or a new one; null on failure.
  virtual std::shared_ptr<SDKVideoSinkBase> GetOrCreatePublishProxy(
      const PublishSinkRequest& request) = 0;
  virtual void RemoveRenderProxy(const RenderEntryKey& key) = 0;
  // A new render data observer proxy, kept in the sink list; null when none
  // can be made.
  virtual std::shared_ptr<VideoRenderDataObserverProxy> CreateRenderDataObserverProxy() = 0;
};

class KivSDKVideoSourceManager {
 public:
  static constexpr int kExternalCamera = 0;
  static constexpr int kExternalScreen = 1;

  virtual ~KivSDKVideoSourceManager() = default;
  // The running camera capturer, or null.
  virtual std::shared_ptr<SDKVideoSourceBase> GetCaptureProxy() = 0;
  // The enabled external video input of `type`, or null.
  virtual std::shared_ptr<VideoDataInputProxy> GetDataInputProxy(int type) = 0;
};

// Names the remote track a remote video source is made for.
struct RemoteSourceDescriptor {
  MediaProviderImpl* provider = nullptr;
  std::string local_call_id;
  std::string remote_call_id;
  std::string stream_label;
  std::string track_label;
  bool flag = false;
  uint32_t ssrc = 0;
};

class KivSDKVideoSourceFactory {
 public:
  virtual ~KivSDKVideoSourceFactory() = default;
  // A new remote video source, or null.
  virtual SDKVideoSourceBase* CreatSubSource(const RemoteSourceDescriptor& descriptor) = 0;
  virtual void DestroySource(SDKVideoSourceBase* source) = 0;
};

// The local media's entry point. The process-wide instance has no local
// video devices on this platform yet: its managers find nothing and make
// nothing (and say so in the log).
class DeviceManager {
 public:
  static DeviceManager* GetInstance();
  // Tests: GetInstance answers `manager` until it is reset with null.
  static void SetInstanceForTesting(DeviceManager* manager);

  virtual ~DeviceManager() = default;
  virtual KivSDKVideoSinkManager* GetSinkManager() = 0;
  virtual KivSDKVideoSourceManager* GetSourceManager() = 0;
  virtual KivSDKVideoSourceFactory* GetSourceFactory() = 0;
};

#endif  // UA_DEVICE_MANAGER_DEVICE_MANAGER_H_
