/*
 * Stands in for the audio processing submodules so that a test can see which calls the pipeline
 * makes, in what order, and can choose what they answer. A test owns one SubmoduleScript and
 * passes RecordingSubmodules(&script) as the factory; the fakes built from it all hold a pointer
 * to that script. Capture-side calls go to `calls`, drained render data goes to `render_items`,
 * and return values are read from the script at call time. The script must outlive the fakes,
 * which do not own it.
 */
#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_RECORDING_SUBMODULES_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_RECORDING_SUBMODULES_H_

#include <string>
#include <vector>

#include "webrtc/modules/audio_processing/audio_buffer.h"
#include "webrtc/modules/audio_processing/audio_processing_impl.h"

// Test fakes for every submodule slot: each call appends "<slot>.<call>" to
// one shared log; results and render item sizes are scripted.

namespace webrtc {

// State shared between the test and the fakes. Results can be changed between frames, because a
// fake reads them on each call instead of copying them when it is built.
struct SubmoduleScript {
  std::vector<std::string> calls;
  // Kept apart from `calls`, so the order between a render item and a capture call is not
  // recorded. Sizes count samples, not bytes.
  std::vector<std::pair<std::string, size_t>> render_items;  // drained items and their sizes
  int aec_result = 0;
  int aecm_result = 0;
  int agc_analyze_result = 0;
  int agc_process_result = 0;
  int agc_analog_level = 0;
  int ns_level_result = 0;  // what the noise suppression's SetLevel answers
  bool stream_has_echo = false;
  int system_delay_samples = 0;
  // Set by the echo canceller and voice detection fakes when a buffer has more than one band, and
  // not cleared by them. A test that checks several frames has to reset it itself.
  bool saw_split_audio = false;  // a capture stage saw 160-sample bands
  void Call(const std::string& name) { calls.push_back(name); }
};

// Processing is logged whether or not the fake is enabled, so an "aec.process" entry shows that
// the caller decided to run it. Apart from Enable, the setters accept their argument and drop it;
// the matching getters answer constants.
class RecordingEchoCancellation : public EchoCancellation {
 public:
  explicit RecordingEchoCancellation(SubmoduleScript* s) : s_(s) {}
  int Enable(bool enable) override {
    enabled_ = enable;
    return 0;
  }
  bool is_enabled() const override { return enabled_; }
  int EnableDriftCompensation(bool) override { return 0; }
  bool IsDriftCompensationEnabled() const override { return false; }
  void SetStreamDriftSamples(int) override {}
  int StreamDriftSamples() const override { return 0; }
  int SetSuppressionLevel(int) override { return 0; }
  int SetAecDelay(int) override { return 0; }
  int GetSuppressionLevel() const override { return 1; }
  int EnableMetrics(bool) override { return 0; }
  bool AreMetricsEnabled() const override { return false; }
  // The metrics getters return a non-zero code and leave their output arguments untouched.
  int GetMetrics(Metrics*) override { return -12; }
  int EnableDelayLogging(bool) override { return 0; }
  bool IsDelayLoggingEnabled() const override { return false; }
  int GetDelayMetrics(int*, int*) override { return -12; }
  int GetDelayMetrics(int*, int*, float*) override { return -12; }
  // There is no real core behind the fake, so callers get null.
  AecCore* GetCore() const override { return nullptr; }
  void Initialize(int, size_t, size_t, size_t) override { s_->Call("aec.init"); }
  void SetExtraOptions(const OptionConfig&) override {}
  int ProcessCaptureAudio(AudioBuffer* audio, int) override {
    s_->Call("aec.process");
    // Recorded before the scripted result is returned, so the flag is set even when the test makes
    // this stage fail.
    if (audio->num_bands() > 1) s_->saw_split_audio = true;
    return s_->aec_result;
  }
  void PackRenderAudio(const AudioBuffer*, size_t out, size_t rev,
                       std::vector<float>* packed) override {
    // The packed size depends only on the channel counts, not on the audio: 2 output and 1 reverse
    // channel give 160 * 2 * 1 = 320 zeros. That makes the size seen later in `render_items`
    // predictable.
    packed->assign(160 * out * rev, 0.f);
  }
  void ProcessRenderAudio(const float*, size_t size) override {
    s_->render_items.emplace_back("aec", size);
  }
  bool stream_has_echo() const override { return s_->stream_has_echo; }
  int system_delay_samples() const override { return s_->system_delay_samples; }
  bool IsExtendedFilterEnabled() const override { return false; }
  bool IsDelayAgnosticEnabled() const override { return false; }
  std::string ExperimentText() const override { return ""; }

