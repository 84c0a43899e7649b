/*
 * Declares the AudioProcessing implementation, which takes captured and rendered audio and runs it
 * through echo, noise, gain and level submodules. Create gets the submodules from a factory that
 * is handed the module's two locks. Render calls pack their audio into queues, and a capture call
 * drains those queues into the submodules; a render call drains them itself when one is full. A
 * new format or a changed switch re-initialises the module on the next frame, and an attached
 * recorder is told of formats, settings and frames along the way.
 */
#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_AUDIO_PROCESSING_IMPL_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_AUDIO_PROCESSING_IMPL_H_

#include <functional>
#include <memory>
#include <vector>

#include "webrtc/common_audio/audio_converter/audio_converter.h"
#include "webrtc/modules/audio_processing/agc_manager_direct.h"
#include "webrtc/modules/audio_processing/audio_buffer.h"
#include "webrtc/modules/audio_processing/audio_processing.h"
#include "webrtc/modules/audio_processing/capture_stage.h"
#include "webrtc/modules/audio_processing/echo_cancellation.h"
#include "webrtc/modules/audio_processing/echo_control_mobile.h"
#include "webrtc/modules/audio_processing/echo_detector.h"
#include "webrtc/modules/audio_processing/experimental_agc_gain_control_proxy.h"
#include "webrtc/modules/audio_processing/frame_swap_queue.h"
#include "webrtc/modules/audio_processing/capture_gain_control.h"
#include "webrtc/modules/audio_processing/level_control.h"
#include "webrtc/modules/audio_processing/level_estimator.h"
#include "webrtc/modules/audio_processing/noise_suppression.h"
#include "webrtc/modules/audio_processing/rms_level_meter.h"
#include "webrtc/modules/audio_processing/transient/transient_suppressor.h"
#include "webrtc/modules/audio_processing/voice_detection.h"
#include "webrtc/rtc_base/criticalsection.h"

namespace webrtc {

// The submodules a module is built with: the stand-ins in production,
// recording fakes in tests.
struct ApmSubmodules {
  // The unique_ptr members make the struct move-only, so a factory hands over ownership of the
  // submodules by returning it.
  std::unique_ptr<EchoCancellation> echo_cancellation;
  std::unique_ptr<EchoControlMobile> echo_control_mobile;
  std::unique_ptr<CaptureGainControl> gain_control;
  std::unique_ptr<NoiseSuppression> noise_suppression;
  std::unique_ptr<VoiceDetection> voice_detection;
  std::unique_ptr<LevelEstimator> level_estimator;
  std::unique_ptr<EchoDetector> residual_echo_detector;
  std::unique_ptr<LevelControl> level_controller;
  // Makes a high-pass filter bank each time the filter is (re)built.
  std::function<std::unique_ptr<CaptureStage>()> make_high_pass_filter;

  // The submodules guard their state with the module's capture lock (the
  // echo cancellers also with its render lock).
  static ApmSubmodules Production(rtc::CriticalSection* render_lock,
                                  rtc::CriticalSection* capture_lock);
};

// Builds a module's submodules once its locks exist.
using ApmSubmodulesFactory = std::function<ApmSubmodules(rtc::CriticalSection* render_lock,
                                                         rtc::CriticalSection* capture_lock)>;

// Capture calls and render calls may come from different threads. Re-initialisation holds both
// render_lock_ and capture_lock_, so code holding either lock cannot see the formats half changed.
class AudioProcessingImpl : public AudioProcessing {
 public:
  // A module over the given submodules, initialised once.
  static rtc::scoped_refptr<AudioProcessing> Create(const OptionConfig& options,
                                                    const ApmSubmodulesFactory& submodules);

  AudioProcessingImpl(const OptionConfig& options, const ApmSubmodulesFactory& submodules);
  ~AudioProcessingImpl() override;

  int Initialize() override;
  int Initialize(const ProcessingConfig& processing_config) override;
  int Initialize(int capture_input_sample_rate_hz, int capture_output_sample_rate_hz,
                 int render_sample_rate_hz, ChannelLayout capture_input_layout,
                 ChannelLayout capture_output_layout, ChannelLayout render_input_layout) override;
  void ApplyConfig(const Config& config) override;
  void SetExtraOptions(const OptionConfig& options) override;

