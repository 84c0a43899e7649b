/*
 * Connects the application's video callbacks to the device manager. Raw frame observers go into
 * its observer list, texture and detect observers travel as updates to the beauty and external
 * filter controls, and RGB observers attach to the render of one view. Each public call here holds
 * the same mutex, and all but the raw frame one refuse once the SDK is destroyed. A missing
 * control, stream or render gives -1.
 */
#include <memory>
#include <string>

#include "ua/api/sdk_impl/kiv_sdk_interface_impl.h"
#include "ua/api/sdk_impl/modules/sdk_result_codes.h"
#include "ua/api/sdk_impl/modules/sdk_log.h"
#include "ua/api/sdk_impl/modules/video_profile_info.h"
#include "ua/api/sdk_impl/sdk_render_ctl.h"
#include "ua/api/sdk_impl/sdk_media_io.h"
#include "ua/device_manager/device_manager.h"

namespace {

// The texture part of the local camera's beauty record.
EffectConfig TextureUpdate(VideoTextureObserver* observer) {
  // Serves both registering and unregistering: a null observer turns `texture_enabled` off, while
  // `texture_update` and the three strengths are the same either way.
  EffectConfig update;
  update.texture_enabled = observer != nullptr;
  update.texture_update = true;
  update.whitening = 0.6f;
  update.smoothness = 0.5f;
  update.smooth_ratio = 0.8f;
  update.texture_observer = observer;
  return update;
}

// The same scheme for detection: the pointer alone decides on or off, so registering null equals
// unregistering.
ExternalFilterUpdate DetectUpdate(VideoDetectObserver* observer) {
  ExternalFilterUpdate update;
  update.detect_on = observer != nullptr;
  update.detect_observer = observer;
  return update;
}

// The view of `type` of a remote call, or for an empty call id the local
// view of the type (a camera's is the local preview's).
std::shared_ptr<VideoRenderProxy> FindViewRender(KivSDKVideoSinkManager* sinks,
                                                 const std::string& call_id, int type) {
  RenderEntry key;
  key.kind = RenderEntryKind::kRender;
  uint32_t view_type = static_cast<uint32_t>(type);
  // With an empty call id both camera types become the local preview: the small camera's type
  // finds the same render as the large one's. With a call id the type stays as given.
  if (call_id.empty()) {
    key.config.is_local_view = 1;
    if (view_type == kSdkVideoSourceCameraLarge || view_type == kSdkVideoSourceCameraSmall)
      view_type = kSdkVideoSourceLocalPreview;
  }
  key.config.render_name = GetRenderName(view_type);
  key.config.call_id = call_id;
  std::shared_ptr<VideoRenderProxy> render = sinks->FindRenderProxy(key);
  // May be null when no such view exists; the callers turn that into -1.
  SDK_LOG(LS_INFO) << "FindRenderProxy render_proxy:" << render.get();
  return render;
}

}  // namespace

// Not refused in any state: the service-side engine clears its observer
// while the SDK goes down.
int KivSDKInterfaceImpl::RegistVideoDataObserver(VideoDataObserver* observer) {
  // Held across reading the registered observer, changing the list and storing the new one, so
  // that two callers cannot leave the list and the stored pointer disagreeing.
  rtc::MutexLock hold(&video_inputs_mutex_);
  // Stays -1 when there is no observer list, or when null is passed with nothing registered.
  int result = -1;
  if (VideoFrameObserverList* list = device_manager_->GetVideoFrameObserverList()) {
    VideoDataObserver* registered = media_io()->video_data_observer();
    if (observer) {
      // One observer is registered at a time through this call: a different one is taken off the
      // list first. Passing the same one again skips the removal, and the list's Add decides the
      // result.
      if (registered && registered != observer) list->Remove(registered);
      media_io()->SetVideoDataObserver(observer);
      result = list->Add(observer);
    } else if (registered) {
      // The list needs the old pointer to find its entry, so the stored one is cleared only
      // afterwards.
      result = list->Remove(registered);
      media_io()->SetVideoDataObserver(nullptr);
    }
  }
  SDK_LOG(LS_INFO) << "RegistVideoDataObserver:" << observer << ",ret:" << result;
  return result;
}

