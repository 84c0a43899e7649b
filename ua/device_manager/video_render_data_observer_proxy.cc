#include "ua/device_manager/video_render_data_observer_proxy.h"

#include <utility>

#include "libyuv/convert_from.h"
#include "libyuv/planar_functions.h"
#include "libyuv/rotate.h"
#include "webrtc/rtc_base/logging.h"

#define OBSERVER_PROXY_LOG(sev) RTC_LOG_TAG(sev, "PAAS_DM", "VideoRenderDataObserverProxy")

namespace {

bool IsRightAngle(int rotation) {
  return rotation == 0 || rotation == 90 || rotation == 180 || rotation == 270;
}

}  // namespace

VideoRenderDataObserverProxy::VideoRenderDataObserverProxy() {
  handle_.looper = &looper_;
}

VideoRenderDataObserverProxy::~VideoRenderDataObserverProxy() {
  Looper::Clear(&handle_);
  looper_.Stop(true);
  rtc::MutexLock lock(&observer_mutex_);
  observer_ = nullptr;
}

int VideoRenderDataObserverProxy::QueueFrame(const RawVideoFrame& frame) {
  rtc::MutexLock lock(&frame_mutex_);
  if (frames_.size() >= kMaxWaiting) {
    OBSERVER_PROXY_LOG(LS_ERROR) << "Current frame size " << frames_.size()
                                 << " , skip incoming frame";
    return -1;
  }
  if (frame.type != RawVideoType::kI420 || !frame.planes[0] || !frame.planes[1] ||
      !frame.planes[2] || frame.width <= 0 || frame.height <= 0) {
    OBSERVER_PROXY_LOG(LS_ERROR) << "frame without I420 planes, type " << frame.type;
    return -1;
  }
  if (frame.width > kMaxSide || frame.height > kMaxSide) {
    OBSERVER_PROXY_LOG(LS_ERROR) << "convert video frame size error, width: " << frame.width
                                 << " height: " << frame.height;
    return -1;
  }
  Waiting waiting;
  waiting.buffer = copies_.CreateBuffer(frame.width, frame.height);
  if (!waiting.buffer) {
    OBSERVER_PROXY_LOG(LS_ERROR) << "no free frame buffer, skip incoming frame";
    return -1;
  }
  libyuv::I420Copy(frame.planes[0], frame.strides[0], frame.planes[1], frame.strides[1],
                   frame.planes[2], frame.strides[2], waiting.buffer->MutableDataY(),
                   waiting.buffer->StrideY(), waiting.buffer->MutableDataU(),
                   waiting.buffer->StrideU(), waiting.buffer->MutableDataV(),
                   waiting.buffer->StrideV(), frame.width, frame.height);
  waiting.rotation = frame.rotation;
  frames_.push_back(std::move(waiting));
  Looper::Post(&handle_, Looper::ClosureTask::Make("CallBackData", [this] { CallBackData(); }));
  return 0;
}

int VideoRenderDataObserverProxy::SetObserver(const char* call_id,
                                              VideoRenderDataObserver* observer) {
  if (!call_id) return kInvalidCallId;
  rtc::MutexLock lock(&observer_mutex_);
  call_id_ = call_id;
  observer_ = observer;
  WaitForObserverCallLocked();
  return 0;
}

int VideoRenderDataObserverProxy::ClearObserver(const char* call_id) {
  rtc::MutexLock lock(&observer_mutex_);
  if (!call_id || call_id_ != call_id) return kInvalidCallId;
  observer_ = nullptr;
  WaitForObserverCallLocked();
  return 0;
}

void VideoRenderDataObserverProxy::WaitForObserverCallLocked() {
  // The observer itself may change or clear the registration.
  if (looper_.IsCurrent()) return;
  while (observer_called_) observer_call_ended_.wait(observer_mutex_);
}

int VideoRenderDataObserverProxy::SetRotation(int rotation) {
  // Only right angles: any other would turn no frame ("rotate value
  // abnormal" per frame, nothing delivered).
  if (!IsRightAngle(rotation)) {
    OBSERVER_PROXY_LOG(LS_ERROR) << "VideoRenderDataObserverProxy, SetRotation error: " << rotation;
    return -1;
  }
  Looper::Post(&handle_, Looper::ClosureTask::Make("SetRotation", [this, rotation] {
                 rotation_ = rotation;
               }));
  return 0;
}

void VideoRenderDataObserverProxy::Flip(bool flip) {
  Looper::Post(&handle_, Looper::ClosureTask::Make("Flip", [this, flip] { mirror_ = !flip; }));
}

int VideoRenderDataObserverProxy::Init(const VideoRenderConfig&) {
  if (!looper_.Start()) OBSERVER_PROXY_LOG(LS_ERROR) << "VideoRGBObserverProxy init loop failed";
  return 0;
}

