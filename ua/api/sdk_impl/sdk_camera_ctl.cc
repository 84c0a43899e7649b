#include "ua/api/sdk_impl/sdk_camera_ctl.h"

#include <utility>

#include "ua/api/sdk_impl/modules/sdk_result_codes.h"
#include "ua/api/sdk_impl/modules/video_profile_info.h"
#include "ua/api/video_profiles/video_profiles.h"
#include "ua/api/sdk_impl/modules/sdk_log.h"
#include "ua/api/sdk_impl/sdkmediastream/sdk_stream_manager.h"

namespace {

KivSDKVideoSourceManager* CameraSources() { return DeviceManager::GetInstance()->GetSourceManager(); }

std::shared_ptr<VideoCapturerSourceProxy> Camera() {
  return CameraSources()->GetCaptureProxy(LocalSourceType::kCamera);
}

const std::string& DeviceKey(const CameraDeviceInfo& device, bool use_id) {
  return use_id ? device.unique_id : device.name;
}

}  // namespace

SdkCameraCtl::SdkCameraCtl(SdkStreamManager* streams, std::function<bool()> destroyed,
                           VideoDeviceEventSink* events)
    : streams_(streams), destroyed_(std::move(destroyed)), events_(events) {}

SdkCameraCtl::~SdkCameraCtl() {
  rtc::MutexLock lock(&mutex_);
  CameraSources()->RemoveAndDeleteSource(LocalSourceType::kCamera);
}

// The application's shared rendering context, which the request carries as two
// 32-bit halves (the first the low one); only logged.
const void* SdkCameraCtl::SharedContext(const CameraCaptureSettings& request) {
  const uint64_t context = static_cast<uint64_t>(static_cast<uint32_t>(request.extra_b)) << 32 |
                           static_cast<uint32_t>(request.extra_a);
  return reinterpret_cast<const void*>(static_cast<uintptr_t>(context));
}

std::shared_ptr<SdkPublishStream> SdkCameraCtl::PublishStream() {
  return streams_ ? streams_->GetPublishStream() : nullptr;
}

int SdkCameraCtl::OpenCamera(const CameraCaptureSettings& request) {
  SDK_LOG(LS_INFO) << "OpenCamera start sharedContext:" << SharedContext(request);
  rtc::MutexLock lock(&mutex_);
  if (destroyed_()) return SDK_RESULT_WRONG_STATE_ERROR;
  if (CameraSources()->GetDataInputProxy(LocalSourceType::kCamera)) return 0;
  std::shared_ptr<VideoCapturerSourceProxy> camera = Camera();
  if (!camera) {
    SDK_LOG(LS_INFO) << "OpenCamera creat capture new camera";
    camera_direction_ = request.camera_direction;
    SourceEntry entry;
    entry.type = LocalSourceType::kCamera;
    if (!current_camera_id_.empty()) {
      SDK_LOG(LS_INFO) << "use current_camera_id_:" << current_camera_id_;
      entry.device_id = current_camera_id_;
    }
    if (!current_camera_name_.empty()) {
      SDK_LOG(LS_INFO) << "use current_camera_name_:" << current_camera_name_;
      entry.device_name = current_camera_name_;
    } else {
      const std::vector<CameraDeviceInfo> devices =
          DeviceManager::GetInstance()->GetVideoDeviceList(nullptr, false);
      if (!devices.empty()) {
        entry.device_name = devices[0].name;
        SDK_LOG(LS_ERROR) << "use default device:" << entry.device_name;
      }
    }
    entry.camera_settings = request;
    entry.camera_settings.highDefPreview = stored_.highDefPreview;
    entry.camera_settings.enableRenCapMode = pre_process_;
    entry.camera_settings.option4 = int_option_;
    entry.device_event_sink = events_;
    camera = CameraSources()->CreateVideoCapturerSource(&entry);
    if (!camera) SDK_LOG(LS_ERROR) << "GetCameraCapture::GetCaptureType---GetVideoCapturer fail";
    stored_ = request;
    if (!camera || !camera->IsInitialized()) {
      SDK_LOG(LS_ERROR) << "Creat capture error";
      return SDK_RESULT_CAPTURE_FAILED;
    }
    const VideoSize size = GetVideoSizeByProfile(video_profile_);
    camera->SetTargetResolution(size.width, size.height);
  }
  if (camera->IsRunning()) {
    SDK_LOG(LS_INFO) << "OpenCamera capture is running";
    return 0;
  }
  if (request.extra_flag) camera->Stop();
  if (camera->Start() != 0) {
    SDK_LOG(LS_ERROR) << "OpenCamera Start Camera Fail.";
    return SDK_RESULT_CAMERA_ERROR_3;
  }
  if (std::shared_ptr<SdkPublishStream> stream = PublishStream()) {
    stream->AddVideoSource(kSdkVideoSourceCameraLarge, kCameraLargeSourceName, camera);
    stream->AddVideoSource(kSdkVideoSourceLocalPreview, kLocalPreviewSourceName, camera);
  }
  SDK_LOG(LS_INFO) << "OpenCamera End";
  return 0;
}