 private:
  SubmoduleScript* const s_;
  bool enabled_ = false;
};

// Works like the echo canceller fake, but its Initialize is not logged and it does not look at the
// band count.
class RecordingEchoControlMobile : public EchoControlMobile {
 public:
  explicit RecordingEchoControlMobile(SubmoduleScript* s) : s_(s) {}
  int Enable(bool enable) override {
    enabled_ = enable;
    return 0;
  }
  bool is_enabled() const override { return enabled_; }
  int SetRoutingMode(int) override { return 0; }
  int GetRoutingMode() const override { return kSpeakerphone; }
  int ReapplyConfig() override { return 0; }
  int EnableComfortNoise(bool) override { return 0; }
  bool IsComfortNoiseEnabled() const override { return true; }
  int SetEchoPath(const void*, size_t) override { return 0; }
  int GetEchoPath(void*, size_t) const override { return -12; }
  void Initialize(int, size_t, size_t) override {}
  int ProcessCaptureAudio(AudioBuffer*, int) override {
    s_->Call("aecm.process");
    return s_->aecm_result;
  }
  void PackRenderAudio(const AudioBuffer*, size_t out, size_t rev,
                       std::vector<int16_t>* packed) override {
    // Same size rule as for the echo canceller, in 16-bit samples; the "aecm" label tells the two
    // queues apart in `render_items`.
    packed->assign(160 * out * rev, 0);
  }
  void ProcessRenderAudio(const int16_t*, size_t size) override {
    s_->render_items.emplace_back("aecm", size);
  }

 private:
  SubmoduleScript* const s_;
  bool enabled_ = false;
};

// Setters log their argument as part of the entry, such as "agc.mode 1", so a test can check
// values as well as order. They do not feed the getters: mode(), target_level_dbfs() and the
// others keep their constants whatever was set.
class RecordingGainControl : public CaptureGainControl {
 public:
  explicit RecordingGainControl(SubmoduleScript* s) : s_(s) {}
  int set_enabled(bool enable) override {
    enabled_ = enable;
    return 0;
  }
  bool enabled() const override { return enabled_; }
  int set_stream_analog_level(int level) override {
    s_->Call("agc.level " + std::to_string(level));
    return 0;
  }
  // Comes from the script and not from the last set_stream_analog_level call, so a test can play a
  // gain control that asks for a new volume.
  int analog_level() override { return s_->agc_analog_level; }
  int set_mode(int mode) override {
    s_->Call("agc.mode " + std::to_string(mode));
    return 0;
  }
  int mode() const override { return kAnalogAdaptive; }
  int set_target_level_dbfs(int level) override {
    s_->Call("agc.target " + std::to_string(level));
    return 0;
  }
  int target_level_dbfs() const override { return 3; }
  int set_compression_gain_db(int gain) override {
    s_->Call("agc.compression " + std::to_string(gain));
    return 0;
  }
  int compression_gain_db() const override { return 9; }
  int enable_limiter(bool enable) override {
    // The std::string is needed to start the concatenation, as two character pointers cannot be
    // added.
    s_->Call(std::string("agc.limiter ") + (enable ? "on" : "off"));
    return 0;
  }
  bool limiter_enabled() const override { return true; }
  int set_analog_level_range(int, int) override { return 0; }
  int analog_level_min() const override { return 0; }
  int analog_level_max() const override { return 255; }
  bool capture_saturated() const override { return false; }
  void Initialize(size_t, int) override {}
  void PackRenderAudio(AudioBuffer* audio, std::vector<int16_t>* packed) override {
    const int16_t* low = audio->mixed_low_pass_data();
    // Copies one band's worth of the mixed low band, so unlike the echo fakes the item size
    // follows the audio format.
    packed->assign(low, low + audio->num_frames_per_band());
  }
  void AnalyzeRenderAudio(const int16_t*, size_t size) override {
    s_->render_items.emplace_back("agc", size);
  }
  // Analysis and gain have separate scripted results, so a test can fail one step and check
  // whether the other still runs.
  int PrepareCaptureAudio(AudioBuffer*) override {
    s_->Call("agc.analyze");
    return s_->agc_analyze_result;
  }
  int ApplyCaptureGain(AudioBuffer*, bool) override {
    s_->Call("agc.process");
    return s_->agc_process_result;
  }

