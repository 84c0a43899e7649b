#include "ua/device_manager/device_manager.h"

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

DeviceManager* DeviceManager::GetInstance() {
  static NoVideoDeviceManager* instance = new NoVideoDeviceManager();
  return instance;
}
