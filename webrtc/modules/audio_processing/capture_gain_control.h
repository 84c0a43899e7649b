#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_CAPTURE_GAIN_CONTROL_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_CAPTURE_GAIN_CONTROL_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "webrtc/modules/audio_processing/gain_control.h"

namespace webrtc {

class AudioBuffer;

// The gain control slot of the module: the public interface and the calls
// the module makes on its capture and render roads.
class CaptureGainControl : public GainControl {
 public:
  ~CaptureGainControl() override = default;

  // On every format change.
  virtual void Initialize(size_t num_proc_channels, int sample_rate_hz) = 0;
  // Render road: the render frame's mixed low band.
  virtual void PackRenderAudio(AudioBuffer* render, std::vector<int16_t>* packed) = 0;
  // Capture side, for each packed render frame handed over.
  virtual void AnalyzeRenderAudio(const int16_t* packed, size_t length) = 0;
  // Before the analog AGC manager; 0 or -1.
  virtual int PrepareCaptureAudio(AudioBuffer* capture) = 0;
  // After it; 0, -11 (no level reported in analog mode) or -1.
  virtual int ApplyCaptureGain(AudioBuffer* capture, bool stream_has_echo) = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_CAPTURE_GAIN_CONTROL_H_