 private:
  SubmoduleScript* const s_;
  bool enabled_ = false;
};

// Level changes are logged with their value and can be made to fail through ns_level_result.
// Analysis and processing are logged as separate entries, which shows what the caller runs between
// them.
class RecordingNoiseSuppression : public NoiseSuppression {
 public:
  explicit RecordingNoiseSuppression(SubmoduleScript* s) : s_(s) {}
  int Enable(bool enable) override {
    enabled_ = enable;
    return 0;
  }
  bool is_enabled() const override { return enabled_; }
  int SetLevel(int level) override {
    s_->Call("ns.level " + std::to_string(level));
    return s_->ns_level_result;
  }
  int SetExtended(bool) override { return 0; }
  int Level() const override { return 1; }
  float SpeechProbability() const override { return 0.f; }
  // Returns 257 zeros whatever the sample rate.
  std::vector<float> NoiseEstimate() override { return std::vector<float>(257, 0.f); }
  void Initialize(size_t, int) override {}
  void AnalyzeCaptureAudio(AudioBuffer*) override { s_->Call("ns.analyze"); }
  void ProcessCaptureAudio(AudioBuffer*) override { s_->Call("ns.process"); }

 private:
  SubmoduleScript* const s_;
  bool enabled_ = false;
};

class RecordingVoiceDetection : public VoiceDetection {
 public:
  explicit RecordingVoiceDetection(SubmoduleScript* s) : s_(s) {}
  int Enable(bool enable) override {
    enabled_ = enable;
    return 0;
  }
  bool is_enabled() const override { return enabled_; }
  bool stream_has_voice() const override { return false; }
  int set_stream_has_voice(bool) override { return 0; }
  int set_likelihood(int) override { return 0; }
  int likelihood() const override { return 0; }
  int set_frame_size_ms(int) override { return 0; }
  int frame_size_ms() const override { return 10; }
  void Initialize(int) override {}
  void ProcessCaptureAudio(AudioBuffer* audio) override {
    s_->Call("vad.process");
    if (audio->num_bands() > 1) s_->saw_split_audio = true;
    // The call is logged either way, but the buffer is marked active only when the fake is
    // enabled, so a disabled detector leaves the activity as it was.
    if (enabled_) audio->set_activity(AudioFrame::kVadActive);
  }

 private:
  SubmoduleScript* const s_;
  bool enabled_ = false;
};

// Only ProcessStream reaches the log; RMS() answers 0 without leaving a trace.
class RecordingLevelEstimator : public LevelEstimator {
 public:
  explicit RecordingLevelEstimator(SubmoduleScript* s) : s_(s) {}
  int Enable(bool enable) override {
    enabled_ = enable;
    return 0;
  }
  bool is_enabled() const override { return enabled_; }
  int RMS() override { return 0; }
  void Initialize() override {}
  void ProcessStream(AudioBuffer*) override { s_->Call("le.process"); }

