// The SDK core's display-window, camera and screen operations: each runs in
// its module (sdk_render_ctl, sdk_camera_ctl, sdk_screen_ctl) under that
// module's lock; switching a published video track runs here.

#include "ua/api/sdk_impl/kiv_sdk_interface_impl.h"
#include "ua/api/sdk_impl/modules/sdk_log.h"
#include "ua/api/sdk_impl/sdkmediastream/sdk_stream_manager.h"
#include "webrtc/api/kiv_global_config.h"

// Polled, not pushed: opening and closing the camera and adding and removing a local window run
// this first, so a remote configuration that arrives late takes effect at the next of those calls.
// While the flag is off it returns without telling the modules anything, so turning the flag off
// again does not undo an earlier pass.
void KivSDKInterfaceImpl::LatchPreProcess() {
  // Set once the remote configuration enables video pre-processing; never
  // cleared.
  if (!webrtc::KivGlobalConfig::GetEnablePreprocess()) return;
  // The window and the camera modules get the flag together, so local preview and capture agree on
  // it whichever of the four calls came first.
  render_ctl_->SetPreProcess(true);
  publish_devices_->camera()->SetPreProcess(true);
}

// ---- Display windows ----

int KivSDKInterfaceImpl::AddLocalDisplayWindow(uint32_t type, const VideoViewConfig& config) {
  // Has to come before the forward: run after it, the flag would miss this window and count only
  // from the next call.
  LatchPreProcess();
  return render_ctl_->AddLocalDisplayWindow(type, config);
}

int KivSDKInterfaceImpl::RemoveLocalDisplayWindow(uint32_t type) {
  LatchPreProcess();
  return render_ctl_->RemoveLocalDisplayWindow(type);
}

// Remote windows skip the latch; of the window calls only the two local ones run it.
int KivSDKInterfaceImpl::AddRemoteDisplayWindow(const std::string& call_id, uint32_t type,
                                                const VideoViewConfig& config) {
  return render_ctl_->AddRemoteDisplayWindow(call_id, type, config);
}

int KivSDKInterfaceImpl::RemoveRemoteDisplayWindow(const char* call_id, uint32_t type) {
  return render_ctl_->RemoveRemoteDisplayWindow(call_id, type);
}

int KivSDKInterfaceImpl::AddLiveDisplayWindow(const std::string& call_id,
                                              const std::string& stream_label,
                                              const std::string& track_label,
                                              const VideoViewConfig& config) {
  return render_ctl_->AddLiveDisplayWindow(call_id, stream_label, track_label, config);
}

int KivSDKInterfaceImpl::RemoveLiveDisplayWindow() { return render_ctl_->RemoveLiveDisplayWindow(); }

// Picks the window by call id; the overload below has nothing but the config to go by.
int KivSDKInterfaceImpl::UpdateDisplayWindow(const std::string& call_id,
                                             const VideoViewConfig& config) {
  return render_ctl_->UpdateDisplayWindow(call_id, config);
}

int KivSDKInterfaceImpl::UpdateDisplayWindow(const VideoViewConfig& config) {
  return render_ctl_->UpdateDisplayWindow(config);
}

int KivSDKInterfaceImpl::UpdateDisplayScrollView(const ScrollViewRequest& request) {
  return render_ctl_->UpdateDisplayScrollView(request);
}

int KivSDKInterfaceImpl::MuteAllRemoteVideo(bool mute) { return render_ctl_->MuteAllRemoteVideo(mute); }

int KivSDKInterfaceImpl::PauseRender() { return render_ctl_->PauseRender(); }

int KivSDKInterfaceImpl::ResumeRender() { return render_ctl_->ResumeRender(); }

// Resolves the publish stream, then the track label of `type`, then the call id, and only then
// asks the provider. Each lookup has its own result code, so a caller can tell how far the publish
// got. For type 0 published under "pub-1", the provider is asked for call "pub-1" and label
// "quorix_video_camera_large".
int KivSDKInterfaceImpl::EnableLocalVideo(int type, bool enable) {
  SDK_LOG(LS_INFO) << "EnableLocalVideo Start type:" << type << ",enable:" << enable;
  if (state() == SDK_STATE_DESTROYED) return SDK_RESULT_WRONG_STATE_ERROR;
  // The local shared_ptr keeps the stream alive until return, even if the manager's publish stream
  // is replaced meanwhile. A null manager ends in the same code as a missing stream.
  std::shared_ptr<SdkPublishStream> stream =
      stream_manager_ ? stream_manager_->GetPublishStream() : nullptr;
  if (!stream) {
    SDK_LOG(LS_ERROR) << "EnableLocalVideo FindPubscribeStream fails";
    return SDK_RESULT_NO_PUBLISH_STREAM;
  }
  // Checked before the call id, so a type that was not published reports the missing label even
  // when the call id is missing too.
  const std::string label = stream->GetVideoTrackLabel(static_cast<uint32_t>(type));
  if (label.empty()) {
    SDK_LOG(LS_ERROR) << "EnableLocalVideo GetVideoTrackLabel Fail";
    return SDK_RESULT_NO_VIDEO_TRACK_LABEL;
  }
  // The call id arrives with the publish result. Between the publish request and that result the
  // label exists but this is empty, and the switch is refused.
  const std::string call_id = stream->GetLocalCallID();
  if (call_id.empty()) {
    SDK_LOG(LS_ERROR) << "EnableLocalAudio GetLocalCallID Fail";
    return SDK_RESULT_NO_PUBLISH_CALL_ID;
  }
  // The provider's own code goes back unchanged, for example -1; a null provider counts as a wrong
  // state.
  const int result = media_provider_ ? media_provider_->SetLocalMediaEnabled(call_id, label, enable)
                                     : SDK_RESULT_WRONG_STATE_ERROR;
  SDK_LOG(LS_INFO) << "EnableLocalVideo End enable:" << enable << ",ret:" << result;
  return result;
}

