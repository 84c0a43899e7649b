#ifndef UA_DEVICE_MANAGER_VIDEO_SOURCE_SDK_VIDEO_SOURCE_FACTORY_H_
#define UA_DEVICE_MANAGER_VIDEO_SOURCE_SDK_VIDEO_SOURCE_FACTORY_H_

#include <stdint.h>

#include <string>

#include "ua/device_manager/video_source/sdk_video_source_base.h"

class MediaProviderImpl;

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
  virtual ~KivSDKVideoSourceFactory() = default;
  // The subscription source wrapper comes with the remote video path: none
  // is made yet ("not available yet").
  virtual SDKVideoSourceBase* CreatSubSource(const RemoteSourceDescriptor& descriptor);
  // Null is ignored.
  virtual void DestroySource(SDKVideoSourceBase* source);
};

#endif  // UA_DEVICE_MANAGER_VIDEO_SOURCE_SDK_VIDEO_SOURCE_FACTORY_H_
