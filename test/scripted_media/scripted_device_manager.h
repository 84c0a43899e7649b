#ifndef TEST_SCRIPTED_MEDIA_SCRIPTED_DEVICE_MANAGER_H_
#define TEST_SCRIPTED_MEDIA_SCRIPTED_DEVICE_MANAGER_H_

#include <map>
#include <memory>
#include <string>

#include "ua/device_manager/device_manager.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

namespace kiv_test {

// The local media of the scripted-media test builds: publish sinks whose
// video source delivers no frames (the scripted engine encodes nothing), so
// a publish with its video tracks reaches the peer connection. Everything
// else (renders, capturers, external inputs, remote sources) is the
// |platform| manager's, which has no video devices yet. Thread-safe.
class ScriptedDeviceManager : public DeviceManager, public KivSDKVideoSinkManager {
 public:
  explicit ScriptedDeviceManager(DeviceManager* platform);
  ScriptedDeviceManager(const ScriptedDeviceManager&) = delete;
  ScriptedDeviceManager& operator=(const ScriptedDeviceManager&) = delete;
  ~ScriptedDeviceManager() override;

  KivSDKVideoSinkManager* GetSinkManager() override { return this; }
  KivSDKVideoSourceManager* GetSourceManager() override;
  KivSDKVideoSourceFactory* GetSourceFactory() override;

  // The publish sink of that name, made on the first request.
  std::shared_ptr<SDKVideoSinkBase> GetOrCreatePublishProxy(
      const PublishSinkRequest& request) override;
  void RemoveRenderProxy(const RenderEntryKey& key) override;
  std::shared_ptr<VideoRenderDataObserverProxy> CreateRenderDataObserverProxy() override;

 private:
  DeviceManager* const platform_;
  rtc::Mutex mutex_;
  std::map<std::string, std::shared_ptr<SDKVideoSinkBase>> publish_sinks_
      RTC_GUARDED_BY(mutex_);
};

// Makes DeviceManager::GetInstance answer a ScriptedDeviceManager over the
// platform's for the rest of the process.
void InstallScriptedDeviceManager();

}  // namespace kiv_test

#endif  // TEST_SCRIPTED_MEDIA_SCRIPTED_DEVICE_MANAGER_H_
