/*
 * Passes video frames to one consumer by two separate paths. OnFrame takes the engine's frames:
 * encoded units go on undecoded, on a received track only from a key frame, while the others are
 * turned to I420, fitted and described in a record. ConvertAndForward takes the application's raw
 * frames, asks the sink for its wants, then checks, converts and fits. Each constructor sets one
 * of consumer_ and sink_, and the path whose pointer is null returns at once. Records only borrow
 * the picture memory, which local references hold until the consumer's call returns.
 */
#include "ua/provider/modules/video_sink_adapter.h"

#include <stdlib.h>

#include <utility>

#include "webrtc/api/video/encoded_data_holder.h"
#include "webrtc/common_video/h264/h264_common.h"
#include "webrtc/modules/video_capture/capture_frame_conversion.h"
#include "webrtc/modules/video_capture/video_capture_impl.h"
#include "webrtc/rtc_base/logging.h"

namespace {

// The record of an I420 buffer's planes. The chroma planes hold
// (height + 1) / 2 rows: an odd-height picture's last luma row has chroma
// rows of its own, and a shorter length makes the capture module refuse it.
void FillPlanes(const webrtc::VideoFrameBuffer& buffer, SdkVideoFrame* record) {
  const int chroma_rows = (buffer.height() + 1) / 2;
  record->data = buffer.DataY();
  // The length follows the strides, so row padding counts. 640x360 with strides 640, 320 and 320
  // gives 230400 + 57600 + 57600 = 345600 bytes.
  record->data_length = static_cast<uint64_t>(buffer.height()) * buffer.StrideY() +
                        static_cast<uint64_t>(chroma_rows) * buffer.StrideU() +
                        static_cast<uint64_t>(chroma_rows) * buffer.StrideV();
  record->planes[0] = buffer.DataY();
  record->planes[1] = buffer.DataU();
  record->planes[2] = buffer.DataV();
  record->strides[0] = record->source_strides[0] = buffer.StrideY();
  record->strides[1] = record->source_strides[1] = buffer.StrideU();
  record->strides[2] = record->source_strides[2] = buffer.StrideV();
  record->type = SdkVideoFrame::kI420;
  record->width = buffer.width();
  record->height = buffer.height();
}

constexpr uint8_t kNaluTypeIdr = 5;

// Whether a received access unit (a frame over the pass-through decoder's
// holder) carries an IDR slice.
bool HoldsIdrSlice(const webrtc::VideoFrame& frame) {
  // The cast holds for a received track's frames only; StartedAtKeyFrame keeps a local source's
  // handles away from here.
  const auto* holder = static_cast<const webrtc::EncodedDataHolder*>(frame.encoded_data());
  const uint8_t* bytes = holder->data();
  if (!bytes || frame.encoded_size() <= 0) return false;
  const size_t length = static_cast<size_t>(frame.encoded_size());
  for (const webrtc::H264NaluIndex& unit : webrtc::H264FindNaluIndices(bytes, length)) {
    if (unit.payload_size > 0 &&
        webrtc::H264ParseNaluType(bytes[unit.payload_start_offset]) == kNaluTypeIdr)
      return true;
  }
  return false;
}

// A square picture has aspect 1 and is neither, so it never turns the target.
bool Portrait(double aspect) { return aspect < 1; }
bool Landscape(double aspect) { return aspect > 1; }

}  // namespace

VideoSinkAdapter::VideoSinkAdapter(ProviderVideoSink* consumer, const ProviderSinkWants& wants)
    : consumer_(consumer) {
  SetWants(wants);
  RTC_LOG(LS_INFO) << "VideoSinkAdapter::ctor";
}

VideoSinkAdapter::VideoSinkAdapter(SdkFrameSink* sink, const SinkWants& wants) : sink_(sink) {
  SetTarget({wants.width, wants.height, wants.mode});
  RTC_LOG(LS_INFO) << "VideoSinkAdapter::ctor";
}

VideoSinkAdapter::~VideoSinkAdapter() {
  RTC_LOG(LS_INFO) << "VideoSinkAdapter::~dtor, " << forwarded_.load() << " frames forwarded";
}

void VideoSinkAdapter::SetWants(const ProviderSinkWants& wants) {
  SetTarget({wants.width, wants.height, wants.scale_mode});
}