int SdkCameraCtl::CloseCamera() {
  SDK_LOG(LS_INFO) << "CloseCamera Start";
  rtc::MutexLock lock(&mutex_);
  if (destroyed_()) {
    SDK_LOG(LS_INFO) << "CloseCamera End wrong state";
    return SDK_RESULT_WRONG_STATE_ERROR;
  }
  std::shared_ptr<SdkPublishStream> stream = PublishStream();
  if (!stream) {
    SDK_LOG(LS_ERROR) << "CloseCamera no pub stream find";
    return SDK_RESULT_WRONG_STATE_ERROR;
  }
  if (CameraSources()->GetDataInputProxy(LocalSourceType::kCamera)) {
    SDK_LOG(LS_ERROR) << "CloseCamera input_proxy";
    return 0;
  }
  std::shared_ptr<VideoCapturerSourceProxy> camera = Camera();
  const bool local_view_held =
      pre_process_ &&
      DeviceManager::GetInstance()->GetSinkManager()->GetLocalViewRender().config.render_proxy;
  if (camera && camera->GetSinkCount() == 0 && !local_view_held) {
    stream->RemoveVideoSource(kSdkVideoSourceLocalPreview, kLocalPreviewSourceName);
    stream->RemoveVideoSource(kSdkVideoSourceCameraLarge, kCameraLargeSourceName);
    camera->Stop();
    CameraSources()->RemoveAndDeleteSource(LocalSourceType::kCamera);
    SDK_LOG(LS_INFO) << "CloseCamera close real";
  }
  SDK_LOG(LS_INFO) << "CloseCamera End";
  return 0;
}

bool SdkCameraCtl::IsCameraOpen() {
  SDK_LOG(LS_INFO) << "IsCameraOpen Start";
  rtc::MutexLock lock(&mutex_);
  if (destroyed_()) {
    SDK_LOG(LS_INFO) << "IsCameraOpen End wrong state";
    return false;
  }
  if (!Camera()) {
    SDK_LOG(LS_INFO) << "IsCameraOpen no capture proxy";
    return false;
  }
  SDK_LOG(LS_INFO) << "IsCameraOpen End";
  return true;
}

int SdkCameraCtl::StartVideoCapture() {
  SDK_LOG(LS_INFO) << "StartVideoCapture Start";
  rtc::MutexLock lock(&mutex_);
  if (destroyed_()) {
    SDK_LOG(LS_INFO) << "StartVideoCapture End wrong state";
    return SDK_RESULT_WRONG_STATE_ERROR;
  }
  std::shared_ptr<VideoCapturerSourceProxy> camera = Camera();
  if (!camera) {
    SDK_LOG(LS_ERROR) << "StartVideoCapture can't find capture proxy";
    return SDK_RESULT_WRONG_STATE_ERROR;
  }
  const int result = camera->Start();
  SDK_LOG(LS_INFO) << "StartVideoCapture End, ret = " << result;
  return result;
}

int SdkCameraCtl::StopVideoCapture() {
  SDK_LOG(LS_INFO) << "StopVideoCapture Start";
  rtc::MutexLock lock(&mutex_);
  if (destroyed_()) {
    SDK_LOG(LS_INFO) << "StopVideoCapture End wrong state";
    return SDK_RESULT_WRONG_STATE_ERROR;
  }
  std::shared_ptr<VideoCapturerSourceProxy> camera = Camera();
  if (!camera) {
    SDK_LOG(LS_ERROR) << "StopVideoCapture can't find capture proxy";
    return SDK_RESULT_WRONG_STATE_ERROR;
  }
  camera->Stop();
  SDK_LOG(LS_INFO) << "StopVideoCapture End";
  return 0;
}

