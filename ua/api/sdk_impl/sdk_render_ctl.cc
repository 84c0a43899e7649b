/*
 * Connects renderers held by the sink manager to the publish stream, to a subscription or to the
 * live source, and takes them off again. An add builds a window config, refuses what it can before
 * anything changes, gets a renderer and attaches it as a sink; a removal detaches the sink and
 * then drops the manager's entry, except for local windows under pre-process. The operations run
 * under mutex_, while first frames and device events come from the renderers and pass through a
 * shared WindowEvents with a lock of its own. That object is emptied when the ctl ends, so
 * renderers that live longer report to nobody.
 */
#include "ua/api/sdk_impl/sdk_render_ctl.h"

#include <utility>

#include "ua/api/sdk_impl/listener/sdk_event_listener.h"
#include "ua/api/sdk_impl/modules/sdk_log.h"
#include "ua/api/sdk_impl/modules/sdk_result_codes.h"
#include "ua/api/sdk_impl/modules/video_profile_info.h"
#include "ua/api/sdk_impl/sdkmediastream/sdk_stream_manager.h"
#include "ua/video_process/video_process_container.h"
#include "webrtc/api/kiv_global_config.h"

namespace {

constexpr uint32_t kScreenType = kSdkVideoSourceScreenShare;

// Looked up on every use and never stored, so an operation works with whatever device manager is
// current at that moment.
KivSDKVideoSinkManager* Sinks() { return DeviceManager::GetInstance()->GetSinkManager(); }

// A local camera window (large or small) shows the local preview.
uint32_t EffectiveLocalType(uint32_t type) {
  // Both camera types end up under one render name, so a window of type 0 and one of type 1 share
  // a single preview renderer. Add and remove must both use this mapping to find the same sink.
  return type == kSdkVideoSourceCameraLarge || type == kSdkVideoSourceCameraSmall
             ? static_cast<uint32_t>(kSdkVideoSourceLocalPreview)
             : type;
}

// A remote window of the screen or of no camera type is attached to the
// screen track only.
bool IsRemoteScreenWindow(uint32_t type) {
  // The comparison relies on the super camera having the highest camera value. With the screen at
  // 2 and the super camera at 3, types 2, 4 and above are screen windows here, and 0, 1 and 3 are
  // camera windows.
  return type == kScreenType || type > kSdkVideoSourceCameraSuper;
}

// Listed one by one because the screen's value lies between the small and the super camera, so a
// range would include it.
constexpr uint32_t kRemoteCameraTypes[] = {kSdkVideoSourceCameraLarge,
                                           kSdkVideoSourceCameraSmall,
                                           kSdkVideoSourceCameraSuper};

// Used in the log line only. The argument is the type the caller asked for, so a local camera
// window logs "L" or "M", although it shows the preview.
const char* FirstFrameSuffix(int32_t type) {
  switch (type) {
    case 0:
      return "L";
    case 1:
      return "M";
    case 2:
      return "S";
    case 3:
      return "Super";
    default:
      return "?";
  }
}

void SetLocalFlip(bool flip) {
  // Without a watermark control there is nothing to flip, and the call does nothing.
  if (std::shared_ptr<WaterMarkControl> watermarks =
          VideoProcessContainer::Instance()->watermark_control()) {
    watermarks->SetLocalFlip(flip);
  }
}

// The entry holds `events` as a bare pointer. For a window being added, the shared owner is
// captured in the config's first_frame_callback, which must therefore be set before the entry is
// made. Entries built for a removal carry no callback and serve only as search keys.
RenderEntry EntryOf(DisplayWindowConfig config, VideoDeviceEventSink* events) {
  RenderEntry entry;
  entry.config = std::move(config);
  entry.device_event_sink = events;
  return entry;
}

}  // namespace

const char* GetRenderName(uint32_t type) {
  // The index is the source type, so the order must follow the enum's values. The names are also
  // keys under which sinks and renderers are found again, so attaching and detaching must both
  // take them from here.
  static const char* const kNames[] = {"Render( CameraLargre )", "Render( CameraSmall )",
                                       "Render( ScreenShare )", "Render( CameraSuper )",
                                       "Render( LocalPreview )"};
  // Types from 5 up give an empty string rather than null, since the result is assigned to string
  // members.
  return type < 5 ? kNames[type] : "";
}

