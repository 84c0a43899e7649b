#include "ua/device_manager/video_source/video_source_manager.h"

#include <utility>

#include "ua/base/device_monitor.h"
#include "webrtc/rtc_base/logging.h"

#define SOURCE_MANAGER_LOG(sev) RTC_LOG_TAG(sev, "PAAS_KIVSDK", "KivSDKVideoSourceManager")

namespace {

constexpr int64_t kMaxResolutionPixels = 1280 * 720;

void CaptureDestroy(VideoCapturerSourceProxy* proxy) {
  if (proxy->IsRunning()) {
    proxy->Stop();
    proxy->Close();
  }
  RTC_LOG_TAG(LS_INFO, "PAAS_KIVSDK", "KivSDKVideoSourceManager")
      << "CaptureDestroy Destroy sink_count:" << proxy->GetSinkCount();
  delete proxy;
}

void ScreenDestroy(ScreenCapturerSourceProxy* screen) {
  if (screen->IsRunning()) {
    screen->Stop();
    screen->Close();
  }
  RTC_LOG_TAG(LS_INFO, "PAAS_KIVSDK", "KivSDKVideoSourceManager")
      << "ScreenDestroy Destroy sink_count:" << screen->GetSinkCount();
  delete screen;
}

void InputDestroy(VideoDataInputProxy* proxy) {
  RTC_LOG_TAG(LS_INFO, "PAAS_KIVSDK", "KivSDKVideoSourceManager")
      << "InputDestroy Destroy sink_count:" << proxy->GetSinkCount();
  delete proxy;
}

const char* InputMonitorName(int32_t type) {
  switch (type) {
    case LocalSourceType::kCamera:
      return "DataInput type Camera";
    case LocalSourceType::kScreen:
      return "DataInput type Screen";
    default:
      return "DataInput type unknow";
  }
}

}  // namespace

CameraCaptureConfig MakeCameraCaptureConfig(const SourceEntry& entry,
                                            const CameraServerSwitches& switches) {
  const CameraCaptureSettings& settings = entry.camera_settings;
  CameraCaptureConfig config;
  config.name = entry.device_name;
  config.device_id = entry.device_id;
  config.camera_direction = settings.camera_direction;
  config.option2 = settings.option2;
  config.option3 = settings.option3;
  config.highDefPreview = settings.highDefPreview;
  config.option4 = settings.option4;
  config.enableRenCapMode = settings.enableRenCapMode;
  config.fps = switches.max_framerate ? 30 : settings.fps;
  config.width = settings.width;
  config.height = settings.height;
  if (switches.max_resolution &&
      static_cast<int64_t>(settings.width) * settings.height <= kMaxResolutionPixels) {
    const bool landscape = settings.width > settings.height;
    config.width = landscape ? 1280 : 720;
    config.height = landscape ? 720 : 1280;
  }
  config.landscape = 1;
  return config;
}

KivSDKVideoSourceManager::KivSDKVideoSourceManager() = default;

KivSDKVideoSourceManager::~KivSDKVideoSourceManager() {
  // Entries go without the mutex: nothing else uses the registry now.
  std::vector<SourceEntry> entries;
  {
    rtc::MutexLock lock(&mutex_);
    entries.swap(entries_);
  }
}

void KivSDKVideoSourceManager::SetServerSwitches(std::function<CameraServerSwitches()> read) {
  rtc::MutexLock lock(&mutex_);
  read_switches_ = std::move(read);
}

CameraServerSwitches KivSDKVideoSourceManager::ServerSwitches() {
  rtc::MutexLock lock(&mutex_);
  return read_switches_ ? read_switches_() : CameraServerSwitches();
}

SDKVideoSourceDispense* KivSDKVideoSourceManager::CreateLocalSource(int kind) {
  switch (kind) {
    case LocalSourceType::kCamera:
      return new VideoCapturerSourceProxy();
    case LocalSourceType::kScreen:
      return new ScreenCapturerSourceProxy();
    default:
      return nullptr;
  }
}

void KivSDKVideoSourceManager::Append(const SourceEntry& entry) {
  rtc::MutexLock lock(&mutex_);
  entries_.push_back(entry);
}

std::shared_ptr<VideoCapturerSourceProxy> KivSDKVideoSourceManager::CreateVideoCapturerSource(
    SourceEntry* entry) {
  entry->type = LocalSourceType::kCamera;
  if (std::shared_ptr<VideoCapturerSourceProxy> existing = GetCaptureProxy(LocalSourceType::kCamera))
    return existing;
  auto* made = static_cast<VideoCapturerSourceProxy*>(CreateLocalSource(LocalSourceType::kCamera));
  if (!made) return nullptr;
  std::shared_ptr<VideoCapturerSourceProxy> proxy(made, CaptureDestroy);
  proxy->SetDeviceMonitor(
      std::make_shared<DeviceMonitor>("Local_Capture( Camera )", entry->device_event_sink));
  proxy->SetStreamInfo(VideoStreamKey());
  proxy->Init(MakeCameraCaptureConfig(*entry, ServerSwitches()));
  entry->capture_proxy = proxy;
  Append(*entry);
  SOURCE_MANAGER_LOG(LS_INFO) << "CreateVideoCapturerSource type:" << entry->type
                              << ",name:" << entry->device_name
                              << ",capture_proxy:" << proxy.get();
  return proxy;
}

std::shared_ptr<VideoCapturerSourceProxy> KivSDKVideoSourceManager::GetCaptureProxy(int32_t type) {
  rtc::MutexLock lock(&mutex_);
  std::shared_ptr<VideoCapturerSourceProxy> last;
  bool found = false;
  for (const SourceEntry& entry : entries_) {
    if (entry.type != type) continue;
    last = entry.capture_proxy;
    found = true;
  }
  return found ? last : nullptr;
}

