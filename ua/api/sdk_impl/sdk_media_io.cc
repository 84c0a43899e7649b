#include "ua/api/sdk_impl/sdk_media_io.h"

#include <string.h>

#include <algorithm>

#include "ua/api/sdk_impl/kiv_sdk_interface_impl.h"
#include "ua/api/sdk_impl/sdk_log.h"
#include "ua/provider/modules/audio_output_stream_impl.h"
#include "ua/provider/modules/shared_data.h"

namespace {

std::shared_ptr<audioOutputStreamImpl> ProviderPcmEngine() {
  return SharedData::Instance()->GetAudioOutputStream();
}

}  // namespace

MediaInputStreamManager* SdkMediaIo::InputStreams(std::function<void()> release) {
  rtc::MutexLock hold(&mutex_);
  if (!input_streams_) input_streams_.reset(new MediaInputStreamManager(ProviderPcmEngine(), std::move(release)));
  return input_streams_.get();
}

MediaOutputStreamManager* SdkMediaIo::OutputStreams(std::function<void()> release) {
  rtc::MutexLock hold(&mutex_);
  if (!output_streams_) output_streams_.reset(new MediaOutputStreamManager(ProviderPcmEngine(), std::move(release)));
  return output_streams_.get();
}

// Destroyed outside the lock: a manager's destructor closes the engine on
// the worker thread.
void SdkMediaIo::ReleaseInputStreams() {
  std::unique_ptr<MediaInputStreamManager> released;
  rtc::MutexLock hold(&mutex_);
  released = std::move(input_streams_);
}

void SdkMediaIo::ReleaseOutputStreams() {
  std::unique_ptr<MediaOutputStreamManager> released;
  rtc::MutexLock hold(&mutex_);
  released = std::move(output_streams_);
}

VideoDataInputProxy* SdkMediaIo::AddOrReplaceVideoInput(int source_type, int32_t adapt_mode) {
  std::shared_ptr<VideoDataInputProxy> input =
      DeviceManager::GetInstance()->GetSourceManager()->GetOrCreatDataInputProxy(source_type);
  if (!input) return nullptr;
  // No profile limit: frames keep the size the application pushes.
  input->SetTargetResolution(0, 0);
  input->SetExternalInputSource(true, adapt_mode);
  rtc::MutexLock hold(&mutex_);
  video_inputs_[source_type] = input;
  return input.get();
}

void SdkMediaIo::RemoveVideoInput(int source_type) {
  std::shared_ptr<VideoDataInputProxy> input;
  {
    rtc::MutexLock hold(&mutex_);
    auto it = video_inputs_.find(source_type);
    if (it == video_inputs_.end()) return;
    input = std::move(it->second);
    video_inputs_.erase(it);
  }
  input->RemoveAllVideoSink();
  DeviceManager::GetInstance()->GetSourceManager()->RemoveAndDeleteSource(source_type);
}

VideoDataInputProxy* SdkMediaIo::video_input(int source_type) {
  rtc::MutexLock hold(&mutex_);
  auto it = video_inputs_.find(source_type);
  return it == video_inputs_.end() ? nullptr : it->second.get();
}

void SdkMediaIo::SetVideoDataObserver(VideoDataObserver* observer) {
  rtc::MutexLock hold(&mutex_);
  video_data_observer_ = observer;
}

VideoDataObserver* SdkMediaIo::video_data_observer() {
  rtc::MutexLock hold(&mutex_);
  return video_data_observer_;
}

// ---- The SDK core's operations ----

namespace {

int NotAvailableYet(const char* operation) {
  SDK_LOG(LS_ERROR) << operation << "---not available yet: no media stack in this build";
  return -1;
}

}  // namespace

SdkMediaIo* KivSDKInterfaceImpl::media_io() {
  rtc::MutexLock hold(&api_mutex_);
  if (!media_io_) media_io_ = std::make_shared<SdkMediaIo>();
  return media_io_.get();
}

namespace {

// The adapt mode of an input's source for the application's render mode.
int32_t AdaptModeOfRenderMode(int render_mode) {
  switch (render_mode) {
    case 1:
      return 0;
    case 2:
      return 1;
    case 3:
    case 4:
      return 2;
    default:
      return 4;
  }
}

}  // namespace

VideoDataInputProxy* KivSDKInterfaceImpl::AddOrReplaceVideoInputSource(int source_type,
                                                                       int render_mode) {
  SDK_LOG(LS_INFO) << "AddOrReplaceVideoInputSource Start type:" << source_type
                   << ", renderMode=" << render_mode;
  if (state() == SDK_STATE_DESTROYED || (source_type != 0 && source_type != 1)) return nullptr;
  VideoDataInputProxy* input =
      media_io()->AddOrReplaceVideoInput(source_type, AdaptModeOfRenderMode(render_mode));
  SDK_LOG(LS_INFO) << "AddOrReplaceVideoInputSource end:" << input;
  return input;
}

int KivSDKInterfaceImpl::RemoveVideoInputSource(int source_type) {
  SDK_LOG(LS_INFO) << "RemoveVideoInputSource---sourceType=" << source_type;
  if (state() == SDK_STATE_DESTROYED) return SDK_RESULT_WRONG_STATE_ERROR;
  media_io()->RemoveVideoInput(source_type);
  return 0;
}

MediaInputStreamManager* KivSDKInterfaceImpl::GetMediaInputStreamInterface() {
  SDK_LOG(LS_INFO) << "GetMediaInputStreamInterface";
  return media_io()->InputStreams([this] { ReleaseMediaInputStreamInterface(); });
}

void KivSDKInterfaceImpl::ReleaseMediaInputStreamInterface() {
  SDK_LOG(LS_INFO) << "ReleaseMediaInputStreamInterface";
  media_io()->ReleaseInputStreams();
}

MediaOutputStreamManager* KivSDKInterfaceImpl::GetMediaOutputStreamInterface() {
  SDK_LOG(LS_INFO) << "GetMediaOutputStreamInterface";
  return media_io()->OutputStreams([this] { ReleaseMediaOutputStreamInterface(); });
}

void KivSDKInterfaceImpl::ReleaseMediaOutputStreamInterface() {
  SDK_LOG(LS_INFO) << "ReleaseMediaOutputStreamInterface";
  media_io()->ReleaseOutputStreams();
}

int KivSDKInterfaceImpl::RegistVideoDataObserver(VideoDataObserver* observer) {
  media_io()->SetVideoDataObserver(observer);
  return 0;
}

int KivSDKInterfaceImpl::EnableBackGroundPlayout(bool enable) {
  SDK_LOG(LS_INFO) << "EnableBackGroundPlayout---enable=" << enable;
  const int result = NotAvailableYet("EnableBackGroundPlayout");
  SDK_LOG(LS_INFO) << "EnableBackGroundPlayout---ret=" << result;
  return result;
}

int KivSDKInterfaceImpl::AddVideoWatermark(int, const std::string&, const SdkWatermarkConfig&) {
  return NotAvailableYet("AddVideoWatermark");
}

int KivSDKInterfaceImpl::AddVideoWatermark(int, const uint8_t*, int, const SdkWatermarkConfig&) {
  return NotAvailableYet("AddVideoWatermark");
}

int KivSDKInterfaceImpl::ClearVideoWatermark(int) { return NotAvailableYet("ClearVideoWatermark"); }
