#ifndef WEBRTC_PC_TRACKMEDIAINFOMAP_H_
#define WEBRTC_PC_TRACKMEDIAINFOMAP_H_

#include <map>
#include <memory>
#include <vector>

#include "webrtc/api/mediastreaminterface.h"
#include "webrtc/api/rtpreceiverinterface.h"
#include "webrtc/api/rtpsenderinterface.h"
#include "webrtc/media/base/mediachannel.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

namespace webrtc {

// Pairs the media statistics of a peer connection's voice and video
// channels with the tracks they belong to, both ways. Built once per
// statistics request on the signalling thread; read-only afterwards. Tracks
// and infos are keyed by identity; the info pointers point into the owned
// media infos and live as long as the map.
class TrackMediaInfoMap {
 public:
  // Takes over both media infos (either may be null) and pairs their
  // streams with the senders' tracks by SSRC and the receivers' tracks by
  // the SSRCs of their encodings. A receiver whose encoding names no SSRC
  // takes every receive stream that no track claims.
  TrackMediaInfoMap(
      std::unique_ptr<cricket::VoiceMediaInfo> voice_media_info,
      std::unique_ptr<cricket::VideoMediaInfo> video_media_info,
      const std::vector<rtc::scoped_refptr<RtpSenderInterface>>& rtp_senders,
      const std::vector<rtc::scoped_refptr<RtpReceiverInterface>>&
          rtp_receivers);
  TrackMediaInfoMap(const TrackMediaInfoMap&) = delete;
  TrackMediaInfoMap& operator=(const TrackMediaInfoMap&) = delete;

  const cricket::VoiceMediaInfo* voice_media_info() const {
    return voice_media_info_.get();
  }
  const cricket::VideoMediaInfo* video_media_info() const {
    return video_media_info_.get();
  }

  // The send streams a local track feeds, or null.
  const std::vector<cricket::VoiceSenderInfo*>* GetVoiceSenderInfos(
      const AudioTrackInterface& local_audio_track) const;
  const std::vector<cricket::VideoSenderInfo*>* GetVideoSenderInfos(
      const VideoTrackInterface& local_video_track) const;
  // The receive stream of a remote track, or null.
  const cricket::VoiceReceiverInfo* GetVoiceReceiverInfo(
      const AudioTrackInterface& remote_audio_track) const;
  const cricket::VideoReceiverInfo* GetVideoReceiverInfo(
      const VideoTrackInterface& remote_video_track) const;

  // A new reference to the track of a stream, or null.
  rtc::scoped_refptr<AudioTrackInterface> GetAudioTrack(
      const cricket::VoiceSenderInfo& voice_sender_info) const;
  rtc::scoped_refptr<AudioTrackInterface> GetAudioTrack(
      const cricket::VoiceReceiverInfo& voice_receiver_info) const;
  rtc::scoped_refptr<VideoTrackInterface> GetVideoTrack(
      const cricket::VideoSenderInfo& video_sender_info) const;
  rtc::scoped_refptr<VideoTrackInterface> GetVideoTrack(
      const cricket::VideoReceiverInfo& video_receiver_info) const;

 private:
  std::unique_ptr<cricket::VoiceMediaInfo> voice_media_info_;
  std::unique_ptr<cricket::VideoMediaInfo> video_media_info_;
  std::map<const AudioTrackInterface*, std::vector<cricket::VoiceSenderInfo*>>
      voice_infos_by_local_track_;
  std::map<const AudioTrackInterface*, cricket::VoiceReceiverInfo*>
      voice_info_by_remote_track_;
  std::map<const VideoTrackInterface*, std::vector<cricket::VideoSenderInfo*>>
      video_infos_by_local_track_;
  std::map<const VideoTrackInterface*, cricket::VideoReceiverInfo*>
      video_info_by_remote_track_;
  std::map<const cricket::VoiceSenderInfo*,
           rtc::scoped_refptr<AudioTrackInterface>>
      audio_track_by_sender_info_;
  std::map<const cricket::VoiceReceiverInfo*,
           rtc::scoped_refptr<AudioTrackInterface>>
      audio_track_by_receiver_info_;
  std::map<const cricket::VideoSenderInfo*,
           rtc::scoped_refptr<VideoTrackInterface>>
      video_track_by_sender_info_;
  std::map<const cricket::VideoReceiverInfo*,
           rtc::scoped_refptr<VideoTrackInterface>>
      video_track_by_receiver_info_;
};

}  // namespace webrtc

#endif  // WEBRTC_PC_TRACKMEDIAINFOMAP_H_
