#include "ua/api/sdk_impl/sdk_publish_devices.h"

#include <memory>
#include <utility>

#include "ua/api/sdk_impl/modules/publish_device_rules.h"
#include "ua/api/sdk_impl/modules/sdk_result_codes.h"
#include "ua/api/sdk_impl/modules/sdk_log.h"
#include "ua/api/sdk_impl/sdkmediastream/sdk_stream_manager.h"
#include "ua/device_manager/device_manager.h"

#define PUBLISH_LOG(sev) SDK_LOG_CLASS(sev, "Publish")

SdkPublishDevices::SdkPublishDevices(SdkStreamManager* streams, std::function<bool()> destroyed,
                                     VideoDeviceEventSink* events)
    : streams_(streams),
      destroyed_(destroyed),
      camera_(streams, destroyed, events),
      screen_(streams, std::move(destroyed), events) {}

VideoCaptureConfig SdkPublishDevices::GetPublishCaptureConfig(const SdkPublishConfig& config) {
  rtc::MutexLock lock(&mutex_);
  return ::GetPublishCaptureConfig(config, camera_config_.high_definition_preview);
}

bool SdkPublishDevices::CheckOpenCamera(const VideoCaptureConfig& capture) {
  if (DeviceManager::GetInstance()->GetSourceManager()->GetCaptureProxy(LocalSourceType::kCamera)) return true;
  VideoCaptureConfig camera;
  {
    rtc::MutexLock lock(&mutex_);
    camera_config_.width = capture.width;
    camera_config_.height = capture.height;
    camera_config_.fps = capture.fps;
    camera = camera_config_;
  }
  SDK_LOG(LS_INFO) << "CheckOpenCamera need open camera source:= " << camera.camera_position
                   << " width= " << camera.width << " height= " << camera.height
                   << " fps= " << camera.fps;
  return OpenCamera(camera) == 0;
}

int SdkPublishDevices::CheckDeviceOpened(SdkPublishConfig* config) {
  DeviceManager* devices = DeviceManager::GetInstance();
  std::shared_ptr<SdkPublishStream> stream =
      streams_ ? streams_->GetPublishStream() : nullptr;
  struct CameraTrack {
    bool* flag;
    const char* sink_name;
  };
  const CameraTrack camera_tracks[] = {{&config->camera_large, kCameraLargeSinkName},
                                       {&config->camera_small, kCameraSmallSinkName},
                                       {&config->camera_super, kCameraSuperSinkName}};

  if (config->camera_large || config->camera_small || config->camera_super) {
    if (!CheckOpenCamera(GetPublishCaptureConfig(*config))) {
      for (const CameraTrack& track : camera_tracks) *track.flag = false;
    } else {
      if (!stream) {
        PUBLISH_LOG(LS_ERROR) << "CheckDeviceOpened---GetPublishStream Fail";
        return SDK_RESULT_NO_PUBLISH_STREAM;
      }
      std::shared_ptr<SDKVideoSourceBase> source;
      if (stream->FindVideSource(kCameraLargeSourceName, &source) != 0) {
        source = devices->GetSourceManager()->GetCaptureProxy(LocalSourceType::kCamera);
        if (!source) {
          source = devices->GetSourceManager()->GetDataInputProxy(LocalSourceType::kCamera);
        }
        if (source) stream->AddVideoSource(kSdkVideoSourceCameraLarge, kCameraLargeSourceName, source);
      }
      if (stream->FindVideSource(kCameraLargeSourceName, &source) == 0) {
        const VideoSize size =
            GetVideoSizeByProfile(config->video_profiles[SdkPublishConfig::kLargeProfile]);
        source->SetTargetResolution(size.width, size.height);
      } else {
        PUBLISH_LOG(LS_ERROR) << "No source find setSourceWants failed";
      }
      for (const CameraTrack& track : camera_tracks) {
        if (*track.flag) {
          RenderEntry request;
          request.kind = RenderEntryKind::kPublishSink;
          request.sink_name = track.sink_name;
          std::shared_ptr<SdkVideoSink> sink =
              devices->GetSinkManager()->GetOrCreatePublishProxy(&request);
          if (sink) stream->AddVideoSink(kSdkVideoSourceCameraLarge, track.sink_name, sink);
        } else {
          stream->RemoveVideoSink(kSdkVideoSourceCameraLarge, track.sink_name);
        }
      }
    }
  } else {
    if (stream) {
      for (const CameraTrack& track : camera_tracks) {
        stream->RemoveVideoSink(kSdkVideoSourceCameraLarge, track.sink_name);
      }
    }
    CloseCamera();
  }

  if (config->screen_share) {
    ScreenShareSettings settings = config->screen_settings;
    const int32_t screen_profile = config->video_profiles[SdkPublishConfig::kScreenProfile];
    if (IsKnownVideoProfile(screen_profile)) {
      settings.fps = GetScreenFrameRateByProfile(screen_profile);
    }
    if (screen_.OpenScreen(settings) != 0) {
      config->screen_share = false;
    } else if (stream) {
      RenderEntry request;
      request.kind = RenderEntryKind::kPublishSink;
      request.sink_name = kScreenSinkName;
      request.config.is_screen = 1;
      std::shared_ptr<SdkVideoSink> sink =
          devices->GetSinkManager()->GetOrCreatePublishProxy(&request);
      if (sink) stream->AddVideoSink(kSdkVideoSourceScreenShare, kScreenSinkName, sink);
      std::shared_ptr<SDKVideoSourceBase> source;
      if (stream->FindVideSource(kScreenShareSourceName, &source) == 0) {
        const VideoSize size = GetScreenResolutionByProfile(screen_profile);
        source->SetTargetResolution(size.width, size.height);
      } else {
        PUBLISH_LOG(LS_ERROR) << "No source find setSourceWants failed";
      }
    }
  } else {
    if (stream) stream->RemoveVideoSink(kSdkVideoSourceScreenShare, kScreenSinkName);
    CloseScreen();
  }
  return 0;
}

int SdkPublishDevices::OpenCamera(const VideoCaptureConfig& config) {
  CameraCaptureSettings request;
  request.camera_direction = config.camera_position;
  request.highDefPreview = config.high_definition_preview;
  request.width = config.width;
  request.height = config.height;
  request.fps = config.fps;
  return camera_.OpenCamera(request);
}

int SdkPublishDevices::CloseCamera() { return camera_.CloseCamera(); }

int SdkPublishDevices::CloseScreen() { return screen_.CloseScreen(); }
