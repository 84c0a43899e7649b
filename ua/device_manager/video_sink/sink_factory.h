#ifndef UA_DEVICE_MANAGER_VIDEO_SINK_SINK_FACTORY_H_
#define UA_DEVICE_MANAGER_VIDEO_SINK_SINK_FACTORY_H_

#include <memory>

#include "ua/device_manager/video_sink/publish_sink.h"
#include "ua/device_manager/video_render_data_observer_proxy.h"
#include "ua/device_manager/video_sink/video_render_proxy.h"

class VideoSourceFactory;

// Makes the sinks of the sink manager.
class SinkFactory {
 public:
  // `sources` makes the publish sinks' local sources.
  explicit SinkFactory(VideoSourceFactory* sources);
  virtual ~SinkFactory() = default;

  // Kind 0 a render proxy (without a platform renderer here); other kinds none.
  virtual std::unique_ptr<VideoRenderProxy> CreatSink(int kind);
  // A render data observer proxy; its looper starts with its Init.
  virtual std::unique_ptr<VideoRenderDataObserverProxy> CreatDataObserverSink();
  // A publish sink over a new local source (screencast for stream type 1);
  // null when the provider gives no source.
  virtual std::unique_ptr<SdkVideoSink> CreatPublishSink(int stream_type);

 private:
  VideoSourceFactory* const sources_;
};

#endif  // UA_DEVICE_MANAGER_VIDEO_SINK_SINK_FACTORY_H_
