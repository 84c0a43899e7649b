#include "ua/device_manager/device_manager.h"

#include <atomic>
#include <utility>

#include "ua/provider/modules/video_source_factory.h"
#include "ua/video_process/video_process_container.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/mutex.h"

#define DEVICE_MANAGER_LOG RTC_LOG_TAG(LS_INFO, "PAAS_DM", "DeviceManager")

namespace {

std::atomic<DeviceManager*> g_test_instance{nullptr};
// Made and ended on the SDK core's construction and destruction paths;
// the mutex only keeps two first users from making two.
rtc::Mutex g_instance_mutex;
DeviceManager* g_instance RTC_GUARDED_BY(g_instance_mutex) = nullptr;

// The camera list is refreshed by the camera operations while others read
// it, so the cache and its device layer are guarded.
rtc::Mutex g_camera_mutex;
std::vector<CameraDeviceInfo> g_camera_cache RTC_GUARDED_BY(g_camera_mutex);
CameraDeviceEnumerator g_camera_enumerator RTC_GUARDED_BY(g_camera_mutex);

}  // namespace

DeviceManager* DeviceManager::GetInstance() {
  if (DeviceManager* test_instance = g_test_instance.load()) return test_instance;
  rtc::MutexLock lock(&g_instance_mutex);
  if (!g_instance) g_instance = new DeviceManager();
  return g_instance;
}

void DeviceManager::ReleaseDeviceManager(DeviceManager* /*ignored*/) {
  DeviceManager* instance;
  {
    rtc::MutexLock lock(&g_instance_mutex);
    instance = g_instance;
    g_instance = nullptr;
  }
  delete instance;
}

void DeviceManager::SetInstanceForTesting(DeviceManager* manager) { g_test_instance = manager; }

DeviceManager::DeviceManager()
    : sink_factory_(VideoSourceFactory::GetInstance()),
      source_manager_(new KivSDKVideoSourceManager()),
      sink_manager_(new KivSDKVideoSinkManager(&sink_factory_)) {
  DEVICE_MANAGER_LOG << "DeviceManager";
}

DeviceManager::~DeviceManager() {
  DEVICE_MANAGER_LOG << "~DeviceManager";
  source_manager_.reset();
  sink_manager_.reset();
}

KivSDKVideoSinkManager* DeviceManager::GetSinkManager() {
  DEVICE_MANAGER_LOG << "GetSinkManager";
  return sink_manager_.get();
}

KivSDKVideoSourceManager* DeviceManager::GetSourceManager() {
  DEVICE_MANAGER_LOG << "GetSourceManager";
  return source_manager_.get();
}

KivSDKVideoSourceFactory* DeviceManager::GetSourceFactory() { return &source_factory_; }

// The container's members live from the SDK core's construction to its
// destruction, which is as long as any caller holds them.
VideoFrameObserverList* DeviceManager::GetVideoFrameObserverList() {
  return VideoProcessContainer::Instance()->observer_list().get();
}

BeautyFilterControl* DeviceManager::GetBeautyFilterControl() {
  return VideoProcessContainer::Instance()->beauty_control().get();
}

ExternalFilterControl* DeviceManager::GetExternalFilterControl() { return &external_filter_; }

std::vector<CameraDeviceInfo> DeviceManager::GetVideoDeviceList(void* /*context*/,
                                                                bool cached_only) {
  rtc::MutexLock lock(&g_camera_mutex);
  if (!cached_only) {
    g_camera_cache =
        g_camera_enumerator ? g_camera_enumerator() : std::vector<CameraDeviceInfo>();
  }
  return g_camera_cache;
}

void DeviceManager::SetCameraEnumeratorForTesting(CameraDeviceEnumerator enumerate) {
  rtc::MutexLock lock(&g_camera_mutex);
  g_camera_enumerator = std::move(enumerate);
}