int VideoRenderDataObserverProxy::Uninit() {
  looper_.Stop(true);
  return 0;
}

void VideoRenderDataObserverProxy::SetSinkParameters(int32_t width, int32_t height, int32_t mode,
                                                     int32_t frame_type) {
  SinkWants wants;
  wants.width = width;
  wants.height = height;
  wants.mode = mode;
  wants.frame_type = frame_type;
  SetWants(wants);
}

rtc::scoped_refptr<webrtc::I420Buffer> VideoRenderDataObserverProxy::MirrorAndRotate(
    const webrtc::I420Buffer& frame, int32_t rotation) {
  if (!IsRightAngle(rotation)) {
    OBSERVER_PROXY_LOG(LS_ERROR) << "rotate value abnormal " << rotation;
    return nullptr;
  }
  const webrtc::I420Buffer* source = &frame;
  rtc::scoped_refptr<webrtc::I420Buffer> mirrored;
  if (mirror_) {
    mirrored = mirrored_.CreateBuffer(frame.width(), frame.height());
    if (!mirrored) return nullptr;
    libyuv::I420Mirror(frame.DataY(), frame.StrideY(), frame.DataU(), frame.StrideU(),
                       frame.DataV(), frame.StrideV(), mirrored->MutableDataY(),
                       mirrored->StrideY(), mirrored->MutableDataU(), mirrored->StrideU(),
                       mirrored->MutableDataV(), mirrored->StrideV(), frame.width(),
                       frame.height());
    source = mirrored.get();
  }
  const bool turned = rotation == 90 || rotation == 270;
  rtc::scoped_refptr<webrtc::I420Buffer> rotated =
      rotated_.CreateBuffer(turned ? frame.height() : frame.width(),
                            turned ? frame.width() : frame.height());
  if (!rotated) return nullptr;
  libyuv::I420Rotate(source->DataY(), source->StrideY(), source->DataU(), source->StrideU(),
                     source->DataV(), source->StrideV(), rotated->MutableDataY(),
                     rotated->StrideY(), rotated->MutableDataU(), rotated->StrideU(),
                     rotated->MutableDataV(), rotated->StrideV(), frame.width(), frame.height(),
                     static_cast<libyuv::RotationMode>(rotation));  // libyuv's modes are degrees
  return rotated;
}

void VideoRenderDataObserverProxy::CallBackData() {
  Waiting frame;
  {
    rtc::MutexLock lock(&frame_mutex_);
    if (frames_.empty()) {
      OBSERVER_PROXY_LOG(LS_ERROR) << "render frame buffer empty";
      return;
    }
    frame = std::move(frames_.front());
    frames_.pop_front();
  }
  const int32_t rotation = ((frame.rotation + rotation_) % 360 + 360) % 360;
  rtc::scoped_refptr<webrtc::I420Buffer> output = MirrorAndRotate(*frame.buffer, rotation);
  if (!output) {
    OBSERVER_PROXY_LOG(LS_ERROR) << "copy buffer failed, buffer is empty";
    return;
  }
  if (static_cast<uint32_t>(output->width()) != width_ ||
      static_cast<uint32_t>(output->height()) != height_) {
    rgba_.clear();
    rgba_.shrink_to_fit();
    width_ = output->width();
    height_ = output->height();
  }
  // In 64 bits: in 32 bits a large frame wrapped to a small buffer that the
  // conversion then overran (frames are bounded by kMaxSide on entry too).
  const uint64_t bytes = static_cast<uint64_t>(width_) * height_ * 4;
  if (bytes == 0) {
    OBSERVER_PROXY_LOG(LS_ERROR) << "convert video frame size error, width: " << width_
                                 << " height: " << height_;
    return;
  }
  if (rgba_.empty()) rgba_.assign(static_cast<size_t>(bytes), 0);
  if (libyuv::I420ToABGR(output->DataY(), output->StrideY(), output->DataU(), output->StrideU(),
                         output->DataV(), output->StrideV(), rgba_.data(),
                         static_cast<int>(width_) * 4, static_cast<int>(width_),
                         static_cast<int>(height_)) != 0) {
    OBSERVER_PROXY_LOG(LS_ERROR) << "convert to rgba failed";
    return;
  }
  VideoRenderDataObserver* observer;
  std::string call_id;
  {
    rtc::MutexLock lock(&observer_mutex_);
    if (!observer_) return;
    observer = observer_;
    call_id = call_id_;
    observer_called_ = true;
  }
  observer->OnRenderData(call_id, rgba_.data(), VideoRenderDataObserver::kRgbaFormat,
                         static_cast<int32_t>(width_), static_cast<int32_t>(height_),
                         static_cast<int32_t>(width_), 0, 0);
  {
    rtc::MutexLock lock(&observer_mutex_);
    observer_called_ = false;
  }
  observer_call_ended_.notify_all();
}
