#ifndef UA_PROVIDER_MODULES_VIDEO_TRACK_INTERFACE_H_
#define UA_PROVIDER_MODULES_VIDEO_TRACK_INTERFACE_H_

#include <string>

#include "webrtc/rtc_base/refcount.h"

namespace webrtc {

// A video track of a peer connection, as far as the provider hands it on.
class VideoTrackInterface : public rtc::RefCountInterface {
 public:
  virtual std::string id() const = 0;

 protected:
  ~VideoTrackInterface() override = default;
};

}  // namespace webrtc

#endif  // UA_PROVIDER_MODULES_VIDEO_TRACK_INTERFACE_H_
