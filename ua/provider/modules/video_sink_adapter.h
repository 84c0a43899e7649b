#ifndef UA_PROVIDER_MODULES_VIDEO_SINK_ADAPTER_H_
#define UA_PROVIDER_MODULES_VIDEO_SINK_ADAPTER_H_

#include <stdint.h>

#include <atomic>

#include "ua/base/drop_burst.h"
#include "ua/provider/modules/provider_video_sink.h"
#include "ua/provider/modules/provider_video_source.h"
#include "ua/provider/modules/sdk_video_frame.h"
#include "ua/provider/modules/stream_track_tuple.h"
#include "ua/provider/modules/video_frame_fitter.h"
#include "webrtc/api/video/i420_buffer_pool.h"
#include "webrtc/api/video/video_frame.h"
#include "webrtc/api/videosourceinterface.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

// What an SDK sink asks of the frames it is given: a size (0 x 0: its own),
// a fitting mode and a frame type.
struct SinkWants {
  int32_t width = 0;
  int32_t height = 0;
  int32_t mode = 0;
  int32_t frame_type = SdkVideoFrame::kI420;
};

// The SDK side of a local source's sink: asked for its wants before each
// frame, then handed the frame.
class SdkFrameSink {
 public:
  virtual SinkWants GetWants() = 0;
  virtual void OnFrame(const SdkVideoFrame& frame) = 0;

 protected:
  virtual ~SdkFrameSink() = default;
};

// Between the media engine's frames and one consumer. As the media engine's
// sink (OnFrame) it fits each frame to the consumer's size and mode and
// hands it on as a record, labelled with the track's ids when it has them.
// A received track's access units go on from the first key frame the
// adapter sees: a consumer registered while they flow would otherwise get
// pictures whose references it never had.
// For a local source's SDK sink (ConvertAndForward) it asks the sink what it
// wants, converts the raw frame to I420 and fits it. Made for one source
// and one consumer and called only on that source's frame path; its target
// may change from the source's sink changes meanwhile (a short lock of its
// own). Buffers come from its pools.
class VideoSinkAdapter : public rtc::VideoSinkInterface<webrtc::VideoFrame> {
 public:
  // Serves OnFrame; `consumer` must outlive the adapter.
  VideoSinkAdapter(ProviderVideoSink* consumer, const ProviderSinkWants& wants);
  // Serves ConvertAndForward; `sink` must outlive the adapter.
  VideoSinkAdapter(SdkFrameSink* sink, const SinkWants& wants);
  VideoSinkAdapter(const VideoSinkAdapter&) = delete;
  VideoSinkAdapter& operator=(const VideoSinkAdapter&) = delete;
  ~VideoSinkAdapter() override;

  void OnFrame(const webrtc::VideoFrame& frame) override;
  // A raw frame of the application, checked before any byte is read: one
  // that cannot be converted is dropped with a line per burst.
  void ConvertAndForward(const SdkVideoFrame& frame);

  // From any thread.
  void SetWants(const ProviderSinkWants& wants);
  void SetBypass(bool bypass) { bypass_.store(bypass); }
  // Before the adapter is registered.
  void SetTuple(const StreamTrackTuple& tuple) { tuple_ = tuple; }

  SdkFrameSink* sink() const { return sink_; }
  int32_t target_width() const;
  int32_t target_height() const;

 private:
  // Whether the access unit may go on: false for a received track's units
  // until one carries an IDR slice.
  bool StartedAtKeyFrame(const webrtc::VideoFrame& frame);
  // Whether the frame's bytes match what it claims to hold.
  bool Readable(const SdkVideoFrame& frame) const;
  void DropUnconverted(const SdkVideoFrame& frame, const char* why);

  struct Target {
    int32_t width = 0;
    int32_t height = 0;
    int32_t mode = 0;
  };
  // The target for this frame, turned to its orientation (and kept so).
  Target OrientedTarget(int frame_width, int frame_height);
  void SetTarget(const Target& target);

  ProviderVideoSink* const consumer_ = nullptr;
  SdkFrameSink* const sink_ = nullptr;
  mutable rtc::Mutex target_mutex_;
  Target target_ RTC_GUARDED_BY(target_mutex_);
  StreamTrackTuple tuple_;
  std::atomic<bool> bypass_{false};
  webrtc::I420BufferPool converted_pool_;
  VideoFrameFitter fitter_;
  DropBurst failed_conversions_;
  DropBurst empty_frames_;
  // On the frame path only.
  bool key_frame_seen_ = false;
  DropBurst units_before_key_frame_;
  // Frames handed on, logged when the adapter goes (what a publish's sinks
  // took from its input).
  std::atomic<uint64_t> forwarded_{0};
};

#endif  // UA_PROVIDER_MODULES_VIDEO_SINK_ADAPTER_H_