// Where the windows' monitors report: the SDK core's device events and the
// listener's first-frame notices. Renderers run their frames on their own
// threads and outlive the SDK core in the sink manager, so each monitor
// keeps this object (through its first-frame callable) and the ctl empties
// it as it ends; a report in flight finishes first.
class SdkRenderCtl::WindowEvents : public VideoDeviceEventSink {
 public:
  WindowEvents(VideoDeviceEventSink* events, SDKEventListener* listener)
      : events_(events), listener_(listener) {}
  void OnCollectVideoDeviceEvent(const VideoDeviceEvent& event) override {
    // Held during the call, so Clear() cannot return while the receiver is still at work. A
    // receiver must not end the ctl from inside this callback, as that would ask for the same lock
    // again.
    rtc::MutexLock lock(&mutex_);
    if (events_) events_->OnCollectVideoDeviceEvent(event);
  }
  void Notify(const std::string& call_id, int32_t type) {
    rtc::MutexLock lock(&mutex_);
    // Called under the lock for the same reason; after Clear() the notice is dropped.
    if (listener_) listener_->OnStreamReady(call_id, type);
  }
  void Clear() {
    // Both receivers go in one step, so no report finds one gone and the other still there.
    rtc::MutexLock lock(&mutex_);
    events_ = nullptr;
    listener_ = nullptr;
  }

 private:
  rtc::Mutex mutex_;
  VideoDeviceEventSink* events_ RTC_GUARDED_BY(mutex_);
  SDKEventListener* listener_ RTC_GUARDED_BY(mutex_);
};

struct SdkRenderCtl::FirstFrameNotifier {
  // Runs on the renderer's thread and takes only the WindowEvents lock, not the ctl's mutex_. A
  // first frame can therefore be told while an add or remove is in progress.
  void operator()() const {
    SDK_LOG(LS_INFO) << "onFirstFrame::Notify render ready " << call_id << "/"
                     << FirstFrameSuffix(type);
    events->Notify(call_id, type);
  }
  // Shared ownership keeps the object valid for a renderer that outlives the ctl.
  std::shared_ptr<WindowEvents> events;
  std::string call_id;
  int32_t type;
};

SdkRenderCtl::SdkRenderCtl(SdkStreamManager* streams, MediaProviderImpl* provider,
                           std::function<bool()> destroyed, VideoDeviceEventSink* events,
                           SDKEventListener* listener)
    : streams_(streams),
      provider_(provider),
      destroyed_(std::move(destroyed)),
      events_(std::make_shared<WindowEvents>(events, listener)) {}

SdkRenderCtl::~SdkRenderCtl() {
  // Comes first, so that renderers detached by the next line no longer reach the SDK core or the
  // listener.
  events_->Clear();
  live_source_.RemoveAllVideoSink();
}

// Fills the part that local, remote and live windows have in common. Flip, rotation and video
// scale are left out because they are applied to the renderer itself.
DisplayWindowConfig SdkRenderCtl::WindowConfig(uint32_t type, const std::string& call_id,
                                               const VideoViewConfig& config) {
  DisplayWindowConfig window;
  window.render_name = GetRenderName(type);
  window.aux_render_name = window.render_name;
  window.call_id = call_id;
  window.view_settings.view = config.view;
  window.view_settings.view_kind = config.view_kind;
  window.view_settings.render_id = config.render_id;
  window.view_settings.width = config.width;
  window.view_settings.height = config.height;
  window.mode = config.mode;
  window.paused = config.paused;
  window.local_marker = config.local_marker;
  return window;
}

