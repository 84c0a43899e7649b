#include "webrtc/pc/mediastream.h"

#include "webrtc/rtc_base/refcountedobject.h"

namespace webrtc {

const char kQuorixStreamLabel[] = "quorix_stream";
const char kQuorixAudioTrackId[] = "quorix_audio";
const char kQuorixCameraTrackId[] = "quorix_video_camera";
const char kQuorixCameraLargeTrackId[] = "quorix_video_camera_large";
const char kQuorixCameraSmallTrackId[] = "quorix_video_camera_small";
const char kQuorixCameraSuperTrackId[] = "quorix_video_camera_super";
const char kQuorixScreenShareTrackId[] = "quorix_video_screen_share";

namespace {

// The first track answering |track_id| under the camera rule.
template <typename TrackVector>
typename TrackVector::iterator FindTrack(TrackVector* tracks,
                                         const std::string& track_id) {
  for (auto it = tracks->begin(); it != tracks->end(); ++it) {
    const std::string id = (*it)->id();
    if (id == kQuorixCameraTrackId &&
        track_id.find(kQuorixCameraTrackId) != std::string::npos) {
      return it;
    }
    if (id == track_id)
      return it;
  }
  return tracks->end();
}

}  // namespace

rtc::scoped_refptr<MediaStream> MediaStream::Create(const std::string& label) {
  return new rtc::RefCountedObject<MediaStream>(label);
}

rtc::scoped_refptr<AudioTrackInterface> MediaStream::FindAudioTrack(
    const std::string& track_id) {
  auto it = FindTrack(&audio_tracks_, track_id);
  return it == audio_tracks_.end() ? nullptr : *it;
}

rtc::scoped_refptr<VideoTrackInterface> MediaStream::FindVideoTrack(
    const std::string& track_id) {
  auto it = FindTrack(&video_tracks_, track_id);
  return it == video_tracks_.end() ? nullptr : *it;
}

bool MediaStream::AddTrack(AudioTrackInterface* track) {
  return AddTrack(&audio_tracks_, track);
}

bool MediaStream::AddTrack(VideoTrackInterface* track) {
  return AddTrack(&video_tracks_, track);
}

bool MediaStream::RemoveTrack(AudioTrackInterface* track) {
  return RemoveTrack(&audio_tracks_, track);
}

bool MediaStream::RemoveTrack(VideoTrackInterface* track) {
  return RemoveTrack(&video_tracks_, track);
}

template <typename TrackVector, typename Track>
bool MediaStream::AddTrack(TrackVector* tracks, Track* track) {
  if (FindTrack(tracks, track->id()) != tracks->end())
    return false;
  tracks->emplace_back(track);
  FireOnChanged();
  return true;
}

template <typename TrackVector>
bool MediaStream::RemoveTrack(TrackVector* tracks,
                              MediaStreamTrackInterface* track) {
  if (!track)
    return false;
  auto it = FindTrack(tracks, track->id());
  if (it == tracks->end())
    return false;
  tracks->erase(it);
  FireOnChanged();
  return true;
}

}  // namespace webrtc
