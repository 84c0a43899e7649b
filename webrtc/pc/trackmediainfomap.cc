/*
 * Joins media statistics to the tracks they describe, using the SSRC as the link. The constructor
 * first indexes tracks by SSRC from the senders and receivers, then walks the voice and video
 * infos and records each match in both directions. After that the getters are plain map lookups
 * keyed by object address. The maps point into the info vectors this object owns, so those vectors
 * must not grow, shrink or be replaced once pairing is done.
 */
#include "webrtc/pc/trackmediainfomap.h"

#include <utility>

namespace webrtc {

namespace {

// Scratch index used only while the constructor runs. It holds plain pointers and takes no
// references; the lasting reference is taken when an info is paired.
template <class Track>
struct TracksBySsrc {
  std::map<uint32_t, Track*> by_ssrc;
  // The track of a receiver whose encodings name no SSRC: it takes the
  // receive streams that no description announced.
  Track* unsignalled = nullptr;
};

// Returns a pointer to the value inside the map, or null when the key is absent, so a lookup never
// inserts an entry as operator[] would.
template <class Key, class Value>
const Value* Lookup(const std::map<Key, Value>& map, Key key) {
  auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

// One track may be sent on several SSRCs, so its infos collect in a vector in their original
// order: with SSRCs 10 and 11 both registered for one track, that track lists two infos. Infos
// with an unknown SSRC are left out of both maps. The reference stored in track_by_info also keeps
// alive the track whose bare address is the key in infos_by_track.
template <class Track, class Info>
void PairSenders(std::vector<Info>* infos,
                 const TracksBySsrc<Track>& local_tracks,
                 std::map<const Track*, std::vector<Info*>>* infos_by_track,
                 std::map<const Info*, rtc::scoped_refptr<Track>>*
                     track_by_info) {
  for (Info& info : *infos) {
    const auto found = local_tracks.by_ssrc.find(info.ssrc());
    if (found == local_tracks.by_ssrc.end())
      continue;
    (*track_by_info)[&info] = found->second;
    (*infos_by_track)[found->second].push_back(&info);
  }
}

// Unlike senders, an unknown SSRC falls back to the unsignalled track if there is one. A track
// keeps a single info, the last one paired: if SSRCs 5 and 6 both fall back, both infos lead to
// the track, but the track leads only to the info for 6.
template <class Track, class Info>
void PairReceivers(std::vector<Info>* infos,
                   const TracksBySsrc<Track>& remote_tracks,
                   std::map<const Track*, Info*>* info_by_track,
                   std::map<const Info*, rtc::scoped_refptr<Track>>*
                       track_by_info) {
  // Iterates by reference because the element addresses become map keys and values; a copy would
  // leave them dangling.
  for (Info& info : *infos) {
    const auto found = remote_tracks.by_ssrc.find(info.ssrc());
    Track* track = found != remote_tracks.by_ssrc.end()
                       ? found->second
                       : remote_tracks.unsignalled;
    if (!track)
      continue;
    (*track_by_info)[&info] = track;
    (*info_by_track)[track] = &info;
  }
}

}  // namespace

TrackMediaInfoMap::TrackMediaInfoMap(
    std::unique_ptr<cricket::VoiceMediaInfo> voice_media_info,
    std::unique_ptr<cricket::VideoMediaInfo> video_media_info,
    const std::vector<rtc::scoped_refptr<RtpSenderInterface>>& rtp_senders,
    const std::vector<rtc::scoped_refptr<RtpReceiverInterface>>&
        rtp_receivers)
    : voice_media_info_(std::move(voice_media_info)),
      video_media_info_(std::move(video_media_info)) {
  // Audio and video are indexed apart, so an SSRC is only ever matched within its own media type.
  TracksBySsrc<AudioTrackInterface> local_audio, remote_audio;
  TracksBySsrc<VideoTrackInterface> local_video, remote_video;

  for (const auto& sender : rtp_senders) {
    rtc::scoped_refptr<MediaStreamTrackInterface> track = sender->track();
    if (!track)
      continue;
    const uint32_t ssrc = sender->ssrc();
    // A sender with SSRC 0 is not indexed, so it can't claim an info that reports 0.
    if (ssrc == 0)
      continue;
    // The cast relies on the media type agreeing with the track's real kind. If two senders share
    // an SSRC, the later one replaces the earlier.
    if (sender->media_type() == cricket::MEDIA_TYPE_AUDIO)
      local_audio.by_ssrc[ssrc] = static_cast<AudioTrackInterface*>(track.get());
    else if (sender->media_type() == cricket::MEDIA_TYPE_VIDEO)
      local_video.by_ssrc[ssrc] = static_cast<VideoTrackInterface*>(track.get());
  }
  for (const auto& receiver : rtp_receivers) {
    rtc::scoped_refptr<MediaStreamTrackInterface> track = receiver->track();
    if (!track)
      continue;
    const cricket::MediaType type = receiver->media_type();
    // A receiver with several encodings registers its track once per SSRC; one with no encodings
    // registers nothing, not even as unsignalled.
    for (const RtpEncodingParameters& encoding :
         receiver->GetParameters().encodings) {
      if (type == cricket::MEDIA_TYPE_AUDIO) {
        auto* audio = static_cast<AudioTrackInterface*>(track.get());
        // Tests whether an SSRC is present, not its value. There is one unsignalled slot per media
        // type, so the last such receiver takes it.
        if (encoding.ssrc)
          remote_audio.by_ssrc[*encoding.ssrc] = audio;
        else
          remote_audio.unsignalled = audio;
      } else if (type == cricket::MEDIA_TYPE_VIDEO) {
        auto* video = static_cast<VideoTrackInterface*>(track.get());
        if (encoding.ssrc)
          remote_video.by_ssrc[*encoding.ssrc] = video;
        else
          remote_video.unsignalled = video;
      }
    }
  }

  // Without voice info the audio maps stay empty and the audio getters find nothing; video is
  // handled independently below.
  if (voice_media_info_) {
    PairSenders(&voice_media_info_->senders, local_audio,
                &voice_infos_by_local_track_, &audio_track_by_sender_info_);
    PairReceivers(&voice_media_info_->receivers, remote_audio,
                  &voice_info_by_remote_track_, &audio_track_by_receiver_info_);
  }
  if (video_media_info_) {
    PairSenders(&video_media_info_->senders, local_video,
                &video_infos_by_local_track_, &video_track_by_sender_info_);
    PairReceivers(&video_media_info_->receivers, remote_video,
                  &video_info_by_remote_track_, &video_track_by_receiver_info_);
  }
}

const std::vector<cricket::VoiceSenderInfo*>*
TrackMediaInfoMap::GetVoiceSenderInfos(
    const AudioTrackInterface& local_audio_track) const {
  // The vector belongs to this map and lives as long as it does. A track without infos gives null,
  // never an empty vector.
  return Lookup(voice_infos_by_local_track_, &local_audio_track);
}

const std::vector<cricket::VideoSenderInfo*>*
TrackMediaInfoMap::GetVideoSenderInfos(
    const VideoTrackInterface& local_video_track) const {
  return Lookup(video_infos_by_local_track_, &local_video_track);
}

const cricket::VoiceReceiverInfo* TrackMediaInfoMap::GetVoiceReceiverInfo(
    const AudioTrackInterface& remote_audio_track) const {
  // Lookup yields a pointer to the stored pointer, hence the second dereference once the entry is
  // known to exist.
  auto* const* info = Lookup(voice_info_by_remote_track_, &remote_audio_track);
  return info ? *info : nullptr;
}

const cricket::VideoReceiverInfo* TrackMediaInfoMap::GetVideoReceiverInfo(
    const VideoTrackInterface& remote_video_track) const {
  auto* const* info = Lookup(video_info_by_remote_track_, &remote_video_track);
  return info ? *info : nullptr;
}

rtc::scoped_refptr<AudioTrackInterface> TrackMediaInfoMap::GetAudioTrack(
    const cricket::VoiceSenderInfo& voice_sender_info) const {
  // The key is the info's address, so the argument must be the very element held by this map; a
  // copy with the same SSRC finds nothing.
  auto* track = Lookup(audio_track_by_sender_info_, &voice_sender_info);
  return track ? *track : nullptr;
}

rtc::scoped_refptr<AudioTrackInterface> TrackMediaInfoMap::GetAudioTrack(
    const cricket::VoiceReceiverInfo& voice_receiver_info) const {
  auto* track = Lookup(audio_track_by_receiver_info_, &voice_receiver_info);
  return track ? *track : nullptr;
}

rtc::scoped_refptr<VideoTrackInterface> TrackMediaInfoMap::GetVideoTrack(
    const cricket::VideoSenderInfo& video_sender_info) const {
  auto* track = Lookup(video_track_by_sender_info_, &video_sender_info);
  return track ? *track : nullptr;
}

rtc::scoped_refptr<VideoTrackInterface> TrackMediaInfoMap::GetVideoTrack(
    const cricket::VideoReceiverInfo& video_receiver_info) const {
  auto* track = Lookup(video_track_by_receiver_info_, &video_receiver_info);
  return track ? *track : nullptr;
}

}  // namespace webrtc
