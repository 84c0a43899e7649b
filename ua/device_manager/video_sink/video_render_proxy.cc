/*
 * Passes view operations to an optional platform renderer and spreads each accepted frame to the
 * renderer, the RGBA converter and the device monitor. Frames enter through OnFrameWithTuple,
 * which filters by track label, or directly through OnFrame. Init, pause, resume, flip and
 * first-frame events go through Report to the monitor, if one is set. The monitor, the track label
 * and the converter each have their own mutex, because control calls may come while frames are
 * being delivered; `rgb_ops_mutex_` is taken before `rgb_mutex_`.
 */
#include "ua/device_manager/video_sink/video_render_proxy.h"

#include <utility>

#include "ua/base/device_monitor.h"
#include "ua/base/video_device_event.h"
#include "ua/provider/modules/shared_data.h"
#include "ua/test/avsync_verifier/avsync_verifier.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"

#define SINK_PROXY_LOG(sev) RTC_LOG_TAG(sev, "PAAS_DM", "SinkProxy")

// A null renderer is a normal state: the methods test `render_` and carry on with their own
// bookkeeping.
std::unique_ptr<VideoRenderInterface> CreatRender() {
  RTC_LOG_TAG(LS_INFO, "PAAS_DM", "VideoRenderSinkFactory") << "creatRender=" << 0;
  return nullptr;
}

VideoRenderProxy::VideoRenderProxy() : VideoRenderProxy(CreatRender()) {}

VideoRenderProxy::VideoRenderProxy(std::unique_ptr<VideoRenderInterface> render)
    : render_(std::move(render)) {
  SINK_PROXY_LOG(LS_INFO) << "VideoRenderProxy++" << "render_:" << render_.get();
}

VideoRenderProxy::~VideoRenderProxy() {
  // Without a renderer no uninit event is sent from here, whereas Uninit reports it in either
  // case.
  if (render_) {
    Report(kUninitEvent);
    render_->Uninit();
  }
  SINK_PROXY_LOG(LS_INFO) << "~VideoRenderProxy--";
}

// Returns 0 even when the renderer fails; the failure shows in the init event's result and in an
// extra failure event. The monitor has to be set beforehand, otherwise nothing is reported and the
// first-frame timing does not start.
int32_t VideoRenderProxy::Init(const std::string& name, uint32_t detail, const ViewSettings& view) {
  name_ = name;
  local_view_ = view.local;
  render_id_ = view.render_id;
  const uint32_t begin = rtc::Time32();
  const int32_t result = render_ ? render_->Init(name, view) : 0;
  // The unsigned subtraction stays right when the 32-bit millisecond clock wraps: from 0xFFFFFFFE
  // to 3 gives 5.
  const int32_t interval = static_cast<int32_t>(rtc::Time32() - begin);
  if (Monitor()) {
    RTC_LOG_TAG(LS_INFO, "PAAS_DM", "VideoRenderProxy")
        << "VideoRenderProxy::Init,  video device event type = " << kInitEvent
        << ", result = " << result << ", interval = " << interval << ", name = " << name;
    Report(kInitEvent, result, interval, static_cast<int32_t>(detail));
    if (result != 0) Report(kFailureEvent);
    // 0 stands for "nothing to report": a start at 0 ms counts from 1.
    const uint32_t now = rtc::Time32();
    render_start_time_.store(now ? now : 1);
  }
  SINK_PROXY_LOG(LS_INFO) << "Init" << "render_ = " << render_.get();
  return 0;
}

int32_t VideoRenderProxy::Uninit() {
  SINK_PROXY_LOG(LS_INFO) << "Uninit";
  Report(kUninitEvent);
  if (render_) render_->Uninit();
  return 0;
}

void VideoRenderProxy::Pause() {
  SINK_PROXY_LOG(LS_INFO) << "Pause";
  Report(kPauseEvent);
  if (render_) render_->Pause();
}

void VideoRenderProxy::Resume() {
  Report(kResumeEvent);
  if (render_) render_->Resume();
  // Tells the renderer the last known view size again after a pause; a zero side means there is no
  // usable size yet.
  if (view_width_ != 0 && view_height_ != 0) {
    const int32_t error = OnChange(view_width_, view_height_);
    if (error == 0) {
      SINK_PROXY_LOG(LS_INFO) << "Resume onchange() w:" << view_width_ << ",h:" << view_height_;
    } else {
      SINK_PROXY_LOG(LS_ERROR) << "Resume onchange() w:" << view_width_ << ",h:" << view_height_
                               << "error:" << error;
    }
  }
  SINK_PROXY_LOG(LS_INFO) << "Resume";
}

