#ifndef UA_PROVIDER_MODULES_VIDEO_SINK_CAPTURER_H_
#define UA_PROVIDER_MODULES_VIDEO_SINK_CAPTURER_H_

#include <stdint.h>

#include <atomic>
#include <vector>

#include "ua/provider/modules/provider_video_sink.h"
#include "ua/provider/modules/provider_video_source.h"
#include "webrtc/api/video/i420_buffer_pool.h"
#include "webrtc/media/base/videocapturer.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread.h"
#include "webrtc/rtc_base/thread_annotations.h"

// The capturer of one published video track. While started it is a sink of
// the application's video source, registered with the track's wants; it
// copies each frame, sizes it (the video adapter, and while the adapter
// switch is on the screen resolution rule for screen content, paced by the
// adapter's frame-rate gate) and passes it into the capturer machinery,
// which feeds the track's source and the encoder. Start and Stop come from
// the track's source on the worker thread, frames from the source's frame
// path.
class VideoSinkCapturer : public cricket::VideoCapturer, public ProviderVideoSink {
 public:
  // `source` is borrowed and may be null (nothing is captured); the
  // formats of its capturer become this capturer's.
  VideoSinkCapturer(ProviderVideoSource* source, const ProviderSinkWants& wants);
  ~VideoSinkCapturer() override;

  // CS_FAILED (with a log line) when already started, else CS_STARTING.
  cricket::CaptureState Start(const cricket::VideoFormat& format) override;
  void Stop() override;
  bool IsRunning() override { return running_.load(); }
  bool IsScreencast() const override { return source_ && source_->IsScreencast(); }
  bool GetPreferredFourccs(std::vector<uint32_t>* fourccs) override;
  // New wants; registered on the source at once while started.
  void UpdateWants(const ProviderSinkWants& wants);
  ProviderSinkWants wants() const;

  // One frame of the source: an access unit (type 16) keeps its bytes and
  // only declares the adapted size; planes are copied with their strides
  // and scaled when their size changes. 0.
  int OnFrame(const SdkVideoFrame* frame) override;

 private:
  void OnEncodedFrame(const SdkVideoFrame& frame);
  void OnPlanarFrame(const SdkVideoFrame& frame);

  ProviderVideoSource* const source_;
  mutable rtc::Mutex wants_mutex_;
  ProviderSinkWants wants_ RTC_GUARDED_BY(wants_mutex_);
  // Worker thread only.
  rtc::Thread* start_thread_ = nullptr;
  std::atomic<bool> running_{false};
  // Frame path only.
  bool screen_resolution_logged_ = false;
  webrtc::I420BufferPool copies_;
  webrtc::I420BufferPool scaled_;
};

#endif  // UA_PROVIDER_MODULES_VIDEO_SINK_CAPTURER_H_