int SdkRenderCtl::AddLocalDisplayWindow(uint32_t type, VideoViewConfig config) {
  SDK_LOG(LS_INFO) << "ALDW type:" << type << ",view:" << config.view;
  rtc::MutexLock lock(&mutex_);
  // Asked under the lock and before any stream is touched.
  if (destroyed_()) return SDK_RESULT_WRONG_STATE_ERROR;
  // The config is a copy, so the caller's paused and local_marker values can be overwritten here.
  config.paused = render_paused_;
  config.local_marker = 1;
  std::shared_ptr<SdkPublishStream> stream = streams_ ? streams_->GetPublishStream() : nullptr;
  if (!stream) {
    SDK_LOG(LS_ERROR) << "ALDW Find PubStream fail.";
    return SDK_RESULT_NO_PUBLISH_STREAM;
  }
  // From here on the effective type names the window and its sink; the caller's type survives only
  // in the first-frame notice and the log.
  const uint32_t effective = EffectiveLocalType(type);
  DisplayWindowConfig window = WindowConfig(effective, "", config);
  window.is_local_view = 1;
  window.view_settings.local = true;
  // The notice carries the caller's type, not the preview's.
  window.first_frame_callback =
      FirstFrameNotifier{events_, "", static_cast<int32_t>(type)};
  KivSDKVideoSinkManager* sinks = Sinks();
  // Render ids are unique over local and remote windows together: a remote window with id 8 blocks
  // a local one with id 8. Checking before a renderer is fetched means that a refusal leaves no
  // entry behind.
  if (sinks->HasRenderId(window)) {
    SDK_LOG(LS_ERROR) << "ALDW ViewDuplicate:" << config.view;
    return SDK_RESULT_DUPLICATE_RENDER_ID;
  }
  const RenderEntry entry = EntryOf(window, events_.get());
  // May return a renderer that exists already. A second camera window with id 2 gets the preview
  // renderer made for id 1, and without pre-process that renderer keeps its first id and view.
  std::shared_ptr<VideoRenderProxy> render = sinks->GetOrCreateVideoRender(entry);
  if (!render) {
    if (pre_process_) SDK_LOG(LS_ERROR) << "ALDW GetVideoRender fail.";
    return SDK_RESULT_NO_RENDERER;
  }
  // Under pre-process an earlier removal left the renderer in place without a view, so size,
  // display and render id must be given again, and the manager's stored local view with them. A
  // renderer made just now passes through the same steps.
  if (pre_process_) {
    // A kept window takes the new view.
    render->OnChange(config.width, config.height);
    if (config.view_kind < 1) render->SetDisplay(config.view);
    render->SetRenderId(config.render_id);
    sinks->UpdateLocalViewConfig(entry);
  }
  // Set on every add, so a renderer that is reused loses a 720x960 wish from an earlier window
  // when the new one does not ask for it.
  SinkWants wants;
  if (config.video_scale == kScale4To3) {
    wants.width = 720;
    wants.height = 960;
    wants.mode = 4;
    SDK_LOG(LS_INFO) << "ALDW Set video_scale 4:3";
  }
  render->SetWants(wants);
  render->Flip(config.flip);
  // The watermarks follow the local picture's flip.
  SetLocalFlip(config.flip);
  // Attached under the effective type and name, which is where RemoveLocalDisplayWindow looks.
  stream->AddVideoSink(effective, window.render_name, render);
  return 0;
}

int SdkRenderCtl::RemoveLocalDisplayWindow(uint32_t type) {
  SDK_LOG(LS_INFO) << "RLDW Start type: " << type;
  rtc::MutexLock lock(&mutex_);
  if (destroyed_()) return SDK_RESULT_WRONG_STATE_ERROR;
  std::shared_ptr<SdkPublishStream> stream = streams_ ? streams_->GetPublishStream() : nullptr;
  if (!stream) {
    SDK_LOG(LS_ERROR) << "RLDW FindMediaStream fails";
    return SDK_RESULT_NO_PUBLISH_STREAM;
  }
  // Must match the mapping used when adding: removing type 1 then finds the sink stored under the
  // preview type.
  const uint32_t effective = EffectiveLocalType(type);
  // Only the local flag and the render name are filled in; the caller gives a type and no render
  // id, so the window is found by name.
  DisplayWindowConfig window;
  window.is_local_view = 1;
  window.render_name = GetRenderName(effective);
  const RenderEntry key = EntryOf(window, events_.get());
  KivSDKVideoSinkManager* sinks = Sinks();
  // The kept form leaves the sink on the stream, so the renderer goes on receiving frames; only
  // its view is taken away.
  if (pre_process_) {
    std::shared_ptr<VideoRenderProxy> render = sinks->FindRenderProxy(key);
    if (!render) {
      SDK_LOG(LS_ERROR) << "RLDW GetVideoRender fail.";
      return SDK_RESULT_NO_RENDERER;
    }
    render->SetDisplay(nullptr);
    // Read, changed and written back, so that the stored local view keeps its other settings.
    RenderEntry local = sinks->GetLocalViewRender();
    local.config.view_settings.view = nullptr;
    local.config.view_settings.render_id = 0;
    sinks->UpdateLocalViewConfig(local);
  } else {
    // The stream and the sink manager each hold the renderer. Both references have to go before it
    // can end.
    stream->RemoveVideoSink(effective, window.render_name);
    sinks->RemoveRenderProxy(key);
  }
  SDK_LOG(LS_INFO) << "RLDW End type:" << type << ",ret:" << 0;
  return 0;
}

