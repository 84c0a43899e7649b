#ifndef UA_DEVICE_MANAGER_VIDEO_SOURCE_SDK_VIDEO_SOURCE_FACTORY_H_
#define UA_DEVICE_MANAGER_VIDEO_SOURCE_SDK_VIDEO_SOURCE_FACTORY_H_

#include <stdint.h>

#include <string>

#include "ua/device_manager/video_source/sdk_video_source_base.h"

class MediaProviderImpl;
class VideoSourceFactory;

// Names the remote track a subscription source is made for.
struct RemoteSourceDescriptor {
  MediaProviderImpl* provider = nullptr;
  std::string local_call_id;
  std::string remote_call_id;
  std::string stream_label;
  std::string track_label;
  bool flag = false;
  uint32_t ssrc = 0;
};

// Makes the sources of remote streams and ends them.
class KivSDKVideoSourceFactory {
 public:
  // `remote_sources` (borrowed) makes the remote tracks' sources; null:
  // the provider's factory.
  explicit KivSDKVideoSourceFactory(VideoSourceFactory* remote_sources = nullptr)
      : remote_sources_(remote_sources) {}
  virtual ~KivSDKVideoSourceFactory() = default;
  // A subscription source wrapper for the descriptor's track, keyed by the
  // publisher's call id; returned also when the track was not found (it
  // then forwards nothing).
  virtual SDKVideoSourceBase* CreatSubSource(const RemoteSourceDescriptor& descriptor);
  // Null is ignored.
  virtual void DestroySource(SDKVideoSourceBase* source);

 private:
  VideoSourceFactory* const remote_sources_;
};

#endif  // UA_DEVICE_MANAGER_VIDEO_SOURCE_SDK_VIDEO_SOURCE_FACTORY_H_
