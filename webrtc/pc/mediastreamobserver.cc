/*
 * Turns a stream's bare change callback into one signal per added or removed track, by comparing
 * the current track lists with those cached at the previous callback. The constructor fills the
 * caches before it registers, so tracks already present are not signalled.
 */
#include "webrtc/pc/mediastreamobserver.h"

#include <algorithm>

namespace webrtc {

namespace {

template <typename TrackVector>
bool HoldsId(const TrackVector& tracks, const std::string& id) {
  return std::any_of(tracks.begin(), tracks.end(),
                     [&id](const auto& track) { return track->id() == id; });
}

// Emits |signal| for every track of |from| whose id |other| lacks.
template <typename TrackVector, typename Signal>
void EmitMissing(const TrackVector& from, const TrackVector& other,
                 Signal* signal, MediaStreamInterface* stream) {
  for (const auto& track : from) {
    if (!HoldsId(other, track->id()))
      (*signal)(track.get(), stream);
  }
}

}  // namespace

MediaStreamObserver::MediaStreamObserver(MediaStreamInterface* stream)
    : stream_(stream),
      cached_audio_tracks_(stream->GetAudioTracks()),
      cached_video_tracks_(stream->GetVideoTracks()) {
  stream_->RegisterObserver(this);
}

MediaStreamObserver::~MediaStreamObserver() {
  stream_->UnregisterObserver(this);
}

void MediaStreamObserver::OnChanged() {
  AudioTrackVector audio = stream_->GetAudioTracks();
  VideoTrackVector video = stream_->GetVideoTracks();
  // With cached ids {a, b} and current ids {b, c}, this pass signals a as removed and the next
  // signals c as added; b gives no signal.
  EmitMissing(cached_audio_tracks_, audio, &SignalAudioTrackRemoved,
              stream_.get());
  EmitMissing(audio, cached_audio_tracks_, &SignalAudioTrackAdded,
              stream_.get());
  EmitMissing(cached_video_tracks_, video, &SignalVideoTrackRemoved,
              stream_.get());
  EmitMissing(video, cached_video_tracks_, &SignalVideoTrackAdded,
              stream_.get());
  // Replaced only after all four passes, which need the old lists.
  cached_audio_tracks_ = audio;
  cached_video_tracks_ = video;
}

}  // namespace webrtc
