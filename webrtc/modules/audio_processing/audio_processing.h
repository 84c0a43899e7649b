#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_AUDIO_PROCESSING_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_AUDIO_PROCESSING_H_

#include <stddef.h>
#include <stdio.h>

#include <memory>
#include <string>

#include "webrtc/modules/audio_processing/aec_dump.h"
#include "webrtc/modules/audio_processing/stream_config.h"
#include "webrtc/rtc_base/refcount.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

namespace webrtc {

class AudioFrame;
class EchoCancellation;
class EchoControlMobile;
class GainControl;
class LevelEstimator;
class NoiseSuppression;
class OptionConfig;
class VoiceDetection;

// The four stream formats: capture input and output, render input and output.
struct ProcessingConfig {
  enum StreamName { kInputStream, kOutputStream, kReverseInputStream, kReverseOutputStream };
  StreamConfig streams[4];

  StreamConfig& input_stream() { return streams[kInputStream]; }
  StreamConfig& output_stream() { return streams[kOutputStream]; }
  StreamConfig& reverse_input_stream() { return streams[kReverseInputStream]; }
  StreamConfig& reverse_output_stream() { return streams[kReverseOutputStream]; }
  const StreamConfig& input_stream() const { return streams[kInputStream]; }
  const StreamConfig& output_stream() const { return streams[kOutputStream]; }
  const StreamConfig& reverse_input_stream() const { return streams[kReverseInputStream]; }
  const StreamConfig& reverse_output_stream() const { return streams[kReverseOutputStream]; }

  bool operator==(const ProcessingConfig& other) const {
    for (int i = 0; i < 4; ++i) {
      if (streams[i] != other.streams[i]) return false;
    }
    return true;
  }
  bool operator!=(const ProcessingConfig& other) const { return !(*this == other); }
};

// The echo statistics, delay figures and residual echo likelihood.
struct ApmStatistics {
  struct Statistic {
    float instant = -100.f;
    float average = -100.f;
    float maximum = -100.f;
    float minimum = -100.f;
  };
  Statistic residual_echo_return_loss;
  Statistic echo_return_loss;
  Statistic echo_return_loss_enhancement;
  Statistic a_nlp;
  float divergent_filter_fraction = -1.f;
  int delay_median = -1;
  int delay_standard_deviation = -1;
  float fraction_poor_delays = -1.f;
  float residual_echo_likelihood = -1.f;
  float residual_echo_likelihood_recent_max = -1.f;
};

// Cleans 10 ms capture frames, using the played-out (render) frames as the
// echo reference. Capture calls come from one thread, render calls from
// another, configuration from any; the render lock is taken before the
// capture lock wherever both are needed.
class AudioProcessing : public rtc::RefCountInterface {
 public:
  enum Error {
    kNoError = 0,
    kUnspecifiedError = -1,
    kUnsupportedFunctionError = -4,
    kNullPointerError = -5,
    kBadParameterError = -6,
    kBadSampleRateError = -7,
    kBadDataLengthError = -8,
    kBadNumberChannelsError = -9,
    kStreamParameterNotSetError = -11,
    kNotEnabledError = -12,
    kBadStreamParameterWarning = -13,
  };
  enum ChannelLayout { kMono, kStereo, kMonoAndKeyboard, kStereoAndKeyboard };
  enum NativeRate { kSampleRate8kHz = 8000, kSampleRate16kHz = 16000, kSampleRate32kHz = 32000,
                    kSampleRate48kHz = 48000 };

  struct Config {
    struct LevelController {
      bool enabled = false;
      float initial_peak_level_dbfs = -6.0206f;
      bool Validate() const;
      std::string ToString() const;
    } level_controller;
    struct ResidualEchoDetector {
      bool enabled = true;
    } residual_echo_detector;
    struct HighPassFilter {
      bool enabled = false;
    } high_pass_filter;
    struct EchoCanceller3 {
      bool enabled = false;
    } echo_canceller3;
    struct GainController2 {
      bool enabled = false;
    } gain_controller2;
  };

  // The high-pass filter's switch; it changes the module's configuration.
  class HighPassFilter {
   public:
    virtual int Enable(bool enable) = 0;
    virtual bool is_enabled() const = 0;

   protected:
    virtual ~HighPassFilter() = default;
  };