void VideoSinkAdapter::SetTarget(const Target& target) {
  // The three values change under one lock, so a frame cannot get a new width with an old height.
  rtc::MutexLock lock(&target_mutex_);
  target_ = target;
}

int32_t VideoSinkAdapter::target_width() const {
  rtc::MutexLock lock(&target_mutex_);
  return target_.width;
}

int32_t VideoSinkAdapter::target_height() const {
  rtc::MutexLock lock(&target_mutex_);
  return target_.height;
}

// The swap is stored, so it shows in target_width() and target_height() too. A 1280x720 target
// becomes 720x1280 at a 360x640 frame, stays so for later portrait frames and turns back at the
// next landscape one. Returning a copy lets the frame finish with one target even if SetWants runs
// meanwhile.
VideoSinkAdapter::Target VideoSinkAdapter::OrientedTarget(int frame_width, int frame_height) {
  rtc::MutexLock lock(&target_mutex_);
  if (target_.width != 0 && target_.height != 0 && frame_height != 0) {
    const double frame_aspect = static_cast<double>(frame_width) / frame_height;
    const double target_aspect = static_cast<double>(target_.width) / target_.height;
    if ((Portrait(frame_aspect) && Landscape(target_aspect)) ||
        (Landscape(frame_aspect) && Portrait(target_aspect)))
      std::swap(target_.width, target_.height);
  }
  return target_;
}

void VideoSinkAdapter::OnFrame(const webrtc::VideoFrame& frame) {
  if (!consumer_) return;
  const Target target = OrientedTarget(frame.width(), frame.height());
  SdkVideoFrame record;
  rtc::scoped_refptr<webrtc::VideoFrameBuffer> fitted;  // held until delivered
  if (frame.encoded_data()) {
    if (!StartedAtKeyFrame(frame)) return;
    // This is the pointer the frame carries, not the encoded bytes themselves: for a received
    // track it points to an EncodedDataHolder.
    record.data = static_cast<const uint8_t*>(frame.encoded_data());
    record.data_length = static_cast<uint64_t>(frame.encoded_size());
    record.type = SdkVideoFrame::kPassThrough;
    const bool sized = target.width > 0 && target.height > 0;
    record.width = sized ? target.width : frame.width();
    record.height = sized ? target.height : frame.height();
  } else {
    rtc::scoped_refptr<webrtc::VideoFrameBuffer> buffer = frame.video_frame_buffer();
    rtc::scoped_refptr<webrtc::VideoFrameBuffer> i420 = buffer ? buffer->ToI420() : nullptr;
    if (!i420) {
      if (empty_frames_.Drop())
        RTC_LOG(LS_ERROR) << "VideoSinkAdapter incoming frame is empty (" << empty_frames_.count()
                          << " in this burst)";
      return;
    }
    empty_frames_.End();
    // Fit returns i420 itself when it cannot fit it, so the result is not null and can be
    // dereferenced.
    fitted = fitter_.Fit(i420, target.width, target.height, target.mode);
    FillPlanes(*fitted, &record);
    record.data = nullptr;
  }
  record.rotation = static_cast<int32_t>(frame.rotation());
  record.timestamp_ms = frame.render_time_ms();
  forwarded_.fetch_add(1, std::memory_order_relaxed);
  // An empty call_id means a local source, as in StartedAtKeyFrame. Only labelled tracks get the
  // tuple, its own pass-through type and the bypass flag.
  if (tuple_.call_id.empty()) {
    consumer_->OnFrame(&record);
    return;
  }
  if (record.type == SdkVideoFrame::kPassThrough) record.type = SdkVideoFrame::kPassThroughWithTuple;
  consumer_->OnRemoteFrame(&record, &tuple_, bypass_.load());
}

// The flag is never cleared once set, so units after the first IDR slice go on without being
// parsed.
bool VideoSinkAdapter::StartedAtKeyFrame(const webrtc::VideoFrame& frame) {
  // A local source's units are the application's handles, not ours to read.
  if (tuple_.call_id.empty() || key_frame_seen_) return true;
  if (!HoldsIdrSlice(frame)) {
    if (units_before_key_frame_.Drop())
      RTC_LOG(LS_INFO) << "VideoSinkAdapter waits for a key frame of "
                       << StreamTrackTupleToString(tuple_) << ", "
                       << units_before_key_frame_.count() << " access units dropped";
    return false;
  }
  key_frame_seen_ = true;
  if (const uint32_t dropped = units_before_key_frame_.End())
    RTC_LOG(LS_INFO) << "VideoSinkAdapter starts " << StreamTrackTupleToString(tuple_)
                     << " at a key frame, " << dropped << " access units dropped before it";
  return true;
}