void SdkRenderCtl::RemoveRemoteSinks(SdkMediaStream* stream, uint32_t type) {
  // A window of another type than the screen's and the cameras' was attached
  // under the screen's name: it is removed under that name, not its own.
  if (IsRemoteScreenWindow(type)) {
    stream->RemoveVideoSink(type, GetRenderName(kScreenType));
    return;
  }
  // A camera window sits under all three camera keys, so removing type 0 has to clear 0, 1 and 3.
  // Otherwise a track left attached would go on feeding the renderer.
  for (uint32_t camera : kRemoteCameraTypes) stream->RemoveVideoSink(camera, GetRenderName(camera));
}

int SdkRenderCtl::AddRemoteDisplayWindow(const std::string& call_id, uint32_t type,
                                         VideoViewConfig config) {
  SDK_LOG(LS_INFO) << "ARDW Start type:" << type << ",call_id:" << call_id
                   << ",view:" << config.view << ",width:" << config.width
                   << ",height:" << config.height;
  rtc::MutexLock lock(&mutex_);
  if (destroyed_()) return SDK_RESULT_WRONG_STATE_ERROR;
  // Overrides the caller's value, so a window added during a pause starts paused like the others.
  config.paused = render_paused_;
  DisplayWindowConfig window = WindowConfig(type, call_id, config);
  // The notice carries the remote call id and the type asked for, which tell the listener which
  // window is ready.
  window.first_frame_callback = FirstFrameNotifier{events_, call_id, static_cast<int32_t>(type)};
  KivSDKVideoSinkManager* sinks = Sinks();
  if (sinks->HasRenderId(window)) {
    SDK_LOG(LS_ERROR) << "ARDW ViewDuplicat type:" << type << ",call_id:" << call_id
                      << ",view:" << config.view;
    return SDK_RESULT_DUPLICATE_RENDER_ID;
  }
  std::shared_ptr<SdkSubscribeStream> stream =
      streams_ ? streams_->FindSubscribeStream(call_id) : nullptr;
  if (!stream) {
    SDK_LOG(LS_ERROR) << "ARDW FindMediaStream fails, call_id:" << call_id;
    return SDK_RESULT_NO_SUBSCRIBE_STREAM;
  }
  // Checked before the window it replaces goes, so that a refusal leaves
  // the call its window.
  window.local_call_id = stream->GetLocalCallID();
  if (window.local_call_id.empty()) {
    SDK_LOG(LS_ERROR) << "ARDW GetLocalCallID Fail";
    return SDK_RESULT_NO_SUBSCRIBE_CALL_ID;
  }
  // Same call id and same type means same name, so the new window takes the old one's place. The
  // old sinks are detached first, and then its entry is dropped, so the request below creates a
  // fresh renderer.
  if (sinks->HasRenderName(window)) {
    SDK_LOG(LS_WARNING) << "ARDW SinkDuplicate type:" << type << ",call_id:" << call_id
                        << ",view:" << config.view;
    RemoveRemoteSinks(stream.get(), type);
    // The render name and call id are enough to find the old entry; its render id need not be
    // known.
    DisplayWindowConfig old;
    old.render_name = window.render_name;
    old.call_id = call_id;
    sinks->RemoveRenderProxy(EntryOf(old, events_.get()));
  }
  window.stream_label = stream->GetStreamLabel();
  // May be empty when the subscription lacks this camera type. The window is added all the same,
  // because it is attached to every camera track below.
  window.track_label = stream->GetVideoTrackLabel(type);
  window.is_screen = type == kScreenType ? 1 : 0;
  window.ssrc = stream->GetSsrc(window.stream_label, window.track_label);
  std::shared_ptr<VideoRenderProxy> render = sinks->GetOrCreateVideoRender(EntryOf(window, events_.get()));
  if (!render) {
    SDK_LOG(LS_ERROR) << "ARDW GetOrCreateVideoRender fail.";
    return SDK_RESULT_NO_RENDERER;
  }
  // Type 4 is attached under its own type but with the screen's name, the same pair
  // RemoveRemoteSinks uses.
  if (IsRemoteScreenWindow(type)) {
    stream->AddVideoSink(type, GetRenderName(kScreenType), render);
  } else {
    // The window shows whichever camera track the subscription carries.
    for (uint32_t camera : kRemoteCameraTypes) {
      stream->AddVideoSink(camera, GetRenderName(camera), render);
    }
  }
  render->Flip(config.flip);
  SDK_LOG(LS_INFO) << "ARDW End type:" << type << ",call_id:" << call_id << ",view:" << config.view
                   << ",flip:" << static_cast<int>(config.flip) << ",ret:" << 0;
  return 0;
}

