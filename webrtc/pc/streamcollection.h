#ifndef WEBRTC_PC_STREAMCOLLECTION_H_
#define WEBRTC_PC_STREAMCOLLECTION_H_

#include <string>
#include <vector>

#include "webrtc/api/streamcollectioninterface.h"

namespace webrtc {

// The ordered streams of a peer connection, at most one per label.
class StreamCollection : public StreamCollectionInterface {
 public:
  static rtc::scoped_refptr<StreamCollection> Create();

  size_t count() override { return streams_.size(); }
  MediaStreamInterface* at(size_t index) override;
  MediaStreamInterface* find(const std::string& label) override;
  MediaStreamTrackInterface* FindAudioTrack(const std::string& id) override;
  MediaStreamTrackInterface* FindVideoTrack(const std::string& id) override;

  // Nothing when a stream of that label is held already.
  void AddStream(MediaStreamInterface* stream);
  // Removes the first stream of that label, if any.
  void RemoveStream(MediaStreamInterface* stream);

 protected:
  StreamCollection() = default;

 private:
  std::vector<rtc::scoped_refptr<MediaStreamInterface>> streams_;
};

}  // namespace webrtc

#endif  // WEBRTC_PC_STREAMCOLLECTION_H_