bool VideoSinkAdapter::Readable(const SdkVideoFrame& frame) const {
  const webrtc::VideoType type = static_cast<webrtc::VideoType>(frame.type);
  if (webrtc::ConvertVideoType(type) == 0xFFFFFFFF) return false;
  // The check has to use the same stride, height and length that ConvertToI420 gets later, or it
  // would not cover the bytes read there.
  webrtc::VideoCaptureCapability capability;
  capability.width = frame.width;
  capability.height = frame.height;
  capability.set_source_width(frame.source_strides[0]);
  capability.video_type = frame.type;
  // The length is compared first because the cast would cut it where size_t has 32 bits: 2^32 + 16
  // would be checked as 16.
  if (frame.data_length > SIZE_MAX ||
      !webrtc::VideoCaptureImpl::GeometryAcceptable(frame.data,
                                                    static_cast<size_t>(frame.data_length),
                                                    capability))
    return false;
  // A JPEG claims its size in its header: read it before making a buffer.
  return type != webrtc::VideoType::kMJPEG ||
         webrtc::MjpegSizeIs(frame.data, static_cast<size_t>(frame.data_length),
                             frame.source_strides[0], abs(frame.height));
}

// The three failures in ConvertAndForward share this burst, which ends at the next successful
// conversion.
void VideoSinkAdapter::DropUnconverted(const SdkVideoFrame& frame, const char* why) {
  if (failed_conversions_.Drop())
    RTC_LOG(LS_ERROR) << "Failed to convert capture frame from type " << frame.type << " ("
                      << frame.width << "x" << frame.height << ", " << frame.data_length
                      << " bytes, stride " << frame.source_strides[0] << "): " << why << "; "
                      << failed_conversions_.count() << " frames dropped in this burst";
}

void VideoSinkAdapter::ConvertAndForward(const SdkVideoFrame& frame) {
  if (!sink_) return;
  // Asked anew for each frame. The rest of this path works from the local copy; the stored target
  // only serves the getters.
  const SinkWants wants = sink_->GetWants();
  SetTarget({wants.width, wants.height, wants.mode});
  // These frames go on without the Readable check, since nothing here reads their bytes. A sink
  // that names a size gets a conversion even from a frame already of its type.
  if (frame.type == SdkVideoFrame::kPassThrough ||
      (frame.type == wants.frame_type && wants.width == 0 && wants.height == 0)) {
    forwarded_.fetch_add(1, std::memory_order_relaxed);
    sink_->OnFrame(frame);
    return;
  }
  if (!Readable(frame)) {
    DropUnconverted(frame, "its description does not fit its bytes");
    return;
  }
  // The size is the application's claim, so Readable has to come first. The height may be
  // negative: 640x-480 gets a buffer of 480 rows, while the converter receives the sign.
  rtc::scoped_refptr<webrtc::I420Buffer> converted =
      converted_pool_.CreateBuffer(frame.width, abs(frame.height));
  if (!converted) {
    DropUnconverted(frame, "no free buffer");
    return;
  }
  if (webrtc::ConvertToI420(static_cast<webrtc::VideoType>(frame.type), frame.data, 0, 0,
                            frame.source_strides[0], frame.height,
                            static_cast<size_t>(frame.data_length), 0, converted.get()) != 0) {
    DropUnconverted(frame, "the converter failed");
    return;
  }
  failed_conversions_.End();
  // The mode is kFitByCrop whatever the wants say. Wants of 0 x 0 give the converted buffer back
  // unchanged.
  const rtc::scoped_refptr<webrtc::VideoFrameBuffer> fitted =
      fitter_.Fit(converted, wants.width, wants.height, static_cast<int>(FitMode::kFitByCrop));
  SdkVideoFrame record;
  FillPlanes(*fitted, &record);
  record.timestamp_ms = frame.timestamp_ms;
  record.rotation = frame.rotation;
  forwarded_.fetch_add(1, std::memory_order_relaxed);
  sink_->OnFrame(record);
}