  // A module with an empty option set, or with the caller's options (read
  // during creation; the caller keeps them).
  static rtc::scoped_refptr<AudioProcessing> Create();
  static rtc::scoped_refptr<AudioProcessing> Create(const OptionConfig& options);

  virtual int Initialize() = 0;
  virtual int Initialize(const ProcessingConfig& processing_config) = 0;
  virtual int Initialize(int capture_input_sample_rate_hz, int capture_output_sample_rate_hz,
                         int render_sample_rate_hz, ChannelLayout capture_input_layout,
                         ChannelLayout capture_output_layout, ChannelLayout render_input_layout) = 0;
  virtual void ApplyConfig(const Config& config) = 0;
  virtual void SetExtraOptions(const OptionConfig& options) = 0;

  virtual int proc_sample_rate_hz() const = 0;
  virtual int proc_split_sample_rate_hz() const = 0;
  virtual size_t num_input_channels() const = 0;
  virtual size_t num_proc_channels() const = 0;
  virtual size_t num_output_channels() const = 0;
  virtual size_t num_reverse_channels() const = 0;
  virtual void set_output_will_be_muted(bool muted) = 0;

  virtual int ProcessStream(AudioFrame* frame) = 0;
  // How long the capture path holds back what it processes, in ms at the
  // current format and switches: a processed frame holds the input of that
  // long before (its capture time is its input's less this).
  virtual int capture_delay_ms() const { return 0; }
  virtual int ProcessStream(const float* const* src, size_t samples_per_channel,
                            int input_sample_rate_hz, ChannelLayout input_layout,
                            int output_sample_rate_hz, ChannelLayout output_layout,
                            float* const* dest) = 0;
  virtual int ProcessStream(const float* const* src, const StreamConfig& input_config,
                            const StreamConfig& output_config, float* const* dest) = 0;
  virtual int ClearAecRenderQueue() = 0;
  virtual int ProcessReverseStream(AudioFrame* frame) = 0;
  virtual int AnalyzeReverseStream(const float* const* data, size_t samples_per_channel,
                                   int sample_rate_hz, ChannelLayout layout) = 0;
  virtual int ProcessReverseStream(const float* const* src, const StreamConfig& input_config,
                                   const StreamConfig& output_config, float* const* dest) = 0;

  // Adds delay_offset_ms, clamps to [0, 500]; -13 when it clamped.
  virtual int set_stream_delay_ms(int delay) = 0;
  virtual int stream_delay_ms() const = 0;
  virtual bool was_stream_delay_set() const = 0;
  virtual void set_stream_key_pressed(bool key_pressed) = 0;
  virtual void set_delay_offset_ms(int offset) = 0;
  virtual int delay_offset_ms() const = 0;

  // Hands the module a debug recorder (the previous one is destroyed): it
  // gets the settings and the formats at once, then every frame.
  virtual void AttachAecDump(std::unique_ptr<AecDump> aec_dump) = 0;
  // Takes the recorder out and destroys it.
  virtual void DetachAecDump() = 0;

  // Recording to a file is not supported: -5 for a null argument, else -4,
  // and nothing is kept or opened. Stopping detaches any recorder and
  // answers -4.
  virtual int StartDebugRecording(const char* filename, int64_t max_log_size_bytes) = 0;
  virtual int StartDebugRecording(FILE* handle, int64_t max_log_size_bytes) = 0;
  virtual int StartDebugRecording(FILE* handle) = 0;
  virtual int StartDebugRecordingForPlatformFile(int file_descriptor) = 0;
  virtual int StopDebugRecording() = 0;

  virtual void UpdateHistogramsOnCallEnd() = 0;
  // Forgets the delay jumps and the capture levels counted so far, without
  // reporting them: for a restart of the echo canceller within a call.
  virtual void ResetStatistics() = 0;
  virtual ApmStatistics GetStatistics() const = 0;

  virtual EchoCancellation* echo_cancellation() const = 0;
  virtual EchoControlMobile* echo_control_mobile() const = 0;
  virtual GainControl* gain_control() const = 0;
  virtual HighPassFilter* high_pass_filter() const = 0;
  virtual LevelEstimator* level_estimator() const = 0;
  virtual NoiseSuppression* noise_suppression() const = 0;
  virtual VoiceDetection* voice_detection() const = 0;
  virtual Config GetConfig() const = 0;

 protected:
  ~AudioProcessing() override = default;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_AUDIO_PROCESSING_H_
