#ifndef UA_PROVIDER_MODULES_LOCAL_VIDEO_SOURCE_H_
#define UA_PROVIDER_MODULES_LOCAL_VIDEO_SOURCE_H_

#include <stdint.h>

#include <atomic>
#include <map>
#include <string>

#include "ua/base/drop_burst.h"
#include "ua/provider/modules/provider_video_source.h"
#include "ua/provider/modules/sdk_video_frame.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

// The source a published video track reads: the device manager's publish
// sink hands it the local frames, and the track's capturer registers on it.
// Until the video channel exists a frame cannot become a track frame: each
// is counted and dropped (a line per burst), none is kept. Thread-safe.
class LocalVideoSource : public ProviderVideoSource {
 public:
  LocalVideoSource(const std::string& id, bool screencast);
  LocalVideoSource(const LocalVideoSource&) = delete;
  LocalVideoSource& operator=(const LocalVideoSource&) = delete;
  ~LocalVideoSource() override;

  const std::string& id() const { return id_; }
  bool IsScreencast() const override { return screencast_; }
  void AddOrUpdateSink(rtc::VideoSinkInterface<webrtc::VideoFrame>* sink,
                       const rtc::VideoSinkWants& wants) override;
  void RemoveSink(rtc::VideoSinkInterface<webrtc::VideoFrame>* sink) override;

  // Takes one local frame (one producer thread at a time).
  void OnCapturedFrame(const SdkVideoFrame& frame);
  // Frames taken since creation.
  uint64_t frame_count() const { return frame_count_.load(); }
  size_t sink_count() const;

 private:
  const std::string id_;
  const bool screencast_;
  std::atomic<uint64_t> frame_count_{0};
  mutable rtc::Mutex mutex_;
  std::map<rtc::VideoSinkInterface<webrtc::VideoFrame>*, rtc::VideoSinkWants> sinks_
      RTC_GUARDED_BY(mutex_);
  DropBurst dropped_ RTC_GUARDED_BY(mutex_);
};

#endif  // UA_PROVIDER_MODULES_LOCAL_VIDEO_SOURCE_H_