int SdkCameraCtl::SwitchCamera() {
  SDK_LOG(LS_INFO) << "SwitchCamera Start";
  rtc::MutexLock lock(&mutex_);
  if (destroyed_()) return SDK_RESULT_WRONG_STATE_ERROR;
  std::shared_ptr<VideoCapturerSourceProxy> camera = Camera();
  if (!camera) {
    SDK_LOG(LS_ERROR) << "SwitchCamera GetVideoCapturer fail";
    return SDK_RESULT_NO_CAMERA;
  }
  const int result = camera->SwitchCamera();
  if (result == 0) {
    if (camera_direction_ == 0 || camera_direction_ == 1) camera_direction_ = 1 - camera_direction_;
    stored_.camera_direction = camera_direction_;
  }
  SDK_LOG(LS_INFO) << "SwitchCamera End ret:" << result;
  return result;
}

// Flash and zoom reach a camera that still exists after destruction.
int SdkCameraCtl::SetFlash(bool on) {
  SDK_LOG(LS_INFO) << "SetFlash Start flash:" << on;
  rtc::MutexLock lock(&mutex_);
  std::shared_ptr<VideoCapturerSourceProxy> camera = Camera();
  if (!camera) {
    SDK_LOG(LS_ERROR) << "SetFlash GetVideoCapturer fail";
    return SDK_RESULT_NO_CAMERA;
  }
  const int result = camera->SetFlash(on);
  SDK_LOG(LS_INFO) << "SetFlash End ret:" << result;
  return result;
}

int SdkCameraCtl::SetCameraZoom(float zoom) {
  SDK_LOG(LS_INFO) << "SetCameraZoom Start zoom:" << zoom;
  rtc::MutexLock lock(&mutex_);
  std::shared_ptr<VideoCapturerSourceProxy> camera = Camera();
  if (!camera) {
    SDK_LOG(LS_ERROR) << "SetCameraZoom GetVideoCapturer fail";
    return SDK_RESULT_NO_CAMERA;
  }
  const int result = camera->SetCameraZoom(static_cast<int32_t>(zoom));
  SDK_LOG(LS_INFO) << "SetCameraZoom End ret:" << result;
  return result;
}

int SdkCameraCtl::GetCaptureType() {
  rtc::MutexLock lock(&mutex_);
  std::shared_ptr<VideoCapturerSourceProxy> camera = Camera();
  if (!camera) {
    SDK_LOG(LS_ERROR) << "GetCaptureType no capture";
    return -1;
  }
  const int type = static_cast<uint8_t>(camera->GetCaptureType());
  SDK_LOG(LS_INFO) << "GetCaptureType End type:" << type;
  return type;
}

bool SdkCameraCtl::IsCameraFocusPointSupported() {
  SDK_LOG(LS_INFO) << "IsCameraFocusPointSupported Start";
  return false;
}

bool SdkCameraCtl::IsCameraExposurePointSupported() {
  SDK_LOG(LS_INFO) << "IsCameraExposurePointSupported Start";
  return false;
}

int SdkCameraCtl::SetCameraFocusPoint() {
  SDK_LOG(LS_INFO) << "SetCameraFocusPoint Start";
  return -1;
}

int SdkCameraCtl::SetCameraExposurePoint() {
  SDK_LOG(LS_INFO) << "SetCameraExposurePoint Start";
  return -1;
}

std::vector<CameraDeviceInfo> SdkCameraCtl::EnumerateCaptureDevices() {
  rtc::MutexLock lock(&mutex_);
  return EnumerateLocked();
}

std::vector<CameraDeviceInfo> SdkCameraCtl::EnumerateLocked() {
  cameras_ = DeviceManager::GetInstance()->GetVideoDeviceList(nullptr, false);
  std::string names;
  for (const CameraDeviceInfo& device : cameras_) {
    names += device.name + " - " + device.unique_id + ",";
  }
  SDK_LOG(LS_INFO) << "EnumerateCaptureDevices, name:" << names;
  return cameras_;
}

int SdkCameraCtl::SetCaptureDeviceByName(const std::string& name) {
  SDK_LOG(LS_INFO) << "SetCaptureDeviceByName Start name:" << name;
  return SelectDevice(name, false);
}

int SdkCameraCtl::SetVideoCaptureDeviceById(const std::string& id) {
  SDK_LOG(LS_INFO) << "SetVideoCaptureDeviceById Start name:" << id;
  return SelectDevice(id, true);
}