 private:
  SubmoduleScript* const s_;
  bool enabled_ = false;
};

// One class can serve several stages, since the name given at construction becomes the log prefix:
// "hpf" yields "hpf.init" and "hpf.process".
class RecordingCaptureStage : public CaptureStage {
 public:
  RecordingCaptureStage(SubmoduleScript* s, std::string name) : s_(s), name_(std::move(name)) {}
  void Initialize(size_t, int) override { s_->Call(name_ + ".init"); }
  void Process(AudioBuffer*) override { s_->Call(name_ + ".process"); }

 private:
  SubmoduleScript* const s_;
  const std::string name_;
};

// Has no enable flag, and ApplyConfig is ignored without an entry, so the log shows only
// initialisation and processing.
class RecordingLevelControl : public LevelControl {
 public:
  explicit RecordingLevelControl(SubmoduleScript* s) : s_(s) {}
  void Initialize(size_t, int) override { s_->Call("lc.init"); }
  void Process(AudioBuffer*) override { s_->Call("lc.process"); }
  void ApplyConfig(const AudioProcessing::Config::LevelController&) override {}

 private:
  SubmoduleScript* const s_;
};

// The two likelihoods differ, 0.25 and 0.5, so a test can tell if they are swapped on their way to
// the statistics.
class RecordingEchoDetector : public EchoDetector {
 public:
  explicit RecordingEchoDetector(SubmoduleScript* s) : s_(s) {}
  void Initialize() override {}
  void PackRenderAudio(const AudioBuffer* audio, std::vector<float>* packed) override {
    const float* render = audio->channels_const_f()[0];
    // Takes channel 0 only and the full frame, not one band, so the item size is num_frames()
    // whatever the channel count.
    packed->assign(render, render + audio->num_frames());
  }
  void AnalyzeRenderAudio(const float*, size_t size) override {
    s_->render_items.emplace_back("red", size);
  }
  void AnalyzeCaptureAudio(const float*, size_t) override { s_->Call("red.analyze"); }
  float echo_likelihood() const override { return 0.25f; }
  float echo_likelihood_recent_max() const override { return 0.5f; }

 private:
  SubmoduleScript* const s_;
};

// Builds a fresh set of fakes, owned by the returned struct, around the caller's script.
inline ApmSubmodules MakeRecordingSubmodules(SubmoduleScript* s) {
  ApmSubmodules m;
  m.echo_cancellation.reset(new RecordingEchoCancellation(s));
  m.echo_control_mobile.reset(new RecordingEchoControlMobile(s));
  m.gain_control.reset(new RecordingGainControl(s));
  m.noise_suppression.reset(new RecordingNoiseSuppression(s));
  m.voice_detection.reset(new RecordingVoiceDetection(s));
  m.level_estimator.reset(new RecordingLevelEstimator(s));
  m.residual_echo_detector.reset(new RecordingEchoDetector(s));
  m.level_controller.reset(new RecordingLevelControl(s));
  // This slot holds a maker function, not an object, so each call yields a new stage that logs to
  // the same script. The lambda keeps the raw pointer, so the script must also outlive the
  // function.
  m.make_high_pass_filter = [s] {
    return std::unique_ptr<CaptureStage>(new RecordingCaptureStage(s, "hpf"));
  };
  return m;
}

inline ApmSubmodulesFactory RecordingSubmodules(SubmoduleScript* s) {
  // The two locks are ignored, as the fakes do no locking of their own. Calling the factory again
  // gives new fakes but continues the same log.
  return [s](rtc::CriticalSection*, rtc::CriticalSection*) { return MakeRecordingSubmodules(s); };
}

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_RECORDING_SUBMODULES_H_
