#ifndef UA_AUDIO_FILE_AUDIO_CODEC_TYPES_H_
#define UA_AUDIO_FILE_AUDIO_CODEC_TYPES_H_

#include <stdint.h>

// Recording codec codes.
enum AudioCodecType : int32_t {
  kAudioCodecAac = 0x1001,
  kAudioCodecPcm = 0x1003,
  kAudioCodecWav = 0x1004,
};

// A PCM stream's description.
struct AudioPcmFormat {
  int16_t channels = 1;
  int16_t bits_per_sample = 16;
  int32_t sample_rate = 0;
};

// What an audio encoder is initialised with.
struct AudioEncoderConfig {
  int32_t input_codec = kAudioCodecPcm;
  int32_t codec = kAudioCodecAac;
  int16_t channels = 1;
  int16_t bits_per_sample = 16;
  int32_t sample_rate = 0;
  // 1, 2 or 3; informational.
  int32_t quality_level = 1;
  int32_t bitrate = 0;
};

#endif  // UA_AUDIO_FILE_AUDIO_CODEC_TYPES_H_
