#ifndef UA_PROVIDER_MODULES_VIDEO_SOURCE_FACTORY_H_
#define UA_PROVIDER_MODULES_VIDEO_SOURCE_FACTORY_H_

#include "ua/provider/modules/local_video_source.h"

// Makes and destroys the sources through which the device manager's local
// frames meet the published tracks. Stateless; one process-wide instance.
class VideoSourceFactory {
 public:
  static VideoSourceFactory* GetInstance();

  virtual ~VideoSourceFactory() = default;
  // A new local source without formats, owned by the caller until
  // DestroyVideoSource.
  virtual LocalVideoSource* CreateLocalVideoSource(bool is_screencast);
  // Null is ignored.
  virtual void DestroyVideoSource(LocalVideoSource* source);
};

#endif  // UA_PROVIDER_MODULES_VIDEO_SOURCE_FACTORY_H_
