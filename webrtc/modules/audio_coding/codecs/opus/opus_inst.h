#ifndef WEBRTC_MODULES_AUDIO_CODING_CODECS_OPUS_OPUS_INST_H_
#define WEBRTC_MODULES_AUDIO_CODING_CODECS_OPUS_OPUS_INST_H_

#include <opus.h>
#include <stddef.h>
#include <stdint.h>

#include <vector>

struct OpusEncInst {
  OpusEncoder* encoder = nullptr;
  size_t channels = 0;
  int in_dtx_mode = 0;
  // libopus keeps its pitch and mode to itself, so a decoder fed the
  // packets reads the pitch back, and the TOC byte tells the mode.
  OpusDecoder* shadow_decoder = nullptr;
  std::vector<int16_t> shadow_output;
  // Whether the last frame given to the encoder was all zeros.
  bool last_input_silent = false;
  float pitch_activity[2] = {0.0f, 0.0f};
  int last_celt_only = 0;
};

struct OpusDecInst {
  OpusDecoder* decoder = nullptr;
  int prev_decoded_samples = 0;
  size_t channels = 0;
  int in_dtx_mode = 0;
  int sample_rate = 0;
};

// A decoded frame whose peak is at most this is silence.
constexpr int16_t kOpusSquelchPeak = 15;

// Zeroes a decoded frame of count samples (all channels) when it is silence.
// The whole frame: the first samples-per-channel interleaved samples would
// cover only half a stereo frame's time.
void WebRtcOpus_SquelchQuietFrame(int16_t* samples, size_t count);

#endif  // WEBRTC_MODULES_AUDIO_CODING_CODECS_OPUS_OPUS_INST_H_
