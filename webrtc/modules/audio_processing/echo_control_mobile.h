#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_ECHO_CONTROL_MOBILE_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_ECHO_CONTROL_MOBILE_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace webrtc {

class AudioBuffer;

// The mobile echo control slot; it runs only while the echo canceller is off.
class EchoControlMobile {
 public:
  virtual ~EchoControlMobile() = default;

  virtual int Enable(bool enable) = 0;
  virtual bool is_enabled() const = 0;

  virtual void Initialize(int split_rate_hz, size_t num_reverse_channels,
                          size_t num_output_channels) = 0;
  virtual int ProcessCaptureAudio(AudioBuffer* audio, int stream_delay_ms) = 0;
  virtual void PackRenderAudio(const AudioBuffer* audio, size_t num_output_channels,
                               size_t num_reverse_channels, std::vector<int16_t>* packed) = 0;
  virtual void ProcessRenderAudio(const int16_t* packed, size_t size) = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_ECHO_CONTROL_MOBILE_H_
