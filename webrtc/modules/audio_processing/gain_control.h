#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_GAIN_CONTROL_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_GAIN_CONTROL_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace webrtc {

class AudioBuffer;

// The gain control slot: the analog level the caller sets before a capture
// frame and reads after it, and the module's capture and render calls.
class GainControl {
 public:
  virtual ~GainControl() = default;

  virtual int Enable(bool enable) = 0;
  virtual bool is_enabled() const = 0;
  virtual int set_stream_analog_level(int level) = 0;
  virtual int stream_analog_level() = 0;

  virtual void Initialize(size_t num_proc_channels, int sample_rate_hz) = 0;
  virtual int AnalyzeCaptureAudio(AudioBuffer* audio) = 0;
  virtual int ProcessCaptureAudio(AudioBuffer* audio, bool stream_has_echo) = 0;
  // Packs the render frame's mixed low band.
  virtual void PackRenderAudio(AudioBuffer* audio, std::vector<int16_t>* packed) = 0;
  virtual void ProcessRenderAudio(const int16_t* packed, size_t size) = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_GAIN_CONTROL_H_
