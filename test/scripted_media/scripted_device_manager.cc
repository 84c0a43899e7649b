#include "test/scripted_media/scripted_device_manager.h"

#include "ua/base/device_monitor.h"
#include "webrtc/media/base/videobroadcaster.h"

namespace kiv_test {
namespace {

// A publish sink whose source has no frames to give: sinks may attach and
// detach, nothing is ever delivered.
class FramelessPublishSink : public SDKVideoSinkBase {
 public:
  explicit FramelessPublishSink(const std::string& name)
      : monitor_(std::make_shared<DeviceMonitor>(name, nullptr)) {}
  std::shared_ptr<DeviceMonitor> GetDeviceMonitor() override { return monitor_; }
  rtc::VideoSourceInterface<webrtc::VideoFrame>* GetPublishVideoSource() override {
    return &source_;
  }

 private:
  const std::shared_ptr<DeviceMonitor> monitor_;
  rtc::VideoBroadcaster source_;
};

}  // namespace

ScriptedDeviceManager::ScriptedDeviceManager(DeviceManager* platform) : platform_(platform) {}

ScriptedDeviceManager::~ScriptedDeviceManager() = default;

KivSDKVideoSourceManager* ScriptedDeviceManager::GetSourceManager() {
  return platform_->GetSourceManager();
}

KivSDKVideoSourceFactory* ScriptedDeviceManager::GetSourceFactory() {
  return platform_->GetSourceFactory();
}

std::shared_ptr<SDKVideoSinkBase> ScriptedDeviceManager::GetOrCreatePublishProxy(
    const PublishSinkRequest& request) {
  rtc::MutexLock lock(&mutex_);
  std::shared_ptr<SDKVideoSinkBase>& sink = publish_sinks_[request.sink_name];
  if (!sink)
    sink = std::make_shared<FramelessPublishSink>(request.sink_name);
  return sink;
}

void ScriptedDeviceManager::RemoveRenderProxy(const RenderEntryKey& key) {
  platform_->GetSinkManager()->RemoveRenderProxy(key);
}

std::shared_ptr<VideoRenderDataObserverProxy>
ScriptedDeviceManager::CreateRenderDataObserverProxy() {
  return platform_->GetSinkManager()->CreateRenderDataObserverProxy();
}

void InstallScriptedDeviceManager() {
  // Lives as long as the process: the SDK core asks for it until the end.
  static ScriptedDeviceManager* const manager =
      new ScriptedDeviceManager(DeviceManager::GetInstance());
  DeviceManager::SetInstanceForTesting(manager);
}

}  // namespace kiv_test
