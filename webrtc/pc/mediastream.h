#ifndef WEBRTC_PC_MEDIASTREAM_H_
#define WEBRTC_PC_MEDIASTREAM_H_

#include <string>

#include "webrtc/api/mediastreaminterface.h"
#include "webrtc/api/notifier.h"

namespace webrtc {

// The stream label and track ids this system gives its local media.
extern const char kQuorixStreamLabel[];
extern const char kQuorixAudioTrackId[];
extern const char kQuorixCameraTrackId[];
extern const char kQuorixCameraLargeTrackId[];
extern const char kQuorixCameraSmallTrackId[];
extern const char kQuorixCameraSuperTrackId[];
extern const char kQuorixScreenShareTrackId[];

// Audio and video tracks under a label. Signalling thread.
//
// Track lookups follow the camera rule: a track whose id is exactly
// "quorix_video_camera" answers every id containing it (the camera's size
// variants are one track here), so it also wins over an exact match later
// in the list; any other track answers only its exact id. Adding and
// removing tracks use the same lookup.
class MediaStream : public Notifier<MediaStreamInterface> {
 public:
  static rtc::scoped_refptr<MediaStream> Create(const std::string& label);

  std::string label() const override { return label_; }
  AudioTrackVector GetAudioTracks() override { return audio_tracks_; }
  VideoTrackVector GetVideoTracks() override { return video_tracks_; }
  rtc::scoped_refptr<AudioTrackInterface> FindAudioTrack(
      const std::string& track_id) override;
  rtc::scoped_refptr<VideoTrackInterface> FindVideoTrack(
      const std::string& track_id) override;
  bool AddTrack(AudioTrackInterface* track) override;
  bool AddTrack(VideoTrackInterface* track) override;
  bool RemoveTrack(AudioTrackInterface* track) override;
  bool RemoveTrack(VideoTrackInterface* track) override;

 protected:
  explicit MediaStream(const std::string& label) : label_(label) {}

 private:
  template <typename TrackVector, typename Track>
  bool AddTrack(TrackVector* tracks, Track* track);
  template <typename TrackVector>
  bool RemoveTrack(TrackVector* tracks, MediaStreamTrackInterface* track);

  const std::string label_;
  AudioTrackVector audio_tracks_;
  VideoTrackVector video_tracks_;
};

}  // namespace webrtc

#endif  // WEBRTC_PC_MEDIASTREAM_H_