// The call id and the second number are ignored and `type` is only logged: whatever is passed, the
// update goes to the one beauty control.
int KivSDKInterfaceImpl::RegistVideoTextureObserver(const std::string&, int type, int,
                                                    VideoTextureObserver* observer) {
  rtc::MutexLock hold(&video_inputs_mutex_);
  SDK_LOG(LS_INFO) << "RegistVideoTextureObserver type:" << type;
  if (state() == SDK_STATE_DESTROYED) {
    SDK_LOG(LS_ERROR) << "RegistVideoTextureObserver return error";
    return SDK_RESULT_WRONG_STATE_ERROR;
  }
  BeautyFilterControl* beauty = device_manager_->GetBeautyFilterControl();
  return beauty ? beauty->UpdateBeautyConfig(TextureUpdate(observer)) : -1;
}

int KivSDKInterfaceImpl::UnRegistVideoTextureObserver(const std::string&, int type) {
  rtc::MutexLock hold(&video_inputs_mutex_);
  SDK_LOG(LS_INFO) << "UnRegistVideoTextureObserver type:" << type;
  if (state() == SDK_STATE_DESTROYED) {
    SDK_LOG(LS_ERROR) << "UnRegistVideoTextureObserver return error";
    return SDK_RESULT_WRONG_STATE_ERROR;
  }
  BeautyFilterControl* beauty = device_manager_->GetBeautyFilterControl();
  // A null observer makes this the switch-off form of the same update.
  return beauty ? beauty->UpdateBeautyConfig(TextureUpdate(nullptr)) : -1;
}

// `type` only reaches the log; the device manager's single filter control takes the observer for
// any type.
int KivSDKInterfaceImpl::RegistVideoDetectObserver(int type, VideoDetectObserver* observer) {
  rtc::MutexLock hold(&video_inputs_mutex_);
  SDK_LOG(LS_INFO) << "RegistVideoDetectObserver type " << type;
  if (state() == SDK_STATE_DESTROYED) return SDK_RESULT_WRONG_STATE_ERROR;
  ExternalFilterControl* filter = device_manager_->GetExternalFilterControl();
  return filter ? filter->UpdateFilter(DetectUpdate(observer)) : -1;
}

int KivSDKInterfaceImpl::UnRegistVideoDetectObserver(int type) {
  rtc::MutexLock hold(&video_inputs_mutex_);
  SDK_LOG(LS_INFO) << "UnRegistVideoDetectObserver type " << type;
  if (state() == SDK_STATE_DESTROYED) return SDK_RESULT_WRONG_STATE_ERROR;
  ExternalFilterControl* filter = device_manager_->GetExternalFilterControl();
  return filter ? filter->UpdateFilter(DetectUpdate(nullptr)) : -1;
}

// Attaches to a render that already exists, so the view's window has to be added first. An unknown
// call id and a missing view both give -1.
int KivSDKInterfaceImpl::RegistVideoRGBObserver(const std::string& call_id, int type,
                                                VideoRenderDataObserver* observer) {
  rtc::MutexLock hold(&video_inputs_mutex_);
  if (state() == SDK_STATE_DESTROYED) return SDK_RESULT_WRONG_STATE_ERROR;
  // The stream is looked up first, so without one for this call id the renders are not searched.
  // The shared_ptr keeps the render alive while the observer is added.
  std::shared_ptr<VideoRenderProxy> render =
      FindMediaStream(call_id) ? FindViewRender(device_manager_->GetSinkManager(), call_id, type)
                               : nullptr;
  const int result = render ? render->AddRGBObserver(call_id, observer) : -1;
  SDK_LOG(LS_INFO) << "RegistVideoRGBObserver ret:" << result << ",type:" << type;
  return result;
}

// Removes by call id, not by observer pointer. `type` has to lead to the same render as at
// registration, or the observer there stays attached.
int KivSDKInterfaceImpl::UnRegistVideoRGBObserver(const std::string& call_id, int type) {
  rtc::MutexLock hold(&video_inputs_mutex_);
  if (state() == SDK_STATE_DESTROYED) return SDK_RESULT_WRONG_STATE_ERROR;
  std::shared_ptr<VideoRenderProxy> render =
      FindMediaStream(call_id) ? FindViewRender(device_manager_->GetSinkManager(), call_id, type)
                               : nullptr;
  const int result = render ? render->RemoveRGBObserver(call_id) : -1;
  SDK_LOG(LS_INFO) << "UnRegistVideoRGBObserver ret:" << result << ",type:" << type;
  return result;
}