  int proc_sample_rate_hz() const override;
  int proc_split_sample_rate_hz() const override;
  // Reads under the capture lock, because a render call on another thread may be re-initialising
  // the module at that moment.
  int capture_delay_ms() const override;
  size_t num_input_channels() const override;
  size_t num_proc_channels() const override;
  size_t num_output_channels() const override;
  size_t num_reverse_channels() const override;
  void set_output_will_be_muted(bool muted) override;

  int ProcessStream(AudioFrame* frame) override;
  int ProcessStream(const float* const* src, size_t samples_per_channel, int input_sample_rate_hz,
                    ChannelLayout input_layout, int output_sample_rate_hz,
                    ChannelLayout output_layout, float* const* dest) override;
  int ProcessStream(const float* const* src, const StreamConfig& input_config,
                    const StreamConfig& output_config, float* const* dest) override;
  int ClearAecRenderQueue() override;
  int ProcessReverseStream(AudioFrame* frame) override;
  int AnalyzeReverseStream(const float* const* data, size_t samples_per_channel,
                           int sample_rate_hz, ChannelLayout layout) override;
  int ProcessReverseStream(const float* const* src, const StreamConfig& input_config,
                           const StreamConfig& output_config, float* const* dest) override;

  // Adds delay_offset_ms_ and clamps the sum to 0..500. A clamped value is still stored, but the
  // call returns -13: with offset 0, 600 is stored as 500; with offset 100, 50 is stored as 150
  // and returns 0.
  int set_stream_delay_ms(int delay) override;
  int stream_delay_ms() const override;
  bool was_stream_delay_set() const override;
  void set_stream_key_pressed(bool key_pressed) override;
  void set_delay_offset_ms(int offset) override;
  int delay_offset_ms() const override;

  // Takes ownership. A recorder already attached is destroyed, and the new one gets the settings
  // and formats at once.
  void AttachAecDump(std::unique_ptr<AecDump> aec_dump) override;
  void DetachAecDump() override;
  int StartDebugRecording(const char* filename, int64_t max_log_size_bytes) override;
  int StartDebugRecording(FILE* handle, int64_t max_log_size_bytes) override;
  int StartDebugRecording(FILE* handle) override;
  int StartDebugRecordingForPlatformFile(int file_descriptor) override;
  // Detaches the current recorder even though the result is -4.
  int StopDebugRecording() override;

  // Reports the delay jump counts and then forgets them, so a second call adds no samples.
  void UpdateHistogramsOnCallEnd() override;
  void ResetStatistics() override;
  ApmStatistics GetStatistics() const override;

  EchoCancellation* echo_cancellation() const override;
  EchoControlMobile* echo_control_mobile() const override;
  GainControl* gain_control() const override;
  HighPassFilter* high_pass_filter() const override;
  LevelEstimator* level_estimator() const override;
  NoiseSuppression* noise_suppression() const override;
  VoiceDetection* voice_detection() const override;
  Config GetConfig() const override;

 private:
  // The submodule states, in this order.
  enum State {
    // The values index states_ and kNumStates sizes that array, so kNumStates has to stay last.
    kHighPassFilter, kEchoCanceller, kMobileEchoControl, kResidualEchoDetector,
    kNoiseSuppression, kIntelligibility, kBeamforming, kGainControl, kGainController2,
    kLevelController, kEchoCanceller3, kLevelEstimator, kVoiceDetection, kTransientSuppression,
    kNumStates
  };
  // Only declared here, so the constructor and destructor must be defined where this class is
  // complete; high_pass_filter_control_ deletes an object of it.
  class HighPassFilterControl;

  // Both locks held.
  int InitializeLocked();
  // A refused format leaves the module as it was: a zero capture input rate gives -7, and mono in
  // with stereo out gives -9.
  int InitializeLocked(const ProcessingConfig& config);
  void InitializeQueues();
  void RebuildHighPassFilter();
  // Made on first need and kept.
  void InitializeTransientSuppressor();
  // Capture lock held. True when a state changed (or on the first call).
  bool UpdateSubmoduleStates();
  bool AnyState(std::initializer_list<State> states) const;
  // Splitting and merging are decided separately. Voice detection alone needs the bands but
  // changes no samples, so the frame is split and not merged back.
  bool CaptureSplitNeeded() const;
  bool CaptureMergeNeeded() const;
  bool RenderBandsNeeded() const;