int SdkRenderCtl::RemoveRemoteDisplayWindow(const char* call_id, uint32_t type) {
  rtc::MutexLock lock(&mutex_);
  // Must come before the log line and the lookups, which read the pointer as a string.
  if (!call_id) return SDK_RESULT_INVALID_PARAMETER;
  SDK_LOG(LS_INFO) << "RRDW Start type:" << type << ",call_id:" << call_id;
  if (destroyed_()) return SDK_RESULT_WRONG_STATE_ERROR;
  // A subscription that has ended already is no error. Its sinks went with it, and the manager's
  // entry is still removed below.
  if (std::shared_ptr<SdkSubscribeStream> stream =
          streams_ ? streams_->FindSubscribeStream(call_id) : nullptr) {
    RemoveRemoteSinks(stream.get(), type);
  }
  DisplayWindowConfig window;
  window.render_name = GetRenderName(type);
  window.call_id = call_id;
  const int result = Sinks()->RemoveRenderProxy(EntryOf(window, events_.get()));
  SDK_LOG(LS_INFO) << "RRDW End type:" << type << ",call_id:" << call_id << ",ret:" << result;
  return result;
}

int SdkRenderCtl::AddLiveDisplayWindow(const std::string& call_id,
                                       const std::string& stream_label,
                                       const std::string& track_label,
                                       const VideoViewConfig& config) {
  rtc::MutexLock lock(&mutex_);
  // The flag decides and not the call id, so a second live window is refused even for another
  // call.
  if (live_window_) {
    SDK_LOG(LS_WARNING) << "live display windows has been added";
    return -1;
  }
  DisplayWindowConfig window = WindowConfig(kSdkVideoSourceCameraLarge, call_id, config);
  // No first-frame notice; the callable only keeps the monitor's sink.
  std::shared_ptr<WindowEvents> events = events_;
  window.first_frame_callback = [events] {};
  std::shared_ptr<VideoRenderProxy> render =
      Sinks()->GetOrCreateVideoRender(EntryOf(window, events_.get()));
  SubscribeSourceRequest request;
  request.provider = provider_;
  request.call_id = call_id;
  request.stream_label = stream_label;
  request.track_label = track_label;
  live_source_.CreateSubSource(request);
  if (render) live_source_.AddVideoSink(render);
  // The renderer may be null here; the update and the removal both test for that.
  live_windows_.emplace(call_id, render);
  live_window_ = true;
  return 0;
}

int SdkRenderCtl::RemoveLiveDisplayWindow() {
  rtc::MutexLock lock(&mutex_);
  if (!live_window_) {
    SDK_LOG(LS_WARNING) << "live display windows has been removed";
    return -1;
  }
  live_source_.RemoveAllVideoSink();
  for (const auto& window : live_windows_) {
    // The map still owns the renderer at this point, so the bare pointer stays valid during the
    // call. The map is cleared only afterwards.
    if (window.second) Sinks()->RemoveRenderProxyByPointer(window.second.get());
  }
  live_windows_.clear();
  live_window_ = false;
  return 0;
}

int SdkRenderCtl::UpdateDisplayWindow(const std::string& call_id, const VideoViewConfig& config) {
  SDK_LOG(LS_INFO) << "UDW start view:" << config.view;
  rtc::MutexLock lock(&mutex_);
  auto found = live_windows_.find(call_id);
  if (found == live_windows_.end() || !found->second) return SDK_RESULT_NO_RENDERER;
  // False for the local flip: a live window leaves the watermarks alone.
  return UpdateRender(found->second.get(), config, false);
}

