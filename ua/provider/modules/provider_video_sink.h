#ifndef UA_PROVIDER_MODULES_PROVIDER_VIDEO_SINK_H_
#define UA_PROVIDER_MODULES_PROVIDER_VIDEO_SINK_H_

#include "ua/provider/modules/sdk_video_frame.h"
#include "ua/provider/modules/stream_track_tuple.h"

// A consumer of adapted frames: a sink registered on a provider video
// source, or a received track's frame observer. Called on the frame
// delivering thread; must not block.
class ProviderVideoSink {
 public:
  virtual ~ProviderVideoSink() = default;
  // A frame of a source without stream ids; 0.
  virtual int OnFrame(const SdkVideoFrame* frame) = 0;
  // A frame of a received track with its ids; `bypass` marks a frame to be
  // taken without the sink's track-label check. Nothing by default; 0.
  virtual int OnRemoteFrame(const SdkVideoFrame* /*frame*/, const StreamTrackTuple* /*tuple*/,
                            bool /*bypass*/) {
    return 0;
  }
};

#endif  // UA_PROVIDER_MODULES_PROVIDER_VIDEO_SINK_H_
