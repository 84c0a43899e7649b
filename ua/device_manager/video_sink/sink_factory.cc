/*
 * Creates sinks and passes their ownership to the caller. Publish sinks keep using the source
 * factory until they are destroyed, so it has to outlive them as well as this object.
 */
#include "ua/device_manager/video_sink/sink_factory.h"

#include "webrtc/rtc_base/logging.h"

#define SINK_FACTORY_LOG(sev) RTC_LOG_TAG(sev, "PAAS_DM", "SinkFactory")

SinkFactory::SinkFactory(VideoSourceFactory* sources) : sources_(sources) {}

std::unique_ptr<VideoRenderProxy> SinkFactory::CreatSink(int kind) {
  std::unique_ptr<VideoRenderProxy> sink;
  // Other kinds leave `sink` null, and the log line below still records the request.
  if (kind == SdkVideoSink::kRendererKind) sink.reset(new VideoRenderProxy());
  SINK_FACTORY_LOG(LS_INFO) << "CreatSink---type=" << kind << ",sink=" << sink.get();
  return sink;
}

std::unique_ptr<VideoRenderDataObserverProxy> SinkFactory::CreatDataObserverSink() {
  return std::unique_ptr<VideoRenderDataObserverProxy>(new VideoRenderDataObserverProxy());
}

std::unique_ptr<SdkVideoSink> SinkFactory::CreatPublishSink(int stream_type) {
  // Stream type 1 asks for a screencast source, any other value for an ordinary one.
  std::unique_ptr<SdkVideoSink> sink = PublishSink::Create(sources_, stream_type == 1);
  // A sink without a source is no sink: nothing was made to log.
  if (sink) SINK_FACTORY_LOG(LS_INFO) << "CreatPublishSink---sink=" << sink.get();
  return sink;
}
