#ifndef UA_VIDEO_PROCESS_VIDEO_FRAME_OBSERVER_LIST_H_
#define UA_VIDEO_PROCESS_VIDEO_FRAME_OBSERVER_LIST_H_

#include <stdint.h>

#include <atomic>
#include <thread>
#include <vector>

#include "ua/video_process/raw_video_frame.h"
#include "ua/video_process/video_frame_sample.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

// The application's raw video data observers, in registration order (not
// owned). They see the handle frames of the local sources and the decoded
// frames of the subscriptions, called on the frame path with the list's
// mutex held: an observer must not change the list from its callback (a
// failed debug check, refused otherwise).
class VideoFrameObserverList {
 public:
  VideoFrameObserverList() = default;
  VideoFrameObserverList(const VideoFrameObserverList&) = delete;
  VideoFrameObserverList& operator=(const VideoFrameObserverList&) = delete;
  virtual ~VideoFrameObserverList() = default;

  // 0 (an observer already listed is not added again); -1 for none.
  virtual int Add(VideoDataObserver* observer);
  // 0, listed or not; -1 for none.
  virtual int Remove(VideoDataObserver* observer);
  // True while the list is not empty.
  bool IsEnabled();
  // Shows a handle frame (types 16, 17) to every observer; frames of other
  // types reach none. 0.
  int Deliver(const VideoStreamKey& key, const RawVideoFrame& frame);
  // Shows a received frame to every observer: a decoded I420 frame as its
  // packed planes (rows without stride padding, Y then U then V), format 3;
  // a pass-through frame (types 16, 17, its buffer the holder of an access
  // unit) as the access unit's bytes, with the holder as its handle. 0.
  int DeliverReceived(const VideoStreamKey& key, const RawVideoFrame& frame);

  // The track index of a track label (0 for labels it does not know).
  static int TrackIndex(const std::string& track_label);

 private:
  bool CalledFromDelivery(const char* operation);
  // Calls every observer with the sample, the caller's thread marked.
  void CallObservers(const VideoStreamKey& key, const VideoFrameSample& sample)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);

  rtc::Mutex mutex_;
  std::vector<VideoDataObserver*> observers_ RTC_GUARDED_BY(mutex_);
  bool enabled_ RTC_GUARDED_BY(mutex_) = false;
  // The packed planes of the received frame being shown; it grows to the
  // largest frame and is kept, so that steady frames allocate nothing.
  std::vector<uint8_t> packed_ RTC_GUARDED_BY(mutex_);
  std::atomic<std::thread::id> delivering_thread_;
};

#endif  // UA_VIDEO_PROCESS_VIDEO_FRAME_OBSERVER_LIST_H_
