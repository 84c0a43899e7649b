#ifndef WEBRTC_MODULES_AUDIO_CODING_CODECS_OPUS_AUDIO_DYNAMIC_CONTROL_H_
#define WEBRTC_MODULES_AUDIO_CODING_CODECS_OPUS_AUDIO_DYNAMIC_CONTROL_H_

#include <atomic>

namespace webrtc {

// The process-wide audio bitrate controller of loss protection, as the Opus
// encoder sees it. Its bitrate is -1 until the bandwidth allocation has first
// computed one.
class AudioDynamicControl {
 public:
  virtual ~AudioDynamicControl() = default;
  virtual int GetAudioBitrate() const = 0;
};

// The installed controller (not owned), or null while loss protection has
// none running; the encoders then keep their own bitrate.
inline std::atomic<AudioDynamicControl*> AudioDynamicControlGlobal{nullptr};

// The SDK core's qos_optimize_h5 switch (bit 16 of its video encoder
// strategy), mirrored here for the encoders; 0 until the core sets it.
inline std::atomic<int> QosOptimizeH5Global{0};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_CODECS_OPUS_AUDIO_DYNAMIC_CONTROL_H_