int32_t VideoRenderProxy::OnChange(int32_t width, int32_t height) {
  SINK_PROXY_LOG(LS_INFO) << "OnChange w:" << width << "h:" << height;
  // Stored before the renderer answers, so Resume tries this size again even if it was refused
  // now.
  view_width_ = width;
  view_height_ = height;
  return render_ ? render_->OnChange(width, height) : 0;
}

int32_t VideoRenderProxy::SetRotation(int32_t degrees) {
  const int32_t result = render_ ? render_->SetRotation(degrees) : 0;
  // Unlike the view size, the rotation is kept only when the renderer accepted it.
  if (result == 0) {
    rotation_ = degrees;
    SINK_PROXY_LOG(LS_INFO) << "SetRotation:" << degrees;
  } else {
    SINK_PROXY_LOG(LS_ERROR) << "SetRotation error =" << degrees;
  }
  return result;
}

void VideoRenderProxy::Flip(bool flip) {
  SINK_PROXY_LOG(LS_INFO) << "Flip:" << flip;
  Report(kFlipEvent, 0, 0, flip ? 1 : 0);
  if (render_) render_->Flip(flip);
}

void VideoRenderProxy::SetDisplay(void* view) {
  SINK_PROXY_LOG(LS_INFO) << "SetDisplay:" << view;
  if (render_) render_->SetDisplay(view);
}

int32_t VideoRenderProxy::SetResolutionMode(int32_t mode) {
  SINK_PROXY_LOG(LS_INFO) << "SetResolutionMode:" << mode;
  // The renderer's answer is dropped and the caller gets 0, as in RenderFrame and the texture
  // observer calls.
  if (render_) render_->SetResolutionMode(mode);
  return 0;
}

void VideoRenderProxy::SetRenderId(int64_t render_id) {
  SINK_PROXY_LOG(LS_INFO) << "SetRenderId=" << render_id;
  render_id_ = render_id;
}

int32_t VideoRenderProxy::UpdateScrollView(int32_t left, int32_t top, int32_t right,
                                           int32_t bottom) {
  SINK_PROXY_LOG(LS_INFO) << "UpdateScrollView" << "x:" << left << "y:" << top << "w:" << right
                          << "h:" << bottom;
  return render_ ? render_->UpdateScrollView(left, top, right, bottom) : 0;
}

void VideoRenderProxy::SwitchBufferCallback(bool enable) {
  SINK_PROXY_LOG(LS_INFO) << "SwitchBufferCallback:" << enable;
  if (render_) render_->SwitchBufferCallback(enable);
}

// Draws directly, past the converter, the monitor and the first-frame report that OnFrame serves.
int32_t VideoRenderProxy::RenderFrame(const RawVideoFrame& frame) {
  if (render_) render_->RenderFrame(frame);
  return 0;
}

int32_t VideoRenderProxy::AddTextureObserver(const std::string& call_id, int32_t type,
                                             VideoTextureObserver* observer) {
  SINK_PROXY_LOG(LS_INFO) << "AddTextureObserver type:" << type << ",call_id:" << call_id
                          << ",observer:" << static_cast<const void*>(observer);
  if (render_) render_->AddTextureObserver(call_id, type, observer);
  return 0;
}

int32_t VideoRenderProxy::RemoveTextureObserver(int32_t type, const std::string& call_id) {
  SINK_PROXY_LOG(LS_INFO) << "RemoveTextureObserver type:" << type << ",call_id:" << call_id;
  if (render_) render_->RemoveTextureObserver(type, call_id);
  return 0;
}

void VideoRenderProxy::SetDeviceMonitor(std::shared_ptr<DeviceMonitor> monitor) {
  SINK_PROXY_LOG(LS_INFO) << "SetDeviceMonitor:" << monitor.get();
  rtc::MutexLock lock(&monitor_mutex_);
  device_monitor_ = std::move(monitor);
}

std::shared_ptr<DeviceMonitor> VideoRenderProxy::GetDeviceMonitor() {
  std::shared_ptr<DeviceMonitor> monitor = Monitor();
  SINK_PROXY_LOG(LS_INFO) << "GetDeviceMonitor:" << monitor.get();
  return monitor;
}

