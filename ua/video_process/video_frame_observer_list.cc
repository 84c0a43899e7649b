#include "ua/video_process/video_frame_observer_list.h"

#include <string.h>

#include <algorithm>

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
  const int track = TrackIndex(key.track_label);
  rtc::MutexLock lock(&mutex_);
  delivering_thread_.store(std::this_thread::get_id());
  for (VideoDataObserver* observer : observers_) observer->OnVideoData(key.call_id, track, sample);
  delivering_thread_.store(std::thread::id());
  return 0;
}
