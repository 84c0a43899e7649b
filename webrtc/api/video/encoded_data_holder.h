#ifndef WEBRTC_API_VIDEO_ENCODED_DATA_HOLDER_H_
#define WEBRTC_API_VIDEO_ENCODED_DATA_HOLDER_H_

#include <stddef.h>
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

// What frees a holder's data at its last release.
using EncodedDataReleaser = void (*)(const uint8_t* data, void* user_data);

// A holder with reference count 1 over `data`; the last Release calls
// `release(data, user_data)` and deletes the holder. Safe to share between
// threads.
EncodedDataHolder* CreateEncodedDataHolder(const uint8_t* data, EncodedDataReleaser release,
                                           void* user_data);

// A holder of a copy of `length` bytes, freed at the last release.
EncodedDataHolder* CopyIntoEncodedDataHolder(const uint8_t* bytes, size_t length);

}  // namespace webrtc

#endif  // WEBRTC_API_VIDEO_ENCODED_DATA_HOLDER_H_
