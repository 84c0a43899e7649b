#include "ua/api/sdk_impl/sdk_media_io.h"

#include <string.h>

#include <algorithm>

#include "ua/api/sdk_impl/kiv_sdk_interface_impl.h"
#include "ua/api/video_profiles/video_profiles.h"
#include "ua/api/sdk_impl/modules/sdk_log.h"
#include "ua/api/sdk_impl/sdk_publish_devices.h"
#include "ua/api/sdk_impl/sdk_stream_operations.h"
#include "ua/api/sdk_impl/sdkmediastream/sdk_publish_stream.h"
#include "ua/api/sdk_impl/sdkmediastream/sdk_stream_manager.h"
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

VideoDataInputProxy* SdkMediaIo::video_input(int source_type) {
  return DeviceManager::GetInstance()->GetSourceManager()->GetDataInputProxy(source_type).get();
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

// No local preview runs on this platform (no camera, no local view render),
// so the preview's render is never moved onto a new camera input.
VideoDataInputProxy* KivSDKInterfaceImpl::AddOrReplaceVideoInputSource(int source_type,
                                                                       int render_mode) {
  rtc::MutexLock hold(&video_inputs_mutex_);
  SDK_LOG(LS_INFO) << "AddOrReplaceVideoInputSource Start type:" << source_type
                   << ", renderMode=" << render_mode;
  if (state() == SDK_STATE_DESTROYED) return nullptr;
  const bool camera = source_type == LocalSourceType::kCamera;
  const int32_t type = camera ? LocalSourceType::kCamera : LocalSourceType::kScreen;
  std::shared_ptr<SdkPublishStream> stream = stream_manager_->GetPublishStream();
  if (!stream) {
    SDK_LOG(LS_ERROR) << "AddOrReplaceVideoInputSource Error no pub stream find";
    return nullptr;
  }
  KivSDKVideoSourceManager* sources = device_manager_->GetSourceManager();
  // The capture source of the type is detached and closed, not deleted.
  std::shared_ptr<SDKVideoSourceBase> capture;
  if (camera) {
    capture = sources->GetCaptureProxy(type);
  } else {
    capture = sources->GetScreenProxy(type);
  }
  if (capture) {
    SDK_LOG(LS_INFO) << "AddOrReplaceVideoInputSource find capture_proxt: " << capture.get();
    capture->RemoveAllVideoSink();
  }
  if ((camera ? publish_devices_->CloseCamera() : publish_devices_->CloseScreen()) != 0) {
    SDK_LOG(LS_ERROR) << "AddOrReplaceVideoInputSource Error stop old source";
    return nullptr;
  }
  std::shared_ptr<SDKVideoSourceBase> attached;
  if (stream->FindVideSource(camera ? kCameraLargeSourceName : kScreenShareSourceName,
                             &attached) == 0) {
    std::shared_ptr<VideoDataInputProxy> input = sources->GetDataInputProxy(type);
    if (input && input.get() == attached.get()) {
      SDK_LOG(LS_INFO) << "Find and return input source:" << attached.get();
      return input.get();
    }
  }
  std::shared_ptr<VideoDataInputProxy> input = sources->GetOrCreatDataInputProxy(type);
  if (!input) {
    SDK_LOG(LS_ERROR) << "AddOrReplaceVideoInputSource Error creat input source";
    return nullptr;
  }
  const int32_t profile = stream_operations_->last_publish_request().video_profiles
                              [camera ? SdkPublishConfig::kLargeProfile : SdkPublishConfig::kScreenProfile];
  const VideoCaptureConfig size = GetVideoConfigByProfile(profile);
  if (!camera && profile == 0) {
    input->SetTargetResolution(0, 0);
  } else {
    input->SetTargetResolution(size.width, size.height);
  }
  input->SetExternalInputSource(true, AdaptModeOfRenderMode(render_mode));
  const int added =
      camera ? stream->AddVideoSource(kSdkVideoSourceCameraLarge, kCameraLargeSourceName, input) +
                   stream->AddVideoSource(kSdkVideoSourceLocalPreview, kLocalPreviewSourceName,
                                          input)
             : stream->AddVideoSource(kSdkVideoSourceScreenShare, kScreenShareSourceName, input);
  if (added != 0) {
    sources->RemoveAndDeleteSource(type);
    SDK_LOG(LS_ERROR) << "AddOrReplaceVideoInputSource Error creat input source";
    return nullptr;
  }
  SDK_LOG(LS_INFO) << "AddOrReplaceVideoInputSource end:" << input.get();
  return input.get();
}

int KivSDKInterfaceImpl::RemoveVideoInputSource(int source_type) {
  rtc::MutexLock hold(&video_inputs_mutex_);
  SDK_LOG(LS_INFO) << "RemoveVideoInputSource Start type:" << source_type;
  if (state() == SDK_STATE_DESTROYED) {
    SDK_LOG(LS_ERROR) << "RemoveVideoInputSource return error";
    return SDK_RESULT_WRONG_STATE_ERROR;
  }
  const bool camera = source_type == LocalSourceType::kCamera;
  const int32_t type = camera ? LocalSourceType::kCamera : LocalSourceType::kScreen;
  std::shared_ptr<SdkPublishStream> stream = stream_manager_->GetPublishStream();
  KivSDKVideoSourceManager* sources = device_manager_->GetSourceManager();
  std::shared_ptr<VideoDataInputProxy> input = sources->GetDataInputProxy(type);
  if (!stream || !input) {
    SDK_LOG(LS_ERROR) << "RemoveVideoInputSource Error no pub stream find";
    return -1;
  }
  input->RemoveAllVideoSink();
  const int result =
      camera ? stream->RemoveVideoSource(kSdkVideoSourceCameraLarge, kCameraLargeSourceName) +
                   stream->RemoveVideoSource(kSdkVideoSourceLocalPreview, kLocalPreviewSourceName)
             : stream->RemoveVideoSource(kSdkVideoSourceScreenShare, kScreenShareSourceName);
  if (result == 0) sources->RemoveAndDeleteSource(type);
  SDK_LOG(LS_INFO) << "RemoveVideoInputSource End type:" << source_type << ",ret:" << result;
  return result;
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

int KivSDKInterfaceImpl::SetBeautyEffect(bool enabled, float whitening, float smoothness) {
  SDK_LOG(LS_INFO) << "SetBeautyEffect enabled: " << enabled << " whitening: " << whitening
                   << " smoothness: " << smoothness;
  rtc::MutexLock hold(&api_mutex_);
  if (state() == SDK_STATE_DESTROYED) return SDK_RESULT_WRONG_STATE_ERROR;
  return sdk_video_effect_ctl::SetBeautyEffect(enabled, whitening, smoothness);
}

int KivSDKInterfaceImpl::AddVideoWatermark(int source_type, const std::string& url,
                                           const SdkWatermarkConfig& config) {
  rtc::MutexLock hold(&api_mutex_);
  if (state() == SDK_STATE_DESTROYED) return SDK_RESULT_WRONG_STATE_ERROR;
  return sdk_video_effect_ctl::AddVideoWatermark(source_type, url, nullptr, 0, config);
}

int KivSDKInterfaceImpl::AddVideoWatermark(int source_type, const uint8_t* image, int length,
                                           const SdkWatermarkConfig& config) {
  rtc::MutexLock hold(&api_mutex_);
  if (state() == SDK_STATE_DESTROYED) return SDK_RESULT_WRONG_STATE_ERROR;
  return sdk_video_effect_ctl::AddVideoWatermark(source_type, std::string(), image, length, config);
}

int KivSDKInterfaceImpl::ClearVideoWatermark(int source_type) {
  rtc::MutexLock hold(&api_mutex_);
  if (state() == SDK_STATE_DESTROYED) return SDK_RESULT_WRONG_STATE_ERROR;
  return sdk_video_effect_ctl::ClearVideoWatermark(source_type);
}