int SdkCameraCtl::SelectDevice(const std::string& key, bool use_id) {
  rtc::MutexLock lock(&mutex_);
  if (key.empty()) {
    SDK_LOG(LS_ERROR) << (use_id ? "SetVideoCaptureDeviceById id is empty"
                                 : "SetVideoCaptureDeviceByName name is empity");
    return SDK_RESULT_CAMERA_DEVICE_ERROR;
  }
  const CameraDeviceInfo* found = nullptr;
  for (const CameraDeviceInfo& device : cameras_) {
    if (DeviceKey(device, use_id) == key) {
      found = &device;
      break;
    }
  }
  if (!found) {
    SDK_LOG(LS_ERROR) << (use_id ? "SetVideoCaptureDeviceById no match device id:"
                                 : "SetVideoCaptureDeviceByName no match device name:")
                      << key;
    return SDK_RESULT_CAMERA_DEVICE_ERROR;
  }
  SourceEntry entry;
  if (CameraSources()->FindSource(LocalSourceType::kCamera, &entry) && entry.capture_proxy) {
    if ((use_id ? entry.device_id : entry.device_name) == key) {
      SDK_LOG(LS_ERROR) << (use_id ? "SetVideoCaptureDeviceById Current Capture id is same"
                                   : "SetVideoCaptureDeviceByName Current Capture Name is null");
      return SDK_RESULT_CAMERA_DEVICE_ERROR;
    }
    const int result = use_id ? entry.capture_proxy->SetDeviceById(key)
                              : entry.capture_proxy->SetDeviceByName(key);
    if (result == 0) {
      CameraSources()->UpdateCameraDevice(found->name, found->unique_id);
      current_camera_name_ = found->name;
      current_camera_id_ = found->unique_id;
    }
    SDK_LOG(LS_INFO) << (use_id ? "SetVideoCaptureDeviceById End id:"
                                : "SetCaptureDeviceByName End name:")
                     << key;
    return result;
  }
  current_camera_name_ = found->name;
  current_camera_id_ = found->unique_id;
  SDK_LOG(LS_INFO) << (use_id ? "GetCurrentVideoCaptureName set camera id wihtout creat capture :"
                              : "GetCurrentVideoCaptureName set camera name wihtout creat capture :")
                   << key;
  return 0;
}

std::string SdkCameraCtl::GetCurrentVideoCapture() {
  SDK_LOG(LS_INFO) << "GetCurrentVideoCapture Start";
  return CurrentDevice(false);
}

std::string SdkCameraCtl::GetCurrentVideoCaptureId() {
  SDK_LOG(LS_INFO) << "GetCurrentVideoCaptureId Start";
  return CurrentDevice(true);
}

std::string SdkCameraCtl::CurrentDevice(bool use_id) {
  rtc::MutexLock lock(&mutex_);
  SourceEntry entry;
  const bool in_use = CameraSources()->FindSource(LocalSourceType::kCamera, &entry);
  std::string device = in_use ? (use_id ? entry.device_id : entry.device_name)
                              : (use_id ? current_camera_id_ : current_camera_name_);
  if (device.empty()) {
    const std::vector<CameraDeviceInfo> devices = EnumerateLocked();
    if (!devices.empty()) device = DeviceKey(devices[0], use_id);
  }
  if (in_use) {
    SDK_LOG(LS_INFO) << (use_id ? "GetCurrentVideoCaptureId End name:"
                                : "GetCurrentVideoCapture End name:")
                     << device;
  } else {
    SDK_LOG(LS_ERROR)
        << (use_id ? "GetCurrentVideoCaptureId no camera use, current camera id is: "
                   : "GetCurrentVideoCaptureName no camera use, current device name is: ")
        << device;
  }
  return device;
}

int SdkCameraCtl::EnableHighDefinitionPreview(bool on) {
  rtc::MutexLock lock(&mutex_);
  stored_.highDefPreview = on;
  SDK_LOG(LS_INFO) << "EnableHighDefinitionPreview:" << on;
  return 0;
}

void SdkCameraCtl::SetPreProcess(bool on) {
  rtc::MutexLock lock(&mutex_);
  pre_process_ = on;
}

void SdkCameraCtl::SetIntOption(int32_t value) {
  rtc::MutexLock lock(&mutex_);
  int_option_ = value;
}

void SdkCameraCtl::SetVideoProfile(int32_t profile) {
  rtc::MutexLock lock(&mutex_);
  video_profile_ = profile;
}

CameraCaptureSettings SdkCameraCtl::stored_config() {
  rtc::MutexLock lock(&mutex_);
  return stored_;
}

int32_t SdkCameraCtl::camera_direction() {
  rtc::MutexLock lock(&mutex_);
  return camera_direction_;
}