std::shared_ptr<ScreenCapturerSourceProxy> KivSDKVideoSourceManager::CreateScreenCapturerSource(
    SourceEntry* entry) {
  if (std::shared_ptr<ScreenCapturerSourceProxy> existing = GetScreenProxy(entry->type))
    return existing;
  auto* made = static_cast<ScreenCapturerSourceProxy*>(CreateLocalSource(LocalSourceType::kScreen));
  if (!made) return nullptr;
  std::shared_ptr<ScreenCapturerSourceProxy> screen(made, ScreenDestroy);
  screen->SetDeviceMonitor(std::make_shared<DeviceMonitor>("Local_Capture( ScreenShare )",
                                                           entry->device_event_sink));
  VideoStreamKey key;
  key.is_screen = 1;
  screen->SetStreamInfo(key);
  screen->Init(entry->screen_settings);
  entry->screen_proxy = screen;
  Append(*entry);
  SOURCE_MANAGER_LOG(LS_INFO) << "CreateScreenCapturerSource type:" << entry->type
                              << ",screen_proxy:" << screen.get();
  return screen;
}

std::shared_ptr<ScreenCapturerSourceProxy> KivSDKVideoSourceManager::GetScreenProxy(int32_t type) {
  rtc::MutexLock lock(&mutex_);
  for (const SourceEntry& entry : entries_) {
    if (entry.type == type) return entry.screen_proxy;
  }
  return nullptr;
}

std::shared_ptr<VideoDataInputProxy> KivSDKVideoSourceManager::GetOrCreatDataInputProxy(
    int32_t type) {
  if (std::shared_ptr<VideoDataInputProxy> existing = GetDataInputProxy(type)) return existing;
  std::shared_ptr<VideoDataInputProxy> made(new VideoDataInputProxy(), InputDestroy);
  made->SetDeviceMonitor(std::make_shared<DeviceMonitor>(InputMonitorName(type), nullptr));
  std::shared_ptr<VideoDataInputProxy> result;
  {
    rtc::MutexLock lock(&mutex_);
    // Looked up again: a concurrent call may have registered one meanwhile,
    // and a type keeps one input.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
      if (it->type == type && it->is_external_input && it->input_proxy) {
        result = it->input_proxy;
        break;
      }
    }
    if (!result) {
      SourceEntry entry;
      entry.is_external_input = true;
      entry.type = type;
      entry.input_proxy = made;
      entries_.push_back(entry);
      result = made;
    }
  }
  if (result != made) return result;  // `made` ends here, unused
  // Bound to its stream's effect only once registered: an input that loses
  // the race must not end the effects of the stream it never served.
  VideoStreamKey key;
  key.is_screen = type == LocalSourceType::kScreen ? 1 : 0;
  made->SetStreamInfo(key);
  SOURCE_MANAGER_LOG(LS_INFO) << "GetOrCreatDataInputProxy type:" << type
                              << ",input_proxy:" << result.get();
  return result;
}

std::shared_ptr<VideoDataInputProxy> KivSDKVideoSourceManager::GetDataInputProxy(int32_t type) {
  rtc::MutexLock lock(&mutex_);
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if (it->type == type && it->is_external_input) return it->input_proxy;
  }
  return nullptr;
}

bool KivSDKVideoSourceManager::FindSource(int32_t type, SourceEntry* entry) {
  // A copy, not a pointer into the array: the array moves on insertion.
  rtc::MutexLock lock(&mutex_);
  for (const SourceEntry& candidate : entries_) {
    if (candidate.type != type) continue;
    *entry = candidate;
    return true;
  }
  return false;
}

void KivSDKVideoSourceManager::UpdateCameraDevice(const std::string& name, const std::string& id) {
  rtc::MutexLock lock(&mutex_);
  for (SourceEntry& entry : entries_) {
    if (entry.type != LocalSourceType::kCamera || !entry.capture_proxy) continue;
    entry.device_name = name;
    entry.device_id = id;
    return;
  }
}

int KivSDKVideoSourceManager::RemoveAndDeleteSource(int32_t type) {
  std::vector<SourceEntry> removed;  // released after the mutex
  {
    rtc::MutexLock lock(&mutex_);
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (it->type != type) {
        ++it;
        continue;
      }
      if (type == LocalSourceType::kCamera) {
        RTC_LOG_TAG(LS_INFO, "PAAS_KIVSDK", "RemoveAndDeleteSource")
            << "RemoveAndDeleteSource type:" << type << ",name:" << it->device_name
            << ",sink:" << it->capture_proxy.get();
      } else {
        RTC_LOG_TAG(LS_INFO, "PAAS_KIVSDK", "RemoveAndDeleteSource")
            << "RemoveAndDeleteSource type:" << type << ",sink:" << it->screen_proxy.get();
      }
      if (!it->is_external_input) {
        if (type == LocalSourceType::kCamera && it->capture_proxy) it->capture_proxy->Close();
        if (type != LocalSourceType::kCamera && it->screen_proxy) it->screen_proxy->Close();
      }
      removed.push_back(std::move(*it));
      it = entries_.erase(it);
    }
  }
  // A deleter may stop a looper that waits for a frame's sinks: it runs
  // without the manager mutex.
  removed.clear();
  return 0;
}

size_t KivSDKVideoSourceManager::entry_count() {
  rtc::MutexLock lock(&mutex_);
  return entries_.size();
}
