#ifndef WEBRTC_PC_MEDIASTREAMOBSERVER_H_
#define WEBRTC_PC_MEDIASTREAMOBSERVER_H_

#include <string>
#include <vector>

#include "webrtc/api/mediastreaminterface.h"
#include "webrtc/rtc_base/sigslot.h"

namespace webrtc {

// Watches one stream and turns changes of its track lists into signals of
// (track, stream), comparing tracks by exact id: per change, removed audio,
// added audio, removed video, added video. Signalling thread.
class MediaStreamObserver : public ChangeObserver {
 public:
  explicit MediaStreamObserver(MediaStreamInterface* stream);
  MediaStreamObserver(const MediaStreamObserver&) = delete;
  MediaStreamObserver& operator=(const MediaStreamObserver&) = delete;
  ~MediaStreamObserver() override;

  const MediaStreamInterface* stream() const { return stream_.get(); }
  // Whether the watched stream has the label of |stream|.
  bool Watches(const MediaStreamInterface* stream) const {
    return stream_->label() == stream->label();
  }

  void OnChanged() override;

  sigslot::signal2<AudioTrackInterface*, MediaStreamInterface*>
      SignalAudioTrackAdded;
  sigslot::signal2<AudioTrackInterface*, MediaStreamInterface*>
      SignalAudioTrackRemoved;
  sigslot::signal2<VideoTrackInterface*, MediaStreamInterface*>
      SignalVideoTrackAdded;
  sigslot::signal2<VideoTrackInterface*, MediaStreamInterface*>
      SignalVideoTrackRemoved;

 private:
  const rtc::scoped_refptr<MediaStreamInterface> stream_;
  AudioTrackVector cached_audio_tracks_;
  VideoTrackVector cached_video_tracks_;
};

}  // namespace webrtc

#endif  // WEBRTC_PC_MEDIASTREAMOBSERVER_H_
