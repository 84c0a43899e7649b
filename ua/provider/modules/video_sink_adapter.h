#ifndef UA_PROVIDER_MODULES_VIDEO_SINK_ADAPTER_H_
#define UA_PROVIDER_MODULES_VIDEO_SINK_ADAPTER_H_

#include <stdint.h>

#include <memory>

#include "ua/base/drop_burst.h"
#include "ua/provider/modules/sdk_video_frame.h"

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

// Carries a local source's captured frames to one SDK sink, converted to
// what the sink wants. Made for one source and one sink and called only on
// that source's frame path (under its lock), so it needs no lock itself.
class VideoSinkAdapter {
 public:
  // `sink` must outlive the adapter (the source holds both).
  VideoSinkAdapter(SdkFrameSink* sink, const SinkWants& wants);
  VideoSinkAdapter(const VideoSinkAdapter&) = delete;
  VideoSinkAdapter& operator=(const VideoSinkAdapter&) = delete;
  // Logs how many frames the sink got.
  ~VideoSinkAdapter();

  // Hands the frame on unchanged when the sink takes it as it is, else
  // converts it; a frame that cannot be converted is dropped with a line per
  // burst ("Failed to convert capture frame from type ").
  void ConvertAndForward(const SdkVideoFrame& frame);

  SdkFrameSink* sink() const { return sink_; }

 private:
  SdkFrameSink* const sink_;
  SinkWants target_;
  DropBurst failed_conversions_;
  uint64_t forwarded_ = 0;
};

#endif  // UA_PROVIDER_MODULES_VIDEO_SINK_ADAPTER_H_
