#include "ua/video_process/video_frame_observer_list.h"

#include <string.h>

#include <algorithm>

#include "webrtc/api/video/encoded_data_holder.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"

int VideoFrameObserverList::TrackIndex(const std::string& track_label) {
  if (track_label == "quorix_video_camera_small") return 1;
  if (track_label == "quorix_video_camera_super") return 2;
  if (track_label == "quorix_video_screen_share") return 3;
  return 0;  // "quorix_video_camera_large" and any other
}

bool VideoFrameObserverList::CalledFromDelivery(const char* operation) {
  if (delivering_thread_.load() != std::this_thread::get_id()) return false;
  RTC_DCHECK(false) << operation << " called from a raw video data observer";
  RTC_LOG_TAG(LS_ERROR, "PAAS_DM", "VideoFrameObserverList")
      << operation << " refused: called from a raw video data observer";
  return true;
}

int VideoFrameObserverList::Add(VideoDataObserver* observer) {
  if (!observer || CalledFromDelivery("Add")) return -1;
  rtc::MutexLock lock(&mutex_);
  if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
    observers_.push_back(observer);
  enabled_ = !observers_.empty();
  return 0;
}

int VideoFrameObserverList::Remove(VideoDataObserver* observer) {
  if (!observer || CalledFromDelivery("Remove")) return -1;
  rtc::MutexLock lock(&mutex_);
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
  enabled_ = !observers_.empty();
  return 0;
}

bool VideoFrameObserverList::IsEnabled() {
  rtc::MutexLock lock(&mutex_);
  return enabled_;
}

int VideoFrameObserverList::Deliver(const VideoStreamKey& key, const RawVideoFrame& frame) {
  // I420 frames of the local sources never reach the observers.
  if (frame.type != RawVideoType::kHandle && frame.type != RawVideoType::kHandleWithTuple) return 0;
  VideoFrameSample sample;
  sample.width = frame.width;
  sample.height = frame.height;
  sample.rotation = frame.rotation;
  sample.timestamp = frame.timestamp_ms;
  sample.format = VideoFrameSample::kFormatHandle;
  sample.buffer_kind = VideoFrameSample::kHandleBufferKind;
  // The frame path checked that a handle frame holds its eight bytes.
  if (frame.data && frame.data_length >= sizeof(sample.handle))
    memcpy(&sample.handle, frame.data, sizeof(sample.handle));
  sample.handle_length = frame.data_length;
  rtc::MutexLock lock(&mutex_);
  CallObservers(key, sample);
  return 0;
}

int VideoFrameObserverList::DeliverReceived(const VideoStreamKey& key, const RawVideoFrame& frame) {
  VideoFrameSample sample;
  sample.width = frame.width;
  sample.height = frame.height;
  sample.rotation = frame.rotation;
  sample.timestamp = frame.timestamp_ms;
  rtc::MutexLock lock(&mutex_);
  const bool planar = frame.planes[0] && frame.planes[1] && frame.planes[2];
  if (frame.type == RawVideoType::kI420 && planar && frame.width > 0 && frame.height > 0) {
    const size_t width = static_cast<size_t>(frame.width);
    const size_t height = static_cast<size_t>(frame.height);
    const size_t chroma_width = (width + 1) / 2, chroma_height = (height + 1) / 2;
    const size_t sizes[3][2] = {{width, height}, {chroma_width, chroma_height},
                                {chroma_width, chroma_height}};
    const size_t total = width * height + 2 * chroma_width * chroma_height;
    if (packed_.size() < total) packed_.resize(total);
    uint8_t* to = packed_.data();
    for (int plane = 0; plane < 3; ++plane) {
      sample.planes[plane] = to;
      sample.strides[plane] = static_cast<int32_t>(sizes[plane][0]);
      for (size_t row = 0; row < sizes[plane][1]; ++row, to += sizes[plane][0]) {
        memcpy(to, frame.planes[plane] + row * static_cast<size_t>(frame.strides[plane]),
               sizes[plane][0]);
      }
    }
    sample.format = VideoFrameSample::kFormatI420;
    sample.data = packed_.data();
    sample.data_length = total;
  } else if ((frame.type == RawVideoType::kHandle || frame.type == RawVideoType::kHandleWithTuple) &&
             frame.data && frame.data_length > 0) {
    // A pass-through frame's buffer is the holder of its access unit: the
    // observer gets the access unit's bytes beside the handle Deliver gives
    // (the buffer's first eight bytes; a holder is larger).
    sample.format = VideoFrameSample::kFormatHandle;
    sample.buffer_kind = VideoFrameSample::kHandleBufferKind;
    memcpy(&sample.handle, frame.data, sizeof(sample.handle));
    sample.handle_length = frame.data_length;
    sample.data = reinterpret_cast<const webrtc::EncodedDataHolder*>(frame.data)->data();
    sample.data_length = frame.data_length;
  } else {
    return 0;
  }
  CallObservers(key, sample);
  return 0;
}

void VideoFrameObserverList::CallObservers(const VideoStreamKey& key,
                                           const VideoFrameSample& sample) {
  const int track = TrackIndex(key.track_label);
  delivering_thread_.store(std::this_thread::get_id());
  for (VideoDataObserver* observer : observers_) observer->OnVideoData(key.call_id, track, sample);
  delivering_thread_.store(std::thread::id());
}
