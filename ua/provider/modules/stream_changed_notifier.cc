/*
 * Turns each new configuration of a call into notices about added and removed tracks. The two
 * config methods flatten their streams into one list; UpdateTracks compares it with the list
 * stored for the call id, sends the notices and then stores the new list. Publish and subscribe
 * updates share one map, so an update replaces whatever list its call id had before, whichever
 * kind it came from.
 */
#include "ua/provider/modules/stream_changed_notifier.h"

#include <algorithm>

#include "webrtc/rtc_base/logging.h"

namespace {

// Both labels and the media type must match, so the same labels with another media type count as a
// different track.
bool Contains(const StreamChangedNotifier::TrackList& list,
              const StreamChangedNotifier::TrackEntry& entry) {
  return std::find(list.begin(), list.end(), entry) != list.end();
}

}  // namespace

StreamChangedNotifier::StreamChangedNotifier() {
  RTC_LOG(LS_INFO) << "StreamChangedNotifier::ctor";
}

StreamChangedNotifier::~StreamChangedNotifier() {
  RTC_LOG(LS_INFO) << "StreamChangedNotifier::~dtor";
}

void StreamChangedNotifier::AddObserver(
    rtc::scoped_refptr<StreamChangedObserver> observer) {
  // Compares pointers, not contents. The stored reference keeps the observer alive as long as the
  // notifier, which has no way to unregister it.
  if (std::find(observers_.begin(), observers_.end(), observer) ==
      observers_.end())
    observers_.push_back(std::move(observer));
}

void StreamChangedNotifier::UpdatePublishTracks(const std::string& call_id,
                                                const PublishConfig& config,
                                                const StreamChangeInfo* info) {
  TrackList tracks;
  // Both limits apply: a count above kMaxStreams is cut to it, and a count of 0 or less gives an
  // empty list, which reports every stored track of the call as removed.
  for (int s = 0; s < config.stream_count && s < PublishConfig::kMaxStreams;
       ++s) {
    const PublishStreamEntry& stream = config.streams[s];
    for (int a = 0; a < stream.audio_track_count &&
                    a < PublishStreamEntry::kMaxTracks; ++a) {
      // Only the exact value 1 counts as enabled. Switching a track off therefore drops it from
      // the list and is reported as a removal.
      if (stream.audio_tracks[a].enabled == 1)
        tracks.push_back(
            {stream.stream_label, stream.audio_tracks[a].track_label, 0});
    }
    for (int v = 0; v < stream.video_track_count &&
                    v < PublishStreamEntry::kMaxTracks; ++v) {
      if (stream.video_tracks[v].enabled == 1)
        tracks.push_back(
            {stream.stream_label, stream.video_tracks[v].track_label, 1});
    }
  }
  UpdateTracks(call_id, tracks, info);
}

void StreamChangedNotifier::UpdateSubscribeTracks(
    const std::string& call_id,
    const SubscribeConfig& config,
    const StreamChangeInfo* info) {
  TrackList tracks;
  for (int s = 0; s < config.stream_count && s < SubscribeConfig::kMaxStreams;
       ++s) {
    const SubscribeStreamEntry& stream = config.streams[s];
    for (int a = 0; a < stream.audio_track_count &&
                    a < SubscribeStreamEntry::kMaxTracks; ++a)
      tracks.push_back(
          {stream.stream_label, stream.audio_tracks[a].track_label, 0});
    for (int v = 0; v < stream.video_track_count &&
                    v < SubscribeStreamEntry::kMaxTracks; ++v)
      tracks.push_back(
          {stream.stream_label, stream.video_tracks[v].track_label, 1});
  }
  UpdateTracks(call_id, tracks, info);
}

void StreamChangedNotifier::UpdateTracks(const std::string& call_id,
                                         const TrackList& tracks,
                                         const StreamChangeInfo* info) {
  auto it = tracks_.find(call_id);
  // A call id seen for the first time has nothing to compare with, so its whole list is added.
  if (it == tracks_.end()) {
    for (const TrackEntry& entry : tracks)
      NotifyTrackAdded({call_id, entry.stream_label, entry.track_label},
                       entry.media_type, info);
  } else {
    // A copy, so the loops stay valid if an observer updates the same call during a notice. With a
    // and v stored and v and w new, a is removed, w is added and v causes no notice.
    const TrackList stored = it->second;
    for (const TrackEntry& entry : stored) {
      if (!Contains(tracks, entry))
        NotifyTrackRemoved({call_id, entry.stream_label, entry.track_label},
                           entry.media_type, info);
    }
    for (const TrackEntry& entry : tracks) {
      if (!Contains(stored, entry))
        NotifyTrackAdded({call_id, entry.stream_label, entry.track_label},
                         entry.media_type, info);
    }
  }
  // Replaced only after the notices, so the map still holds the old list while observers run. An
  // empty list is stored as well, and the next update then reports all its tracks as added.
  tracks_[call_id] = tracks;
}

void StreamChangedNotifier::NotifyTrackAdded(const StreamTrackTuple& tuple,
                                             uint32_t media_type,
                                             const StreamChangeInfo* info) {
  RTC_LOG(LS_INFO) << "OnTrackAdded, tuple=" << StreamTrackTupleToString(tuple)
                   << ", media_type=" << media_type;
  // A copy: an observer may register another one while it is called.
  auto observers = observers_;
  for (const auto& observer : observers)
    observer->OnTrackAdded(tuple, media_type, info);
}

void StreamChangedNotifier::NotifyTrackRemoved(const StreamTrackTuple& tuple,
                                               uint32_t media_type,
                                               const StreamChangeInfo* info) {
  RTC_LOG(LS_INFO) << "OnTrackRemoved, tuple="
                   << StreamTrackTupleToString(tuple)
                   << ", media_type=" << media_type;
  // Works on a copy as in NotifyTrackAdded: an observer registered during this loop hears only of
  // later notices.
  auto observers = observers_;
  for (const auto& observer : observers)
    observer->OnTrackRemoved(tuple, media_type, info);
}
