#ifndef WEBRTC_API_AUDIO_CODECS_AUDIO_ENCODER_FORMAT_SWITCHES_H_
#define WEBRTC_API_AUDIO_CODECS_AUDIO_ENCODER_FORMAT_SWITCHES_H_

#include <atomic>

namespace webrtc {

// Which Opus formats the built-in encoder factory offers; all off (every
// rate offered) unless set. The media provider leaves them off: the engine
// mode's one rate (16 kHz in the default mode) would leave a peer that takes
// Opus only at RFC 7587's 48 kHz no Opus to answer.
struct AudioEncoderFormatSwitches {
  std::atomic<bool> opus_nb_only{false};
  std::atomic<bool> opus_wb_only{false};
  std::atomic<bool> opus_fb_only{false};
  std::atomic<bool> opus_stereo_only{false};

  // From the engine mode (0 low, 1 basic, 16 high quality, 17 stereo high
  // quality) and the web-compatibility flag.
  void SetFrom(int engine_mode, bool web_compatible) {
    const bool fb = engine_mode == 16 || engine_mode == 17 || web_compatible;
    opus_nb_only = engine_mode == 0;
    opus_fb_only = fb;
    opus_wb_only = !fb && engine_mode != 0;
    opus_stereo_only = engine_mode == 17;
  }
};

inline AudioEncoderFormatSwitches AudioEncoderFormatSwitchesGlobal;

}  // namespace webrtc

#endif  // WEBRTC_API_AUDIO_CODECS_AUDIO_ENCODER_FORMAT_SWITCHES_H_
