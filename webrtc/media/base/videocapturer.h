#ifndef WEBRTC_MEDIA_BASE_VIDEOCAPTURER_H_
#define WEBRTC_MEDIA_BASE_VIDEOCAPTURER_H_

#include <vector>

#include "webrtc/api/videosourceinterface.h"
#include "webrtc/media/base/videobroadcaster.h"
#include "webrtc/media/base/videocommon.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/sigslot.h"

namespace cricket {

// The base of every capturer: its formats, its capture state and the sinks
// its frames go to. A concrete capturer starts and stops the device and
// hands each frame to OnCapturedFrame, on any thread.
class VideoCapturer : public rtc::VideoSourceInterface<webrtc::VideoFrame>,
                      public sigslot::has_slots<> {
 public:
  VideoCapturer() = default;
  VideoCapturer(const VideoCapturer&) = delete;
  VideoCapturer& operator=(const VideoCapturer&) = delete;
  ~VideoCapturer() override = default;

  // May be empty: the user then picks from defaults of its own.
  std::vector<VideoFormat> GetSupportedFormats() const;
  virtual bool IsScreencast() const = 0;
  // Starts the device; false unless it is starting or running. A start
  // that reports running at once makes the state running.
  bool BeginCapturing(const VideoFormat& format);
  virtual void Stop() = 0;
  // False until a frame was seen.
  bool GetLastFrameSize(int* width, int* height) const;
  CaptureState capture_state() const;

  void AddOrUpdateSink(rtc::VideoSinkInterface<webrtc::VideoFrame>* sink,
                       const rtc::VideoSinkWants& wants) override;
  void RemoveSink(rtc::VideoSinkInterface<webrtc::VideoFrame>* sink) override;

  // (capturer, new state) on every change, on the thread that changed it.
  sigslot::signal2<VideoCapturer*, CaptureState> SignalStateChange;

 protected:
  // The device's start; the state it is in afterwards.
  virtual CaptureState Start(const VideoFormat& format) = 0;
  void SetSupportedFormats(const std::vector<VideoFormat>& formats);
  // Stores the state and, when it changed, emits SignalStateChange.
  void SetCaptureState(CaptureState state);
  void OnCapturedFrame(const webrtc::VideoFrame& frame, int width, int height);

 private:
  mutable rtc::Mutex mutex_;
  std::vector<VideoFormat> formats_ RTC_GUARDED_BY(mutex_);
  CaptureState state_ RTC_GUARDED_BY(mutex_) = CS_STOPPED;
  bool frame_seen_ RTC_GUARDED_BY(mutex_) = false;
  int last_width_ RTC_GUARDED_BY(mutex_) = 0;
  int last_height_ RTC_GUARDED_BY(mutex_) = 0;
  rtc::VideoBroadcaster broadcaster_;
};

}  // namespace cricket

#endif  // WEBRTC_MEDIA_BASE_VIDEOCAPTURER_H_
