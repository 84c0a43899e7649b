/*
 * Feeds frames from the application's video source into the cricket::VideoCapturer machinery.
 * Start registers this object as a sink and Stop removes it; in between, OnFrame sends access
 * units to OnEncodedFrame and the rest to OnPlanarFrame. Both ask AdaptFrame whether a frame goes
 * on and at what size, then end in VideoCapturer::OnFrame. start_thread_ marks the started state
 * for Start and Stop, the atomic running_ marks it for callers on other threads, and wants_ is
 * shared under its mutex.
 */
#include "ua/provider/modules/video_sink_capturer.h"

#include <libyuv/planar_functions.h>

#include "ua/provider/modules/local_video_source.h"
#include "ua/provider/modules/screen_resolution_rule.h"
#include "webrtc/media/engine/webrtcvideocapturer.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"

namespace {

// Starts from 0 degrees, so an angle for which the conversion writes nothing counts as not
// rotated.
webrtc::VideoRotation RotationOf(int32_t degrees) {
  webrtc::VideoRotation rotation = webrtc::kVideoRotation_0;
  webrtc::RotationDegreesToVideoRotation(degrees, &rotation);
  return rotation;
}

}  // namespace

VideoSinkCapturer::VideoSinkCapturer(ProviderVideoSource* source, const ProviderSinkWants& wants)
    : source_(source), wants_(wants) {
  RTC_LOG(LS_INFO) << "VideoSinkCapturer::ctor";
  auto* local = dynamic_cast<LocalVideoSource*>(source);
  // Also the way out for a null source, since dynamic_cast of null gives null. The list of
  // supported formats then stays empty.
  if (!local) return;
  std::vector<cricket::VideoFormat> formats;
  for (const webrtc::VideoCaptureCapability& capability : local->GetCapturer()->GetCapabilities()) {
    cricket::VideoFormat format;
    // Capabilities that cannot be expressed as a format are left out, so the list can be shorter
    // than the source's.
    if (CapabilityToFormat(capability, &format)) formats.push_back(format);
  }
  SetSupportedFormats(formats);
}

VideoSinkCapturer::~VideoSinkCapturer() { RTC_LOG(LS_INFO) << "VideoSinkCapturer::~dtor"; }

cricket::CaptureState VideoSinkCapturer::Start(const cricket::VideoFormat& format) {
  if (start_thread_) {
    RTC_LOG(LS_ERROR) << "The capturer is already running";
    return cricket::CS_FAILED;
  }
  // Set before the registration: otherwise an UpdateWants that came just after wants() was read
  // would store its values without passing them to the source.
  running_.store(true);
  if (source_) source_->AddOrUpdateSink(this, wants());
  start_thread_ = rtc::Thread::Current();
  SetCaptureFormat(&format);
  SetCaptureState(cricket::CS_RUNNING);
  // The caller is told CS_STARTING although the state is already CS_RUNNING by now.
  return cricket::CS_STARTING;
}

void VideoSinkCapturer::Stop() {
  if (!start_thread_) {
    RTC_LOG(LS_ERROR) << "The capturer is already stopped";
    return;
  }
  // Unregistered first, so the source lets go of this sink before the format and the state are
  // taken down.
  if (source_) source_->RemoveSink(this);
  SetCaptureFormat(nullptr);
  start_thread_ = nullptr;
  SetCaptureState(cricket::CS_STOPPED);
  running_.store(false);
}

bool VideoSinkCapturer::GetPreferredFourccs(std::vector<uint32_t>* fourccs) {
  if (!fourccs) return false;
  fourccs->clear();
  // Keeps the order of the table, which makes its first entry the most preferred.
  for (const auto& entry : cricket::WebRtcVideoCapturer::kSupportedFourCCs)
    fourccs->push_back(entry.fourcc);
  return true;
}

void VideoSinkCapturer::UpdateWants(const ProviderSinkWants& wants) {
  {
    // Held for the store only and released before the source is called, so a call back into
    // wants() finds the mutex free.
    rtc::MutexLock lock(&wants_mutex_);
    wants_ = wants;
  }
  // A stopped capturer is not registered again: nothing would unregister it
  // before its track's source deletes it, and the source's next frame would
  // reach a deleted sink.
  if (source_ && running_.load()) source_->AddOrUpdateSink(this, wants);
}

ProviderSinkWants VideoSinkCapturer::wants() const {
  rtc::MutexLock lock(&wants_mutex_);
  return wants_;
}

