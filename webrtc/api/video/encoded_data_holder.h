#ifndef WEBRTC_API_VIDEO_ENCODED_DATA_HOLDER_H_
#define WEBRTC_API_VIDEO_ENCODED_DATA_HOLDER_H_

#include <stdint.h>

namespace webrtc {

// A received access unit shared by reference count: the pass-through
// decoder makes one per access unit and puts it into a buffer-less
// VideoFrame; whoever delivers that frame releases it once. The last
// release hands the data back through the holder's release callback.
class EncodedDataHolder {
 public:
  virtual const uint8_t* data() const = 0;
  virtual void AddRef() = 0;
  virtual void Release() = 0;

 protected:
  virtual ~EncodedDataHolder() = default;
};

}  // namespace webrtc

#endif  // WEBRTC_API_VIDEO_ENCODED_DATA_HOLDER_H_
