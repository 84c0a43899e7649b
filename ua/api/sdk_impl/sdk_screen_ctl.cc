#include "ua/api/sdk_impl/sdk_screen_ctl.h"

#include <memory>
#include <utility>

#include "ua/api/sdk_impl/modules/sdk_result_codes.h"
#include "ua/api/sdk_impl/modules/video_profile_info.h"
#include "ua/api/sdk_impl/modules/sdk_log.h"
#include "ua/api/sdk_impl/sdkmediastream/sdk_stream_manager.h"
#include "ua/device_manager/device_manager.h"

namespace {

KivSDKVideoSourceManager* ScreenSources() { return DeviceManager::GetInstance()->GetSourceManager(); }

}  // namespace

SdkScreenCtl::SdkScreenCtl(SdkStreamManager* streams, std::function<bool()> destroyed,
                           VideoDeviceEventSink* events)
    : streams_(streams), destroyed_(std::move(destroyed)), events_(events) {}

SdkScreenCtl::~SdkScreenCtl() {
  rtc::MutexLock lock(&mutex_);
  ScreenSources()->RemoveAndDeleteSource(LocalSourceType::kScreen);
}

int SdkScreenCtl::OpenScreen(const ScreenShareSettings& settings) {
  SDK_LOG(LS_INFO) << "OpenScreen";
  rtc::MutexLock lock(&mutex_);
  if (destroyed_()) return SDK_RESULT_WRONG_STATE_ERROR;
  if (std::shared_ptr<VideoDataInputProxy> input =
          ScreenSources()->GetDataInputProxy(LocalSourceType::kScreen)) {
    SDK_LOG(LS_INFO) << "Already has input proxy: " << input.get();
    return 0;
  }
  SourceEntry entry;
  entry.type = LocalSourceType::kScreen;
  entry.device_event_sink = events_;
  entry.screen_settings = settings;
  std::shared_ptr<ScreenCapturerSourceProxy> screen = ScreenSources()->CreateScreenCapturerSource(&entry);
  std::shared_ptr<SdkPublishStream> stream = streams_ ? streams_->GetPublishStream() : nullptr;
  if (!screen || !stream) {
    SDK_LOG(LS_ERROR) << "OpenScreen on screen capture error";
    return SDK_RESULT_WRONG_STATE_ERROR;
  }
  int result;
  if (screen->IsRunning()) {
    result = screen->UpdateCaptureConfig(settings) ? 0 : -1;
  } else {
    screen->Init(settings);
    screen->Start();
    result = stream->AddVideoSource(kSdkVideoSourceScreenShare, kScreenShareSourceName, screen);
  }
  last_opened_ = settings;
  return result;
}

int SdkScreenCtl::CloseScreen() {
  SDK_LOG(LS_INFO) << "CloseScreen";
  rtc::MutexLock lock(&mutex_);
  if (destroyed_()) return SDK_RESULT_WRONG_STATE_ERROR;
  SourceEntry entry;
  if (!ScreenSources()->FindSource(LocalSourceType::kScreen, &entry) || !entry.screen_proxy ||
      !entry.screen_proxy->IsRunning()) {
    return 0;
  }
  entry.screen_proxy->Stop();
  if (std::shared_ptr<SdkPublishStream> stream = streams_ ? streams_->GetPublishStream() : nullptr) {
    stream->RemoveVideoSource(kSdkVideoSourceScreenShare, kScreenShareSourceName);
  } else {
    SDK_LOG(LS_INFO) << "CloseScreen: can't find pub stream";
  }
  return ScreenSources()->RemoveAndDeleteSource(entry.type);
}

std::vector<ScreenSourceInfo> SdkScreenCtl::GetScreenShareSourceList(int32_t kind) {
  rtc::MutexLock lock(&mutex_);
  SourceEntry entry;
  entry.type = LocalSourceType::kScreen;
  entry.device_event_sink = events_;
  std::shared_ptr<ScreenCapturerSourceProxy> screen = ScreenSources()->CreateScreenCapturerSource(&entry);
  return screen ? screen->GetSourceList(kind) : std::vector<ScreenSourceInfo>();
}

int SdkScreenCtl::GetScreenShareSourceSize(uint64_t source_id, const std::string& title,
                                           int32_t* width, int32_t* height) {
  *width = 0;
  *height = 0;
  rtc::MutexLock lock(&mutex_);
  SourceEntry entry;
  entry.type = LocalSourceType::kScreen;
  entry.device_event_sink = events_;
  std::shared_ptr<ScreenCapturerSourceProxy> screen = ScreenSources()->CreateScreenCapturerSource(&entry);
  if (screen) {
    const SourceSize size = screen->GetScreenSize(source_id, title);
    *width = size.width;
    *height = size.height;
  }
  return 0;
}

ScreenShareSettings SdkScreenCtl::last_opened() {
  rtc::MutexLock lock(&mutex_);
  return last_opened_;
}
