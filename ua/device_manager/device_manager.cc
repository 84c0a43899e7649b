#include "ua/device_manager/device_manager.h"

#include <atomic>

#include "webrtc/rtc_base/logging.h"

namespace {

#define LOCAL_MEDIA_LOG RTC_LOG_TAG(LS_WARNING, "PAAS_KIVSDK", "DeviceManager")

class NoVideoSinkManager : public KivSDKVideoSinkManager {
 public:
  std::shared_ptr<SDKVideoSinkBase> GetOrCreatePublishProxy(
      const PublishSinkRequest& request) override {
    LOCAL_MEDIA_LOG << "GetOrCreatePublishProxy type:" << request.kind << " "
                    << request.sink_name << " not available yet: no local video";
    return nullptr;
  }
  void RemoveRenderProxy(const RenderEntryKey&) override {}
  std::shared_ptr<VideoRenderDataObserverProxy> CreateRenderDataObserverProxy() override {
    LOCAL_MEDIA_LOG << "CreateRenderDataObserverProxy not available yet: no local video";
    return nullptr;
  }
};

class NoVideoSourceManager : public KivSDKVideoSourceManager {
 public:
  std::shared_ptr<SDKVideoSourceBase> GetCaptureProxy() override { return nullptr; }
  std::shared_ptr<VideoDataInputProxy> GetDataInputProxy(int) override { return nullptr; }
};

class NoVideoSourceFactory : public KivSDKVideoSourceFactory {
 public:
  SDKVideoSourceBase* CreatSubSource(const RemoteSourceDescriptor& descriptor) override {
    LOCAL_MEDIA_LOG << "CreatSubSource source: not available yet for "
                    << descriptor.track_label;
    return nullptr;
  }
  void DestroySource(SDKVideoSourceBase* source) override { delete source; }
};

class NoVideoDeviceManager : public DeviceManager {
 public:
  KivSDKVideoSinkManager* GetSinkManager() override { return &sinks_; }
  KivSDKVideoSourceManager* GetSourceManager() override { return &sources_; }
  KivSDKVideoSourceFactory* GetSourceFactory() override { return &factory_; }

 private:
  NoVideoSinkManager sinks_;
  NoVideoSourceManager sources_;
  NoVideoSourceFactory factory_;
};

}  // namespace

namespace {
std::atomic<DeviceManager*> g_test_instance{nullptr};
}  // namespace

DeviceManager* DeviceManager::GetInstance() {
  if (DeviceManager* test_instance = g_test_instance.load()) return test_instance;
  static NoVideoDeviceManager* instance = new NoVideoDeviceManager();
  return instance;
}

void DeviceManager::SetInstanceForTesting(DeviceManager* manager) { g_test_instance = manager; }
