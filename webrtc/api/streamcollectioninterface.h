#ifndef WEBRTC_API_STREAMCOLLECTIONINTERFACE_H_
#define WEBRTC_API_STREAMCOLLECTIONINTERFACE_H_

#include <stddef.h>

#include <string>

#include "webrtc/api/mediastreaminterface.h"

namespace webrtc {

// An ordered list of streams with distinct labels.
class StreamCollectionInterface : public rtc::RefCountInterface {
 public:
  virtual size_t count() = 0;
  // Null past the end.
  virtual MediaStreamInterface* at(size_t index) = 0;
  // The first stream of that label, or null; not a new reference.
  virtual MediaStreamInterface* find(const std::string& label) = 0;
  // The first track of that id in any stream, or null; not a new reference.
  virtual MediaStreamTrackInterface* FindAudioTrack(const std::string& id) = 0;
  virtual MediaStreamTrackInterface* FindVideoTrack(const std::string& id) = 0;

 protected:
  ~StreamCollectionInterface() override = default;
};

}  // namespace webrtc

#endif  // WEBRTC_API_STREAMCOLLECTIONINTERFACE_H_
