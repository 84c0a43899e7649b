#include "ua/recorder/audio_encoder_factory.h"

#include "ua/recorder/recorder_log.h"

FFAudioEncoder* AudioEncoderFactory::CreateAudioEncoder(int type) {
  RECORDER_LOG(LS_INFO, "AudioEncoderFactory") << "Create audio encoder type :" << type;
  return new FFAudioEncoder();
}

void AudioEncoderFactory::DestroyAudioEncoder(FFAudioEncoder* encoder) {
  RECORDER_LOG(LS_INFO, "AudioEncoderFactory") << "Destroy audio encoder";
  delete encoder;
}
