#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_VOLUME_CALLBACKS_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_VOLUME_CALLBACKS_H_

namespace webrtc {

// How the analog AGC manager reads and sets the microphone level.
class VolumeCallbacks {
 public:
  virtual ~VolumeCallbacks() = default;
  virtual void SetMicVolume(int volume) = 0;
  virtual int GetMicVolume() = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_VOLUME_CALLBACKS_H_