// ---- Cameras ----

int KivSDKInterfaceImpl::GetCaptureType() { return publish_devices_->camera()->GetCaptureType(); }

// As with the local window, the latch precedes the open so that the camera opens with the flag
// already set.
int KivSDKInterfaceImpl::OpenCamera(const CameraCaptureSettings& request) {
  LatchPreProcess();
  return publish_devices_->camera()->OpenCamera(request);
}

// A result of 0 does not mean the camera is off: while a local window still shows it, IsCameraOpen
// stays true. Remove the window and close again to release it.
int KivSDKInterfaceImpl::CloseCamera() {
  LatchPreProcess();
  return publish_devices_->camera()->CloseCamera();
}

bool KivSDKInterfaceImpl::IsCameraOpen() { return publish_devices_->camera()->IsCameraOpen(); }

int KivSDKInterfaceImpl::StartVideoCapture() {
  return publish_devices_->camera()->StartVideoCapture();
}

int KivSDKInterfaceImpl::StopVideoCapture() { return publish_devices_->camera()->StopVideoCapture(); }

int KivSDKInterfaceImpl::SwitchCamera() { return publish_devices_->camera()->SwitchCamera(); }

// Needs an open camera; once it is closed the answer is SDK_RESULT_NO_CAMERA.
int KivSDKInterfaceImpl::SetFlash(bool on) { return publish_devices_->camera()->SetFlash(on); }

int KivSDKInterfaceImpl::SetCameraZoom(float zoom) {
  return publish_devices_->camera()->SetCameraZoom(zoom);
}

bool KivSDKInterfaceImpl::IsCameraFocusPointSupported() {
  return publish_devices_->camera()->IsCameraFocusPointSupported();
}

bool KivSDKInterfaceImpl::IsCameraExposurePointSupported() {
  return publish_devices_->camera()->IsCameraExposurePointSupported();
}

int KivSDKInterfaceImpl::SetCameraFocusPoint() {
  return publish_devices_->camera()->SetCameraFocusPoint();
}

int KivSDKInterfaceImpl::SetCameraExposurePoint() {
  return publish_devices_->camera()->SetCameraExposurePoint();
}

std::vector<CameraDeviceInfo> KivSDKInterfaceImpl::EnumerateCaptureDevices() {
  return publish_devices_->camera()->EnumerateCaptureDevices();
}

// Takes a name as listed by EnumerateCaptureDevices; GetCurrentVideoCapture reports that name once
// the camera is open.
int KivSDKInterfaceImpl::SetCaptureDeviceByName(const std::string& name) {
  return publish_devices_->camera()->SetCaptureDeviceByName(name);
}

int KivSDKInterfaceImpl::SetVideoCaptureDeviceById(const std::string& id) {
  return publish_devices_->camera()->SetVideoCaptureDeviceById(id);
}

std::string KivSDKInterfaceImpl::GetCurrentVideoCapture() {
  return publish_devices_->camera()->GetCurrentVideoCapture();
}

std::string KivSDKInterfaceImpl::GetCurrentVideoCaptureId() {
  return publish_devices_->camera()->GetCurrentVideoCaptureId();
}

int KivSDKInterfaceImpl::EnableHighDefinitionPreview(bool on) {
  return publish_devices_->camera()->EnableHighDefinitionPreview(on);
}

// ---- Screen sharing ----

int KivSDKInterfaceImpl::OpenScreen(const ScreenShareSettings& settings) {
  return publish_devices_->screen()->OpenScreen(settings);
}

// Closing with no screen open is not an error and returns 0.
int KivSDKInterfaceImpl::CloseScreen() { return publish_devices_->screen()->CloseScreen(); }

std::vector<ScreenSourceInfo> KivSDKInterfaceImpl::GetScreenShareSourceList(int32_t kind) {
  return publish_devices_->screen()->GetScreenShareSourceList(kind);
}

// The size comes back through `width` and `height`. A result of 0 alone does not prove that the
// source exists: the built-in module, which lists no sources, answers 0 with a size of 0 x 0.
int KivSDKInterfaceImpl::GetScreenShareSourceSize(uint64_t source_id, const std::string& title,
                                                  int32_t* width, int32_t* height) {
  return publish_devices_->screen()->GetScreenShareSourceSize(source_id, title, width, height);
}
