#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_AEC_DUMP_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_AEC_DUMP_H_

#include <stddef.h>

#include "webrtc/modules/audio_processing/include/apm_config_record.h"

namespace webrtc {

class AudioFrame;

// A debug recorder of the audio processing module: it is handed copies of
// what the module sees and keeps them in a format of its own. The module
// calls it under its capture lock (capture frames, settings, formats) or
// its render lock (render frames), never both sides at once for one call.
class AecDump {
 public:
  // The four stream formats: rates, then channel counts.
  struct Formats {
    int capture_input_rate = 0;
    int capture_output_rate = 0;
    int render_input_rate = 0;
    int render_output_rate = 0;
    size_t capture_input_channels = 0;
    size_t capture_output_channels = 0;
    size_t render_input_channels = 0;
    size_t render_output_channels = 0;
  };

  // What the capture processing of one frame starts from.
  struct CaptureState {
    int stream_delay_ms = 0;
    int drift_samples = 0;
    int analog_level = 0;
    bool key_pressed = false;
  };

  virtual ~AecDump() = default;

  // The submodules' switches: on attach, then before a capture frame
  // whenever they changed.
  virtual void WriteSettings(const ApmConfigRecord& settings) = 0;
  virtual void WriteFormats(const Formats& formats) = 0;

  // One capture frame: its input and state, then, after processing, its
  // output and the message that closes it.
  virtual void AddCaptureInput(const AudioFrame& frame) = 0;
  virtual void AddCaptureInput(const float* const* channels, size_t num_channels,
                               size_t num_frames) = 0;
  virtual void AddCaptureState(const CaptureState& state) = 0;
  virtual void AddCaptureOutput(const AudioFrame& frame) = 0;
  virtual void AddCaptureOutput(const float* const* channels, size_t num_channels,
                                size_t num_frames) = 0;
  virtual void WriteCaptureMessage() = 0;

  // One render frame, before processing.
  virtual void WriteRenderFrame(const AudioFrame& frame) = 0;
  virtual void WriteRenderFrame(const float* const* channels, size_t num_channels,
                                size_t num_frames) = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_AEC_DUMP_H_
