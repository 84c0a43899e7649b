/*
 * Picks a capture format, decides for each frame whether and at what size it goes on, turns frames
 * upright and passes them to the sinks. Sink changes flow one way: the broadcaster combines the
 * wants, and OnSinkWantsChanged stores the rotation flag and hands the pixel and rate limits to
 * the adapter, which the frame path then asks. A frame passes AdaptFrame first and OnFrame last.
 * Format lists and capture state sit under mutex_, the last input size under frame_stats_mutex_,
 * and no signal or broadcast runs with either held.
 */
#include "webrtc/media/base/videocapturer.h"

#include <algorithm>
#include <limits>

#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"

namespace cricket {
namespace {

// Marks both a format that cannot serve and a term too large to shift; GetBestCaptureFormat
// accepts only distances strictly below it.
constexpr int64_t kUnusableDistance = std::numeric_limits<int64_t>::max();
// Above this, planar formats at high resolution lose to packed ones.
constexpr int kYuvHighResolutionHeight = 720;
// Outweighs a small gap in the preference list: YV12 at position 1 with 720 lines scores 1 + 16 =
// 17 and loses to a packed format at position 2.
constexpr int kYuvHighResolutionPenalty = 16;

// An interval of 0 gives 0 fps. As the desired rate, that makes no format too slow, and lower
// supported rates then score nearer.
double FramesPerSecond(int64_t interval_ns) {
  return interval_ns == 0 ? 0.0 : 1e9 / static_cast<double>(interval_ns);
}

// `value` << `shift`, saturating at kUnusableDistance.
int64_t ShiftedDistance(int64_t value, int shift) {
  // Compares before shifting, since the shift itself could overflow. For shift 28 the largest
  // value that passes is 2^35 - 1.
  if (value > (kUnusableDistance >> shift)) return kUnusableDistance;
  return value << shift;
}

}  // namespace

// The adapter gets the same borrowed pointer, so it must not be null and has to outlive the
// capturer.
VideoCapturer::VideoCapturer(const std::atomic<int>* pxf_params_profile)
    : pxf_params_profile_(pxf_params_profile), video_adapter_(pxf_params_profile) {}

VideoCapturer::~VideoCapturer() = default;

bool VideoCapturer::BeginCapturing(const VideoFormat& format) {
  const CaptureState result = Start(format);
  // CS_STARTING counts as success but stores nothing; the capturer has to report CS_RUNNING itself
  // once the device runs.
  if (result == CS_RUNNING) SetCaptureState(CS_RUNNING);
  return result == CS_STARTING || result == CS_RUNNING;
}

CaptureState VideoCapturer::capture_state() const {
  rtc::MutexLock lock(&mutex_);
  return capture_state_;
}

void VideoCapturer::SetCaptureState(CaptureState state) {
  {
    rtc::MutexLock lock(&mutex_);
    if (capture_state_ == state) return;
    capture_state_ = state;
  }
  // Emitted after the lock is released, so a slot may call capture_state() or another method that
  // takes mutex_ without deadlocking.
  SignalStateChange(this, state);
}

std::optional<VideoFormat> VideoCapturer::GetCaptureFormat() const {
  rtc::MutexLock lock(&mutex_);
  return capture_format_;
}

void VideoCapturer::SetCaptureFormat(const VideoFormat* format) {
  rtc::MutexLock lock(&mutex_);
  if (format)
    capture_format_ = *format;
  else
    capture_format_.reset();
}

std::vector<VideoFormat> VideoCapturer::GetSupportedFormats() const {
  rtc::MutexLock lock(&mutex_);
  return filtered_supported_formats_;
}

void VideoCapturer::SetSupportedFormats(const std::vector<VideoFormat>& formats) {
  rtc::MutexLock lock(&mutex_);
  supported_formats_ = formats;
  UpdateFilteredSupportedFormatsLocked();
}

void VideoCapturer::ConstrainSupportedFormats(const VideoFormat& max_format) {
  rtc::MutexLock lock(&mutex_);
  max_format_ = max_format;
  UpdateFilteredSupportedFormatsLocked();
}

void VideoCapturer::set_enable_camera_list(bool enable) {
  rtc::MutexLock lock(&mutex_);
  enable_camera_list_ = enable;
  UpdateFilteredSupportedFormatsLocked();
}

// Starts again from the full list on each call, so raising the limit or turning the camera list
// off brings hidden formats back.
void VideoCapturer::UpdateFilteredSupportedFormatsLocked() {
  filtered_supported_formats_ = supported_formats_;
  if (!max_format_ || !enable_camera_list_) return;
  const VideoFormat max = *max_format_;
  filtered_supported_formats_.erase(
      std::remove_if(filtered_supported_formats_.begin(), filtered_supported_formats_.end(),
                     [&max](const VideoFormat& format) {
                       // One side over the limit is enough: 1280x960 goes when the limit is
                       // 1280x720. Frame rate and FourCC play no part.
                       return format.width > max.width || format.height > max.height;
                     }),
      filtered_supported_formats_.end());
  // A camera offering only larger formats still has to be used.
  if (filtered_supported_formats_.empty()) filtered_supported_formats_ = supported_formats_;
}

bool VideoCapturer::GetBestCaptureFormat(const VideoFormat& desired, VideoFormat* best) {
  std::vector<VideoFormat> formats;
  {
    rtc::MutexLock lock(&mutex_);
    UpdateFilteredSupportedFormatsLocked();
    // Copied so that the scoring below, which calls the virtual GetPreferredFourccs, runs without
    // mutex_.
    formats = filtered_supported_formats_;
  }
  if (formats.empty()) return false;
  RTC_LOG(LS_INFO) << " Capture Requested " << desired.ToString();
  int64_t best_distance = kUnusableDistance;
  const VideoFormat* best_format = nullptr;
  for (const VideoFormat& format : formats) {
    const int64_t distance = GetFormatDistance(desired, format);
    RTC_LOG(LS_INFO) << " Supported " << format.ToString() << " distance " << distance;
    // Strictly smaller, so the first of several equal formats wins.
    if (distance < best_distance) {
      best_distance = distance;
      best_format = &format;
    }
  }
  if (!best_format) {
    RTC_LOG(LS_ERROR) << " No acceptable camera format found";
    return false;
  }
  if (best) {
    best->width = best_format->width;
    best->height = best_format->height;
    best->fourcc = best_format->fourcc;
    best->interval = best_format->interval;
    RTC_LOG(LS_INFO) << " Best " << best->ToString() << " Interval " << best->interval
                     << " distance " << best_distance;
  }
  return true;
}

// Packs the differences into one number, the weightiest highest: width from bit 28, height from
// bit 16, frame rate from bit 8, FourCC position below. With 640x480 wanted and 1280x720 offered
// at the same rate, delta_w is 640; the wanted shape at that width needs 960 lines, 720 falls 240
// short, and delta_h becomes 3 * 240 = 720.
int64_t VideoCapturer::GetFormatDistance(const VideoFormat& desired,
                                         const VideoFormat& supported) {
  const uint32_t supported_fourcc = CanonicalFourCC(supported.fourcc);
  int64_t delta_fourcc = kUnusableDistance;
  if (desired.fourcc == FOURCC_ANY) {
    std::vector<uint32_t> preferred;
    if (!GetPreferredFourccs(&preferred)) return kUnusableDistance;
    for (size_t i = 0; i < preferred.size(); ++i) {
      if (supported_fourcc != CanonicalFourCC(preferred[i])) continue;
      delta_fourcc = static_cast<int64_t>(i);
      if (supported.height >= kYuvHighResolutionHeight &&
          (supported_fourcc == MakeFourCC('Y', 'U', '1', '2') ||
           supported_fourcc == MakeFourCC('Y', 'V', '1', '2'))) {
        delta_fourcc += kYuvHighResolutionPenalty;
      }
      break;
    }
  } else if (supported_fourcc == CanonicalFourCC(desired.fourcc)) {
    delta_fourcc = 0;
  }
  if (delta_fourcc == kUnusableDistance) return kUnusableDistance;

  int64_t delta_w = static_cast<int64_t>(supported.width) - desired.width;
  const int64_t aspect_h = desired.width == 0 ? desired.height
                                              : static_cast<int64_t>(supported.width) *
                                                    desired.height / desired.width;
  int64_t delta_h = supported.height - aspect_h;
  // Smaller than asked costs three times as much as larger.
  if (delta_w < 0) delta_w = -3 * delta_w;
  if (delta_h < 0) delta_h = -3 * delta_h;

  int64_t distance = 0;
  const double supported_fps = FramesPerSecond(supported.interval);
  const double desired_fps = FramesPerSecond(desired.interval);
  double delta_fps = supported_fps - desired_fps;
  if (delta_fps < 0) {
    // For 30 fps wanted, another width tolerates 28 and the exact width 23. A slower format gets
    // bit 62, far above ordinary size differences; one within the tolerance gets bit 15, just
    // below the height field.
    const double min_fps = delta_w != 0 ? desired_fps * 28 / 30 : desired_fps * 23 / 30;
    distance |= supported_fps < min_fps ? int64_t{1} << 62 : int64_t{1} << 15;
    delta_fps = -delta_fps;
  }
  // A saturated term has all 63 value bits set, so the OR makes the whole distance
  // kUnusableDistance. The 1e18 cap keeps the cast within int64_t.
  distance |= ShiftedDistance(delta_w, 28) | ShiftedDistance(delta_h, 16) |
              ShiftedDistance(static_cast<int64_t>(std::min(delta_fps, 1e18)), 8) | delta_fourcc;
  return distance;
}

void VideoCapturer::AddOrUpdateSink(rtc::VideoSinkInterface<webrtc::VideoFrame>* sink,
                                    const rtc::VideoSinkWants& wants) {
  broadcaster_.AddOrUpdateSink(sink, wants);
  // Read after the broadcaster has taken the change, so the combined wants include it.
  OnSinkWantsChanged(broadcaster_.wants());
}

void VideoCapturer::RemoveSink(rtc::VideoSinkInterface<webrtc::VideoFrame>* sink) {
  broadcaster_.RemoveSink(sink);
  OnSinkWantsChanged(broadcaster_.wants());
}

void VideoCapturer::OnSinkWantsChanged(const rtc::VideoSinkWants& wants) {
  apply_rotation_.store(wants.rotation_applied, std::memory_order_relaxed);
  video_adapter_.OnResolutionFramerateRequest(
      wants.target_pixel_count, wants.max_pixel_count.value_or(std::numeric_limits<int>::max()),
      wants.max_framerate_fps);
}

bool VideoCapturer::GetInputSize(int* width, int* height) const {
  rtc::MutexLock lock(&frame_stats_mutex_);
  if (!input_size_valid_) return false;
  *width = input_width_;
  *height = input_height_;
  return true;
}

bool VideoCapturer::AdaptFrame(int width, int height, int64_t camera_time_us,
                               int64_t system_time_us, int* out_width, int* out_height,
                               int* crop_width, int* crop_height, int* crop_x, int* crop_y,
                               int64_t* translated_camera_time_us) {
  // Done before any drop, so the aligner also sees the times of frames that do not go on.
  if (translated_camera_time_us) {
    *translated_camera_time_us =
        timestamp_aligner_.TranslateTimestamp(camera_time_us, system_time_us);
  }
  if (!broadcaster_.frame_wanted()) return false;
  if (enable_video_adapter_.load(std::memory_order_relaxed) &&
      (pxf_params_profile_->load(std::memory_order_relaxed) != 0 || !IsScreencast())) {
    if (!video_adapter_.AdaptFrameResolution(width, height, camera_time_us * 1000, crop_width,
                                             crop_height, out_width, out_height)) {
      return false;
    }
    *crop_x = (width - *crop_width) / 2;
    *crop_y = (height - *crop_height) / 2;
    return true;
  }
  *out_width = *crop_width = width;
  *out_height = *crop_height = height;
  *crop_x = *crop_y = 0;
  return true;
}

bool VideoCapturer::KeepScreencastFrameRate(int64_t camera_time_us) {
  // While the profile switch is set AdaptFrame asked the adapter already.
  if (!enable_video_adapter_.load(std::memory_order_relaxed) || !IsScreencast() ||
      pxf_params_profile_->load(std::memory_order_relaxed) != 0)
    return true;
  return video_adapter_.KeepFrame(camera_time_us * 1000);
}

void VideoCapturer::OnFrame(const webrtc::VideoFrame& frame, int orig_width, int orig_height) {
  RTC_CHECK_RUNS_SERIALIZED(&frame_race_checker_);
  // Sizing is the subclass's, through AdaptFrame, before it hands the frame
  // on: here a frame is only turned upright when the sinks want that.
  if (apply_rotation() && frame.rotation() != webrtc::kVideoRotation_0) {
    const rtc::scoped_refptr<webrtc::VideoFrameBuffer> buffer = frame.video_frame_buffer();
    // A frame without a pixel buffer ends here too. The early return also leaves the stored input
    // size as it was.
    if (!buffer || buffer->type() != webrtc::VideoFrameBuffer::Type::kI420) {
      RTC_LOG(LS_WARNING) << "Non-I420 frame requiring rotation. Discarding.";
      return;
    }
    // A quarter turn swaps the sides: 640x480 at 90 degrees needs a 480x640 buffer.
    const bool swap = frame.rotation() == webrtc::kVideoRotation_90 ||
                      frame.rotation() == webrtc::kVideoRotation_270;
    rtc::scoped_refptr<webrtc::I420Buffer> rotated =
        swap ? rotated_buffers_.CreateBuffer(buffer->height(), buffer->width())
             : rotated_buffers_.CreateBuffer(buffer->width(), buffer->height());
    if (!rotated) {
      RTC_LOG(LS_WARNING) << "No free rotated frame buffer, dropping frame.";
      return;
    }
    rotated->RotateFrom(*buffer, frame.rotation());
    webrtc::VideoFrame upright(frame);
    upright.set_video_frame_buffer(rotated);
    // Reset on the copy, or a sink would turn the upright picture a second time.
    upright.set_rotation(webrtc::kVideoRotation_0);
    broadcaster_.OnFrame(upright);
  } else {
    broadcaster_.OnFrame(frame);
  }
  rtc::MutexLock lock(&frame_stats_mutex_);
  input_size_valid_ = true;
  input_width_ = orig_width;
  input_height_ = orig_height;
}

}  // namespace cricket