  // Returns the error of the first submodule that fails; the later steps are skipped and the
  // caller's frame keeps its input samples.
  int ProcessCaptureFrame();
  void UpdateDelayJumpStatistics();
  void ProcessRenderFrame();
  void DrainRenderQueues();
  template <typename T>
  void InsertRenderItem(FrameSwapQueue<T>* queue, std::vector<T>* item);
  // Render lock held: renegotiates when the formats differ from the current ones.
  int MaybeInitializeRender(const ProcessingConfig& config);
  // Capture lock held, a recorder attached.
  ApmConfigRecord CurrentAecDumpSettings() const;
  void WriteAecDumpFormats();
  // Compares with last_aec_dump_settings_, so frames with unchanged switches add no settings
  // record.
  void WriteAecDumpSettingsIfChanged();
  void AddAecDumpCaptureState();

  // The locks are declared ahead of submodules_, so they exist before the factory gets their
  // addresses and are destroyed after the submodules that use them.
  rtc::CriticalSection render_lock_;
  rtc::CriticalSection capture_lock_;

  Config config_;
  bool states_[kNumStates] = {};
  bool first_update_ = true;

  std::unique_ptr<HighPassFilterControl> high_pass_filter_control_;
  ApmSubmodules submodules_;
  std::unique_ptr<CaptureStage> high_pass_filter_;
  // The experimental AGC: the manager is made on the first initialisation
  // with the option on and goes first, before the proxy it uses.
  std::unique_ptr<ExperimentalAgcGainControlProxy> agc_proxy_;
  // Declared after agc_proxy_ because members are destroyed in reverse order of declaration.
  std::unique_ptr<AgcManagerDirect> agc_manager_;
  std::unique_ptr<TransientSuppressor> transient_suppressor_;

  ProcessingConfig api_format_;
  StreamConfig render_processing_format_;
  // The lowest of 8, 16, 32 and 48 kHz that covers the smaller of the capture input and output
  // rates: 48000 in and 16000 out gives 16000, while 44100 both ways gives 48000.
  StreamConfig capture_processing_format_;
  // Rate of one band: 48000 is three bands of 16000 and 32000 is two, while 8000 stays a single
  // band of 8000.
  int split_rate_ = 16000;

  bool use_experimental_agc_ = false;
  int agc_startup_min_volume_ = 0;
  int agc_clipped_level_min_ = 170;
  int delay_offset_ms_ = 0;
  int stream_delay_ms_ = 0;
  // A processed frame uses this up, so with the echo canceller on the delay must be set again
  // before the next capture frame.
  bool was_stream_delay_set_ = false;
  int last_stream_delay_ms_ = 0;
  int last_aec_system_delay_ms_ = 0;
  // A negative count means there is nothing to report, which differs from a count of zero jumps.
  int stream_delay_jumps_ = -1;
  int aec_system_delay_jumps_ = -1;
  bool output_will_be_muted_ = false;
  bool key_pressed_ = false;
  bool transient_suppressor_enabled_ = false;
  bool beamformer_enabled_ = false;
  bool intelligibility_enabled_ = false;
  bool level_controller_enabled_ = false;
  bool echo_canceller3_enabled_ = false;
  bool gain_controller2_enabled_ = false;

  std::unique_ptr<AudioBuffer> capture_audio_;
  std::unique_ptr<AudioBuffer> render_audio_;
  std::unique_ptr<AudioConverter> render_converter_;

  FrameSwapQueue<float> aec_render_queue_;
  FrameSwapQueue<int16_t> aecm_render_queue_;
  FrameSwapQueue<int16_t> agc_render_queue_;
  FrameSwapQueue<float> red_render_queue_;
  // For 32 kHz render processed in mono beside stereo capture, an echo item is 160 x 2 x 1 = 320
  // samples, so a change of either side's channel count can change the sizes.
  size_t aec_queue_item_size_ = 0;
  size_t aecm_queue_item_size_ = 0;
  size_t agc_queue_item_size_ = 0;
  size_t red_queue_item_size_ = 0;
  std::vector<float> aec_render_buffer_, aec_capture_buffer_;
  std::vector<int16_t> aecm_render_buffer_, aecm_capture_buffer_;
  std::vector<int16_t> agc_render_buffer_, agc_capture_buffer_;
  std::vector<float> red_render_buffer_, red_capture_buffer_;

  // Replaced under both locks; used under either.
  std::unique_ptr<AecDump> aec_dump_;
  ApmConfigRecord last_aec_dump_settings_;

  RmsLevelMeter capture_input_rms_;
  RmsLevelMeter capture_output_rms_;
  // Counts capture frames; the level histograms get their samples once per 1000 frames, and
  // ResetStatistics starts the count again.
  int capture_rms_interval_counter_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_AUDIO_PROCESSING_IMPL_H_
