/*
 * Keeps streams in the order they were added and searches them front to back, so if two streams
 * hold a track with the same id, the earlier stream's track is returned. Lookups hand out borrowed
 * pointers, null when nothing matches.
 */
#include "webrtc/pc/streamcollection.h"

#include "webrtc/rtc_base/refcountedobject.h"

namespace webrtc {

rtc::scoped_refptr<StreamCollection> StreamCollection::Create() {
  return new rtc::RefCountedObject<StreamCollection>();
}

MediaStreamInterface* StreamCollection::at(size_t index) {
  return index < streams_.size() ? streams_[index].get() : nullptr;
}

MediaStreamInterface* StreamCollection::find(const std::string& label) {
  for (const auto& stream : streams_) {
    if (stream->label() == label)
      return stream.get();
  }
  return nullptr;
}

MediaStreamTrackInterface* StreamCollection::FindAudioTrack(
    const std::string& id) {
  for (const auto& stream : streams_) {
    if (rtc::scoped_refptr<AudioTrackInterface> track =
            stream->FindAudioTrack(id)) {
      return track.get();
    }
  }
  return nullptr;
}

MediaStreamTrackInterface* StreamCollection::FindVideoTrack(
    const std::string& id) {
  for (const auto& stream : streams_) {
    if (rtc::scoped_refptr<VideoTrackInterface> track =
            stream->FindVideoTrack(id)) {
      return track.get();
    }
  }
  return nullptr;
}

void StreamCollection::AddStream(MediaStreamInterface* stream) {
  if (!find(stream->label()))
    streams_.emplace_back(stream);
}

void StreamCollection::RemoveStream(MediaStreamInterface* stream) {
  for (auto it = streams_.begin(); it != streams_.end(); ++it) {
    // Matched by label, not identity: a different stream object with the same label removes the
    // held one.
    if ((*it)->label() == stream->label()) {
      // Erasing invalidates the iterator, so the loop must not go on.
      streams_.erase(it);
      return;
    }
  }
}

}  // namespace webrtc