int SdkRenderCtl::UpdateDisplayWindow(const VideoViewConfig& config) {
  SDK_LOG(LS_INFO) << "UDW start view:" << config.view;
  rtc::MutexLock lock(&mutex_);
  if (destroyed_() || !streams_) return SDK_RESULT_WRONG_STATE_ERROR;
  std::shared_ptr<VideoRenderProxy> render = Sinks()->FindRenderProxyByRenderId(config.render_id);
  if (!render) {
    SDK_LOG(LS_ERROR) << "UDW NO View:" << config.view;
    return SDK_RESULT_NO_RENDERER;
  }
  // The watermarks are flipped along only when the window found shows the local picture.
  return UpdateRender(render.get(), config, render->IsLocalView());
}

// Applies size, rotation, render mode and flip in that order. Each part can be left out by its own
// value: a zero width or height, a negative rotation, or kKeepMode.
int SdkRenderCtl::UpdateRender(VideoRenderProxy* render, const VideoViewConfig& config,
                               bool local_flip) {
  const bool view_changes = config.view_kind < 1;
  int result = 0;
  // Either dimension at zero leaves the size alone, so 0x240 changes nothing.
  if (config.width != 0 && config.height != 0 && view_changes) {
    result = render->OnChange(config.width, config.height);
    SDK_LOG(LS_INFO) << "UDW Change frame:" << config.view << ",width:" << config.width
                     << ",height:" << config.height;
  }
  if (config.rotation >= 0 && view_changes) {
    result = render->SetRotation(config.rotation);
    SDK_LOG(LS_INFO) << "UDW Rotation view:" << config.view << ",rotation:" << config.rotation;
  }
  // Ends before mode and flip. If the renderer answers -7 to the rotation, -7 is returned and the
  // picture keeps its old flip.
  if (result != 0) {
    SDK_LOG(LS_ERROR) << "UDW Error view:" << config.view << ",width:" << config.width
                      << ",height:" << config.height << ",ret:" << result;
    return result;
  }
  // Starts as true so that kKeepMode still reaches the flip; a mode that the renderer refuses
  // turns it off.
  bool flipped = true;
  if (config.mode != kKeepMode) {
    result = render->SetResolutionMode(config.mode);
    SDK_LOG(LS_INFO) << "UDW Rotation:" << config.view << ",rotation:" << config.rotation
                     << ",ret:" << result;
    flipped = result == 0;
  }
  if (flipped) {
    render->Flip(config.flip);
    if (local_flip) SetLocalFlip(config.flip);
    SDK_LOG(LS_INFO) << "UDW Flip:" << static_cast<int>(config.flip) << ",ret:" << 0;
  }
  SDK_LOG(LS_INFO) << "UDW End ret:" << result << ",view:" << config.view
                   << ",width:" << config.width << ",height:" << config.height
                   << ",mode:" << config.mode << ",filp:" << static_cast<int>(config.flip);
  return result;
}

int SdkRenderCtl::UpdateDisplayScrollView(const ScrollViewRequest& request) {
  rtc::MutexLock lock(&mutex_);
  std::shared_ptr<VideoRenderProxy> render = Sinks()->FindRenderProxyByRenderId(request.render_id);
  if (!render) return 0;
  return render->UpdateScrollView(request.values[0], request.values[1], request.values[2],
                                  request.values[3]);
}

int SdkRenderCtl::MuteAllRemoteVideo(bool mute) {
  SDK_LOG(LS_INFO) << "MuteAllRemoteVideo---flag=" << (mute ? "true" : "false");
  rtc::MutexLock lock(&mutex_);
  // A static setting shared by the whole process, which therefore outlasts this object.
  webrtc::KivGlobalConfig::MuteAllRemoteVideo(mute);
  return 0;
}

int SdkRenderCtl::PauseRender() {
  SDK_LOG(LS_INFO) << "PauseRender";
  return SetRendersPaused(true);
}

int SdkRenderCtl::ResumeRender() {
  SDK_LOG(LS_INFO) << "ResumeRender";
  return SetRendersPaused(false);
}

int SdkRenderCtl::SetRendersPaused(bool paused) {
  rtc::MutexLock lock(&mutex_);
  if (destroyed_()) return SDK_RESULT_WRONG_STATE_ERROR;
  // The flag and the renderers change under one lock. A window added at the same time is either in
  // the manager before the pause reaches it, or reads the new flag.
  render_paused_ = paused;
  return Sinks()->SetRendersPaused(paused);
}

void SdkRenderCtl::SetPreProcess(bool on) {
  rtc::MutexLock lock(&mutex_);
  // Existing windows are not touched; the setting takes effect at the next local add or remove.
  pre_process_ = on;
}
