#ifndef UA_PROVIDER_MODULES_VIDEO_SINK_CAPTURER_H_
#define UA_PROVIDER_MODULES_VIDEO_SINK_CAPTURER_H_

#include "ua/provider/modules/provider_video_source.h"
#include "webrtc/media/base/videocapturer.h"
#include "webrtc/rtc_base/mutex.h"

// The capturer of one published video track: while started it is a sink of
// the application's video source, registered with the track's wants, and
// passes every frame on to the track's video source.
class VideoSinkCapturer : public cricket::VideoCapturer,
                          public rtc::VideoSinkInterface<webrtc::VideoFrame> {
 public:
  // |source| is borrowed and may be null (nothing is captured).
  VideoSinkCapturer(rtc::VideoSourceInterface<webrtc::VideoFrame>* source,
                    const ProviderSinkWants& wants,
                    bool screencast);
  ~VideoSinkCapturer() override;

  bool IsScreencast() const override { return screencast_; }
  void Stop() override;
  bool IsRunning() override;
  // Frames come in whatever layout the source has: no FourCC to prefer.
  bool GetPreferredFourccs(std::vector<uint32_t>*) override { return false; }
  // New wants, registered again when started.
  void UpdateWants(const ProviderSinkWants& wants);
  ProviderSinkWants wants() const;

  void OnFrame(const webrtc::VideoFrame& frame) override;

 protected:
  cricket::CaptureState Start(const cricket::VideoFormat& format) override;

 private:
  static rtc::VideoSinkWants SinkWantsOf(const ProviderSinkWants& wants);

  rtc::VideoSourceInterface<webrtc::VideoFrame>* const source_;
  const bool screencast_;
  mutable rtc::Mutex mutex_;
  ProviderSinkWants wants_ RTC_GUARDED_BY(mutex_);
  bool started_ RTC_GUARDED_BY(mutex_) = false;
};

#endif  // UA_PROVIDER_MODULES_VIDEO_SINK_CAPTURER_H_
