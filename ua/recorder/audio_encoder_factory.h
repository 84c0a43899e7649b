#ifndef UA_RECORDER_AUDIO_ENCODER_FACTORY_H_
#define UA_RECORDER_AUDIO_ENCODER_FACTORY_H_

#include "ua/recorder/ff_audio_encoder.h"

// Makes and destroys the FFmpeg audio encoders.
class AudioEncoderFactory {
 public:
  AudioEncoderFactory() = default;
  virtual ~AudioEncoderFactory() = default;
  AudioEncoderFactory(const AudioEncoderFactory&) = delete;
  AudioEncoderFactory& operator=(const AudioEncoderFactory&) = delete;

  // A new, uninitialised encoder whatever the type (only Init checks the codec).
  virtual FFAudioEncoder* CreateAudioEncoder(int type);
  virtual void DestroyAudioEncoder(FFAudioEncoder* encoder);
  virtual const char* Name() const { return "FFmpegAudioEncoder"; }
  bool available() const { return available_; }

 private:
  bool available_ = true;
};

#endif  // UA_RECORDER_AUDIO_ENCODER_FACTORY_H_
