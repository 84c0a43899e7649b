#ifndef UA_DEVICE_MANAGER_VIDEO_SINK_PUBLISH_SINK_H_
#define UA_DEVICE_MANAGER_VIDEO_SINK_PUBLISH_SINK_H_

#include <memory>

#include "ua/device_manager/sdk_video_sink.h"
#include "ua/provider/modules/local_video_source.h"

class VideoSourceFactory;

// The sink of a published stream's video track: wants every frame as it is
// (0 x 0, I420) and hands it to its local source, which the track's
// capturer reads. The source is the provider's, made and destroyed with the
// sink.
class PublishSink : public SdkVideoSink {
 public:
  // Null when the factory gives no source.
  static std::unique_ptr<PublishSink> Create(VideoSourceFactory* factory, bool is_screencast);
  ~PublishSink() override;

  int GetSinkKind() override { return kPublishSinkKind; }
  void OnFrame(const RawVideoFrame& frame) override;
  std::shared_ptr<DeviceMonitor> GetDeviceMonitor() override { return nullptr; }
  ProviderVideoSource* GetPublishVideoSource() override {
    return source_;
  }
  LocalVideoSource* local_source() const { return source_; }

 private:
  PublishSink(VideoSourceFactory* factory, LocalVideoSource* source);

  VideoSourceFactory* const factory_;
  LocalVideoSource* const source_;
};

#endif  // UA_DEVICE_MANAGER_VIDEO_SINK_PUBLISH_SINK_H_