// Returns a shared copy, so callers use the monitor without the lock and it stays alive even if
// SetDeviceMonitor replaces it meanwhile. It logs nothing, which suits the per-frame path.
std::shared_ptr<DeviceMonitor> VideoRenderProxy::Monitor() {
  rtc::MutexLock lock(&monitor_mutex_);
  return device_monitor_;
}

// One converter serves one observer: a second call keeps the running looper and replaces both the
// observer and the call id that RemoveRGBObserver must match.
int32_t VideoRenderProxy::AddRGBObserver(const std::string& call_id,
                                         VideoRenderDataObserver* observer) {
  SINK_PROXY_LOG(LS_INFO) << "AddRGBObserver call_id:" << call_id << ",observer:" << observer;
  if (!observer) return -1;
  // Held for the whole operation, so adding and removing exclude each other. `rgb_mutex_` guards
  // just the pointer and is held briefly, since OnFrame takes it for each frame.
  rtc::MutexLock ops(&rgb_ops_mutex_);
  VideoRenderDataObserverProxy* converter;
  {
    rtc::MutexLock lock(&rgb_mutex_);
    // The raw pointer stays valid after the lock is released, because RemoveRGBObserver cannot run
    // until `rgb_ops_mutex_` is free.
    converter = rgb_observer_.get();
  }
  if (converter) {
    rgb_call_id_ = call_id;
    return converter->SetObserver(call_id.c_str(), observer);
  }
  auto made = std::make_unique<VideoRenderDataObserverProxy>();
  VideoRenderConfig config;
  config.name = name_;
  made->Init(config);
  // The observer is set before the converter becomes visible to OnFrame, so the first queued frame
  // already has a receiver.
  const int32_t result = made->SetObserver(call_id.c_str(), observer);
  rgb_call_id_ = call_id;
  rtc::MutexLock lock(&rgb_mutex_);
  rgb_observer_ = std::move(made);
  return result;
}

int32_t VideoRenderProxy::RemoveRGBObserver(const std::string& call_id) {
  SINK_PROXY_LOG(LS_INFO) << "RemoveRGBObserver call_id:" << call_id;
  rtc::MutexLock ops(&rgb_ops_mutex_);
  std::unique_ptr<VideoRenderDataObserverProxy> removed;
  {
    rtc::MutexLock lock(&rgb_mutex_);
    if (!rgb_observer_ || call_id != rgb_call_id_)
      return VideoRenderDataObserverProxy::kInvalidCallId;
    // Taken out under the lock, so OnFrame queues nothing more, but destroyed after it: joining
    // the looper may wait for an observer call, and frames must not stall behind that.
    removed = std::move(rgb_observer_);
  }
  // Stops and joins its looper: its observer is not called again.
  removed.reset();
  return 0;
}

void VideoRenderProxy::SetActiveTrackLabel(const std::string& label) {
  rtc::MutexLock lock(&label_mutex_);
  active_track_label_ = label;
  // Frames of the old track keep being shown until the new one delivers, so the view does not
  // freeze during a switch. After changing from "a" to "b", frames a, a, b, a are shown, shown,
  // shown and dropped.
  waiting_for_track_ = true;
}

std::string VideoRenderProxy::GetActiveTrackLabel() {
  std::string label;
  {
    rtc::MutexLock lock(&label_mutex_);
    label = active_track_label_;
  }
  SINK_PROXY_LOG(LS_INFO) << "GetActiveTrackLabel:" << label;
  return label;
}

int VideoRenderProxy::OnFrameWithTuple(const RawVideoFrame& frame, const StreamTrackTuple* tuple,
                                       bool skip_filter) {
  // No filtering happens with `skip_filter`, without a tuple or with an empty active label. A
  // dropped frame also returns 0, so callers cannot tell it from a shown one.
  if (!skip_filter && tuple) {
    rtc::MutexLock lock(&label_mutex_);
    if (!active_track_label_.empty()) {
      if (tuple->track_label == active_track_label_) {
        if (waiting_for_track_) {
          SINK_PROXY_LOG(LS_INFO) << "first frame received, cur_track_label:"
                                  << active_track_label_
                                  << ", tuple=" << StreamTrackTupleToString(*tuple);
          waiting_for_track_ = false;
        }
      } else if (!waiting_for_track_) {
        SINK_PROXY_LOG(LS_INFO) << "drop frame, cur_track_label:" << active_track_label_
                                << ", tuple=" << StreamTrackTupleToString(*tuple);
        return 0;
      }
    }
  }
  // Called after the label lock is released, so a slow renderer does not hold up
  // SetActiveTrackLabel.
  OnFrame(frame);
  return 0;
}