int VideoSinkCapturer::OnFrame(const SdkVideoFrame* frame) {
  // Dropped frames also return 0; the source cannot tell them from delivered ones.
  if (!frame || frame->width <= 0 || frame->height <= 0) return 0;
  if (frame->type == SdkVideoFrame::kPassThrough)
    OnEncodedFrame(*frame);
  else
    OnPlanarFrame(*frame);
  return 0;
}

void VideoSinkCapturer::OnEncodedFrame(const SdkVideoFrame& frame) {
  int width, height, crop_width, crop_height, crop_x, crop_y;
  int64_t translated_us = 0;
  // False means the frame is not to go on, for instance to hold the frame rate. The crop values
  // are not used, since encoded bytes cannot be cropped.
  if (!AdaptFrame(frame.width, frame.height, rtc::TimeNanos() / 1000, rtc::TimeMicros(), &width,
                  &height, &crop_width, &crop_height, &crop_x, &crop_y, &translated_us))
    return;
  // No copy is made: the unit points at the source's bytes and just declares the adapted size.
  webrtc::VideoFrame unit(const_cast<uint8_t*>(frame.data), 0, frame.timestamp_ms,
                          RotationOf(frame.rotation), width, height);
  unit.set_encoded_size(static_cast<int64_t>(frame.data_length));
  // A unit that keeps its size keeps the source's timestamp_ms.
  if (width != frame.width || height != frame.height) unit.set_timestamp_us(translated_us);
  VideoCapturer::OnFrame(unit, frame.width, frame.height);
}

void VideoSinkCapturer::OnPlanarFrame(const SdkVideoFrame& frame) {
  if (!frame.planes[0] || !frame.planes[1] || !frame.planes[2]) return;
  rtc::scoped_refptr<webrtc::I420Buffer> copy = copies_.CreateBuffer(frame.width, frame.height);
  // A pool with no buffer to spare costs this one frame and does not block the source.
  if (!copy) {
    RTC_LOG(LS_WARNING) << "VideoSinkCapturer no free buffer: frame dropped";
    return;
  }
  // The planes are read with the strides the record gives them.
  libyuv::I420Copy(frame.planes[0], frame.strides[0], frame.planes[1], frame.strides[1],
                   frame.planes[2], frame.strides[2], copy->MutableDataY(), copy->StrideY(),
                   copy->MutableDataU(), copy->StrideU(), copy->MutableDataV(), copy->StrideV(),
                   frame.width, frame.height);
  const webrtc::VideoRotation rotation = RotationOf(frame.rotation);
  webrtc::VideoFrame copied(copy, 0, frame.timestamp_ms, rotation);
  int width, height, crop_width, crop_height, crop_x, crop_y;
  int64_t translated_us = 0;
  // Read once, so the adapter and the screen content gate below judge the same moment.
  const int64_t camera_time_us = rtc::TimeNanos() / 1000;
  if (!AdaptFrame(copied.width(), copied.height(), camera_time_us, rtc::TimeMicros(), &width,
                  &height, &crop_width, &crop_height, &crop_x, &crop_y, &translated_us))
    return;
  // Screen content takes its size from the screen rule below, not from the
  // adapter, but keeps to the frame rate the track's encoder asks for (its
  // profile's) all the same: the encoder counts on its source for that.
  if (!KeepScreencastFrameRate(camera_time_us)) return;
  // This replaces the size AdaptFrame gave; 2560 x 1440 with 0 x 0 configured becomes 1920 x 1080.
  if (enable_video_adapter() && IsScreencast()) {
    const ProviderSinkWants configured = wants();
    const ScreenSize screen =
        ScreenResolution({frame.width, frame.height}, {configured.width, configured.height});
    width = screen.width;
    height = screen.height;
    if (!screen_resolution_logged_) {
      screen_resolution_logged_ = true;
      RTC_LOG(LS_INFO) << " screen resolution width*height " << frame.width << " * "
                       << frame.height << " set screen resolution width*height "
                       << configured.width << " * " << configured.height;
    }
  }
  // Nothing to scale, so the copy goes on as it is and no second buffer is taken.
  if (width == frame.width && height == frame.height) {
    VideoCapturer::OnFrame(copied, frame.width, frame.height);
    return;
  }
  rtc::scoped_refptr<webrtc::I420Buffer> scaled = scaled_.CreateBuffer(width, height);
  if (!scaled) {
    RTC_LOG(LS_WARNING) << "VideoSinkCapturer no free buffer for " << width << "x" << height;
    return;
  }
  // The whole copy is scaled to the new size.
  scaled->ScaleFrom(*copy);
  webrtc::VideoFrame sized(scaled, rotation, translated_us);
  VideoCapturer::OnFrame(sized, frame.width, frame.height);
}