void VideoRenderProxy::OnFrame(const RawVideoFrame& frame) {
  if (!first_frame_logged_) {
    first_frame_logged_ = true;
    SINK_PROXY_LOG(LS_INFO) << "OnFrame: first frame coming";
  }
  const int32_t result = render_ ? render_->RenderFrame(frame) : 0;
  {
    // Held across QueueFrame so that RemoveRGBObserver cannot take the converter away in the
    // middle of the call.
    rtc::MutexLock lock(&rgb_mutex_);
    // Undecoded (pass-through) frames have no pixels to give.
    if (rgb_observer_ && frame.type == RawVideoType::kI420) rgb_observer_->QueueFrame(frame);
  }
  std::shared_ptr<DeviceMonitor> monitor = Monitor();
  if (!monitor) return;
  // A remote call id marks the view as a remote one; colour marks are followed for those alone.
  if (webrtc::KivGlobalConfig::enable_avsync_verifier_.load() && !monitor->remote_call_id().empty())
    FollowColorMark(frame);
  monitor->SetFrameSize(static_cast<uint32_t>(frame.width), static_cast<uint32_t>(frame.height));
  if (!first_frame_notified_) {
    first_frame_notified_ = true;
    SINK_PROXY_LOG(LS_INFO) << "OnFrame: first frame notify";
  }
  monitor->OnFrame();
  // Reads and clears the start time in one step, so each Init leads to at most one first-frame
  // event.
  const uint32_t start = render_start_time_.exchange(0);
  if (start != 0) {
    Report(kFirstFrameEvent, result, static_cast<int32_t>(rtc::Time32() - start));
    if (result != 0) Report(kFailureEvent);
  }
}

// Reports a mark when the next one replaces it. With mark A at 100 and 140 ms and B at 180 ms, the
// third frame reports A with time 140. A `last_mark_time_` of 0 means that no mark has been seen
// yet.
void VideoRenderProxy::FollowColorMark(const RawVideoFrame& frame) {
  if (!frame.planes[0] || !frame.planes[1] || !frame.planes[2]) return;
  const YuvColorMark mark = SampleYuvColorMark(frame.planes[0], frame.strides[0], frame.planes[1],
                                                frame.strides[1], frame.planes[2], frame.strides[2]);
  const int32_t code = mark.code;
  const int64_t now = rtc::TimeMillis();
  if (last_mark_time_ > 0 && code != last_mark_) {
    // Without a peer connection factory there is no signalling thread: the
    // report is skipped rather than posted to none.
    rtc::Thread* signaling = SharedData::Instance()->GetSignalingThread();
    // Copied because the members are overwritten below, possibly before the posted task runs.
    const int32_t ended = last_mark_;
    const int64_t ended_at = last_mark_time_;
    if (signaling) {
      signaling->PostTask(RTC_FROM_HERE_WITH_FUNCTION("OnFrame"), [ended, ended_at] {
        AvsyncVerifier::Instance().OnYuvColorPicked(ended, ended_at);
      });
    }
  }
  last_mark_time_ = now;
  last_mark_ = code;
  RTC_LOG_TAG(LS_VERBOSE, "PAAS_DM", "OnFrame")
      << " yuv " << code << " y0 " << mark.y0 << " y " << mark.y << " u0 " << mark.u0 << " u "
      << mark.u << " v0 " << mark.v0 << " v " << mark.v;
}

// Does nothing without a monitor. `value` travels in `reserved1`: the flip state, or the detail
// given to Init.
void VideoRenderProxy::Report(int32_t type, int32_t result, int32_t interval, int32_t value) {
  std::shared_ptr<DeviceMonitor> monitor = Monitor();
  if (!monitor) return;
  VideoDeviceEvent event;
  event.type = type;
  event.result = result;
  event.interval = interval;
  // Failure and first-frame events go out without the render name.
  if (type != kFailureEvent && type != kFirstFrameEvent) event.name = name_;
  event.reserved1 = value;
  // A failure event carries its own type as the error code; the renderer's result is in the init
  // or first-frame event sent just before it.
  if (type == kFailureEvent) event.error = kFailureEvent;
  monitor->OnEvent(event);
}
