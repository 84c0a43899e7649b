/*
 * Runs the capture and render roads of the audio processing module. Render calls pack far-end
 * frames into queues; capture calls first drain those queues into the submodules, then take the
 * near-end frame through band split, echo control, noise suppression, gain and band merge. A new
 * stream format rebuilds the buffers and reinitialises the submodules before the frame is
 * processed, and on the capture road a changed set of switches does the same. Formats and
 * configuration are written under both locks, render first, so holding either one is enough to
 * read them. An echo canceller needs the stream delay set anew before each capture frame.
 */
#include "webrtc/modules/audio_processing/audio_processing_impl.h"

#include <fcntl.h>
#include <string.h>

#include <atomic>
#include <sstream>

#include "webrtc/common_audio/effect_log.h"
#include "webrtc/modules/audio_processing/echo_cancellation_impl.h"
#include "webrtc/modules/audio_processing/echo_control_mobile_impl.h"
#include "webrtc/modules/audio_processing/level_control_impl.h"
#include "webrtc/modules/audio_processing/level_estimator_impl.h"
#include "webrtc/modules/audio_processing/low_cut_filter.h"
#include "webrtc/modules/audio_processing/gain_control_impl.h"
#include "webrtc/modules/audio_processing/noise_suppression_impl.h"
#include "webrtc/modules/audio_processing/option_config.h"
#include "webrtc/modules/audio_processing/residual_echo_detector.h"
#include "webrtc/system_wrappers/include/option_map.h"
#include "webrtc/modules/audio_processing/voice_detection_impl.h"
#include "webrtc/rtc_base/checked_div_exact.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/refcountedobject.h"
#include "webrtc/rtc_base/trace_event.h"
#include "webrtc/system_wrappers/include/counts_histogram.h"
#include "webrtc/system_wrappers/include/metrics.h"

namespace webrtc {
namespace {

// One second of render audio at 10 ms a frame. When capture calls stop for that long,
// InsertRenderItem drains the queues from the render side.
constexpr size_t kRenderQueueCapacity = 100;
// The samples in 10 ms of one band at 16 kHz, the higher of the two split rates. Queue items are
// sized by it, so the 80 samples of an 8 kHz frame fit as well.
constexpr size_t kBandFrames = 160;
constexpr size_t kResidualEchoQueueItem = 480;
constexpr int kMaxStreamDelayMs = 500;
// Only a rise of more than this counts as a jump: 61 ms does, 60 ms does not, and a fall of
// whatever size does not.
constexpr int kDelayJumpThresholdMs = 60;
// Ten seconds of capture at 10 ms a frame.
constexpr int kLevelReportFrames = 1000;

// The capture level histograms, reported every 1000 frames.
CountsHistogram& Histogram(int index) {
  // Built on the first call and not destroyed, so the histograms stay usable while the process
  // exits. Indices 0 and 1 are the input average and peak, 2 and 3 the output average and peak.
  static CountsHistogram* const histograms = new CountsHistogram[4]{
      {"WebRTC.Audio.ApmCaptureInputLevelAverageRms", 1, 127, 64},
      {"WebRTC.Audio.ApmCaptureInputLevelPeakRms", 1, 127, 64},
      {"WebRTC.Audio.ApmCaptureOutputLevelAverageRms", 1, 127, 64},
      {"WebRTC.Audio.ApmCaptureOutputLevelPeakRms", 1, 127, 64}};
  return histograms[index];
}

// The rates accepted from an AudioFrame. The float calls do not use this check and may bring
// others, such as 44100, which are then converted to a processing rate.
bool IsNativeRate(int rate) {
  return rate == 8000 || rate == 16000 || rate == 32000 || rate == 48000;
}

// At these two rates the submodules work on split bands; at 8 and 16 kHz the whole signal serves
// as the single band, so no split or merge is run.
bool IsBandedRate(int rate) { return rate == 32000 || rate == 48000; }

// The keyboard layouts keep the channel count of their plain counterparts and only set the flag,
// so the keyboard signal is not counted as an audio channel.
StreamConfig StreamForLayout(int rate, AudioProcessing::ChannelLayout layout) {
  switch (layout) {
    case AudioProcessing::kMono:
      return StreamConfig(rate, 1, false);
    case AudioProcessing::kStereo:
      return StreamConfig(rate, 2, false);
    case AudioProcessing::kMonoAndKeyboard:
      return StreamConfig(rate, 1, true);
    case AudioProcessing::kStereoAndKeyboard:
      return StreamConfig(rate, 2, true);
  }
  // Reached by a value outside the enumeration. Zero channels makes the capture formats fail in
  // InitializeLocked and AnalyzeReverseStream fail in its own check.
  return StreamConfig(rate, 0, false);
}

// Rounds up to the next native rate and stops at 48000, so 22050 becomes 32000, 44100 becomes
// 48000 and 96000 also becomes 48000.
int CaptureProcessingRate(int rate) {
  if (rate <= 8000) return 8000;
  if (rate <= 16000) return 16000;
  if (rate <= 32000) return 32000;
  return 48000;
}

// Every effect-log text becomes one info line. The sink is process-wide:
// it is installed by the first live module and the default comes back only
// when the last one goes, so that no live module's log leaks to stdout.
void EffectLogToRtcLog(const char* text, int /* length */) { RTC_LOG(LS_INFO) << text; }

// Not destroyed, so that a module released late in process exit can still take it.
rtc::Mutex& EffectLogMutex() {
  static rtc::Mutex* const mutex = new rtc::Mutex();
  return *mutex;
}
int live_modules RTC_GUARDED_BY(EffectLogMutex()) = 0;

// Must be paired with one ReleaseEffectLogSink; the constructor and destructor do so.
void AcquireEffectLogSink() {
  rtc::MutexLock lock(&EffectLogMutex());
  // The count is tested before it is raised, so only the step from 0 to 1 installs the sink. The
  // lock covers both count and callback: otherwise a last module leaving could reset the sink just
  // after a new one had installed it.
  if (live_modules++ == 0) EffectLogSetCallback(&EffectLogToRtcLog);
}

void ReleaseEffectLogSink() {
  rtc::MutexLock lock(&EffectLogMutex());
  if (--live_modules == 0) EffectLogResetCallback();
}

}  // namespace

// A starting peak of 0 dBFS or above is refused: the level controller needs
// headroom above its starting peak.
bool AudioProcessing::Config::LevelController::Validate() const {
  // Both bounds are strict, so exactly -100 dBFS is refused too. NaN fails as well, since its
  // comparisons are false.
  return initial_peak_level_dbfs < 0.f && initial_peak_level_dbfs > -100.f;
}

std::string AudioProcessing::Config::LevelController::ToString() const {
  std::ostringstream text;
  text << "{enabled: " << (enabled ? "true" : "false")
       << ", initial_peak_level_dbfs: " << initial_peak_level_dbfs << "}";
  return text.str();
}

// A thin handle for callers: it keeps no switch of its own but reads and writes the module's
// configuration, so both ways of setting the filter agree.
class AudioProcessingImpl::HighPassFilterControl : public AudioProcessing::HighPassFilter {
 public:
  // The module owns this object and passes itself in, so the plain pointer lives as long as the
  // control does. The handle must not be used after the module is gone.
  explicit HighPassFilterControl(AudioProcessingImpl* apm) : apm_(apm) {}
  ~HighPassFilterControl() override = default;
  int Enable(bool enable) override {
    // ApplyConfig replaces the whole configuration, so the current one is read first and only this
    // switch is changed in it. Going through ApplyConfig also builds or drops the filter itself.
    Config config = apm_->GetConfig();
    config.high_pass_filter.enabled = enable;
    apm_->ApplyConfig(config);
    return kNoError;
  }
  bool is_enabled() const override { return apm_->GetConfig().high_pass_filter.enabled; }

 private:
  AudioProcessingImpl* const apm_;
};

// The submodules keep using the module's own two locks, so they must not outlive the module that
// passed them in.
ApmSubmodules ApmSubmodules::Production(rtc::CriticalSection* render_lock,
                                        rtc::CriticalSection* capture_lock) {
  ApmSubmodules submodules;
  submodules.echo_cancellation.reset(new EchoCancellationImpl(render_lock, capture_lock));
  submodules.echo_control_mobile.reset(new EchoControlMobileImpl(render_lock, capture_lock));
  // Unlike the echo controls, this one gets the capture lock in both places and so does not use
  // the render lock.
  submodules.gain_control.reset(new GainControlImpl(capture_lock, capture_lock));
  submodules.noise_suppression.reset(new NoiseSuppressionImpl(capture_lock));
  submodules.voice_detection.reset(new VoiceDetectionImpl(capture_lock));
  submodules.level_estimator.reset(new LevelEstimatorImpl(capture_lock));
  submodules.residual_echo_detector.reset(new ResidualEchoDetector);
  submodules.level_controller.reset(new LevelControlImpl);
  // A maker rather than an instance, because RebuildHighPassFilter needs a new filter each time
  // the configuration or the format changes, and none while the switch is off.
  submodules.make_high_pass_filter = [] { return std::unique_ptr<CaptureStage>(new LowCutFilter); };
  return submodules;
}

rtc::scoped_refptr<AudioProcessing> AudioProcessing::Create() {
  OptionConfig options;
  return Create(options);
}

rtc::scoped_refptr<AudioProcessing> AudioProcessing::Create(const OptionConfig& options) {
  return AudioProcessingImpl::Create(options, &ApmSubmodules::Production);
}

rtc::scoped_refptr<AudioProcessing> AudioProcessingImpl::Create(
    const OptionConfig& options, const ApmSubmodulesFactory& submodules) {
  rtc::scoped_refptr<AudioProcessingImpl> apm(
      new rtc::RefCountedObject<AudioProcessingImpl>(options, submodules));
  // The constructor makes no audio buffers. A first frame at the default 16 kHz mono would match
  // the stored format and skip reinitialisation, so the buffers have to exist before the module is
  // handed out.
  apm->Initialize();
  return apm;
}

AudioProcessingImpl::AudioProcessingImpl(const OptionConfig& options,
                                         const ApmSubmodulesFactory& submodules)
    : high_pass_filter_control_(new HighPassFilterControl(this)),
      submodules_(submodules(&render_lock_, &capture_lock_)),
      render_processing_format_(16000, 1),
      capture_processing_format_(16000),
      aec_render_queue_(kRenderQueueCapacity),
      aecm_render_queue_(kRenderQueueCapacity),
      agc_render_queue_(kRenderQueueCapacity),
      red_render_queue_(kRenderQueueCapacity) {
  // The starting format of all four streams is 16 kHz mono, in step with the processing formats
  // above; the first frame in another format replaces it.
  for (StreamConfig& stream : api_format_.streams) stream = StreamConfig(16000, 1);
  const ExperimentalAgcOption& agc = options.Get<ExperimentalAgcOption>();
  use_experimental_agc_ = agc.enabled;
  agc_startup_min_volume_ = agc.startup_min_volume;
  agc_clipped_level_min_ = agc.clipped_level_min;
  transient_suppressor_enabled_ = options.Get<ExperimentalNsOption>().enabled;
  beamformer_enabled_ = options.Get<BeamformingOption>().enabled;
  intelligibility_enabled_ = options.Get<IntelligibilityOption>().enabled;
  // Made in either case, but gain_control() hands it out, and the manager is built with it, only
  // when the experimental gain control is on.
  agc_proxy_.reset(
      new ExperimentalAgcGainControlProxy(submodules_.gain_control.get(), &capture_lock_));
  AcquireEffectLogSink();
  Histogram(0);  // made here, not on the capture road
  // The suppressor switch was already taken from the same options above, so this call finds no
  // change in it and in effect only passes the options to the echo canceller. The suppressor
  // itself is made in InitializeLocked.
  SetExtraOptions(options);
}

AudioProcessingImpl::~AudioProcessingImpl() { ReleaseEffectLogSink(); }

int AudioProcessingImpl::Initialize() {
  // Render lock first, then capture. The render road takes the capture lock while holding the
  // render lock, so the opposite order here could deadlock with it.
  rtc::CritScope render(&render_lock_);
  rtc::CritScope capture(&capture_lock_);
  return InitializeLocked();
}

int AudioProcessingImpl::Initialize(const ProcessingConfig& processing_config) {
  rtc::CritScope render(&render_lock_);
  rtc::CritScope capture(&capture_lock_);
  return InitializeLocked(processing_config);
}

int AudioProcessingImpl::Initialize(int capture_input_sample_rate_hz,
                                    int capture_output_sample_rate_hz, int render_sample_rate_hz,
                                    ChannelLayout capture_input_layout,
                                    ChannelLayout capture_output_layout,
                                    ChannelLayout render_input_layout) {
  ProcessingConfig config;
  config.input_stream() = StreamForLayout(capture_input_sample_rate_hz, capture_input_layout);
  config.output_stream() = StreamForLayout(capture_output_sample_rate_hz, capture_output_layout);
  config.reverse_input_stream() = StreamForLayout(render_sample_rate_hz, render_input_layout);
  // The render output gets the input's format, so this form sets up no render converter.
  config.reverse_output_stream() = config.reverse_input_stream();
  return Initialize(config);
}

// Checks a full set of formats, derives the processing rates and then rebuilds everything. The
// caller holds both locks. The formats are stored only after the checks have passed, so a refused
// set leaves the old formats and buffers in use.
int AudioProcessingImpl::InitializeLocked(const ProcessingConfig& config) {
  // Refreshed first because the render format chosen below depends on which submodules are on.
  UpdateSubmoduleStates();
  for (const StreamConfig& stream : config.streams) {
    // A rate below 100 Hz would give streams of no frames.
    if (stream.num_channels() > 0 && stream.num_frames() == 0) return kBadSampleRateError;
  }
  const size_t input_channels = config.input_stream().num_channels();
  const size_t output_channels = config.output_stream().num_channels();
  if (input_channels == 0) return kBadNumberChannelsError;
  // The output is either mono or as wide as the input: 2 to 2 and 2 to 1 pass, 1 to 2 is refused.
  if (output_channels != 1 && output_channels != input_channels) return kBadNumberChannelsError;
  // The render converter mixes only between equal counts and mono.
  const size_t render_in = config.reverse_input_stream().num_channels();
  const size_t render_out = config.reverse_output_stream().num_channels();
  // So 1 to 2, 2 to 1 and 2 to 2 pass while 2 to 3 is refused. Zero channels on either side means
  // that stream is absent, and no mixing has to be possible.
  if (render_in > 0 && render_out > 0 && render_in != render_out && render_in != 1 &&
      render_out != 1) {
    return kBadNumberChannelsError;
  }
  // 16-bit frames cannot hold more samples than an AudioFrame.
  for (const StreamConfig& stream : config.streams) {
    if (stream.num_samples() > AudioFrame::kMaxDataSizeSamples * 2) return kBadNumberChannelsError;
  }

  api_format_ = config;
  // The lower of the two rates decides, since content above it could not reach the output. With
  // 48000 in and 16000 out the work is done at 16000; with 44100 in and 48000 out, 44100 rounds up
  // to 48000.
  const int capture_rate = CaptureProcessingRate(
      std::min(config.input_stream().sample_rate_hz(), config.output_stream().sample_rate_hz()));
  capture_processing_format_ = StreamConfig(capture_rate);

  int render_rate;
  if (config_.echo_canceller3.enabled) {
    // With this switch on, the render signal is processed at the capture rate, whatever rate it
    // arrives at.
    render_rate = capture_rate;
  } else {
    // The lower render rate is rounded up as far as 32000, and anything above that drops to 16000.
    // So 32000 stays, 44100 and 48000 become 16000, and 8000 is raised to 16000. Capture at 8000
    // overrides all of this and brings render down to 8000 as well, so that both sides share one
    // band rate.
    const int r = std::min(config.reverse_input_stream().sample_rate_hz(),
                           config.reverse_output_stream().sample_rate_hz());
    render_rate = r <= 8000 ? 8000 : r <= 16000 ? 16000 : r <= 32000 ? 32000 : 16000;
    render_rate = std::max(render_rate, 16000);
    if (capture_rate == 8000) render_rate = 8000;
  }
  // These four read the render bands, and for them the render signal is reduced to one channel.
  // With all of them off the render audio keeps its own rate and channel count, which avoids a
  // needless conversion.
  if (AnyState({kEchoCanceller, kMobileEchoControl, kGainControl, kEchoCanceller3})) {
    render_processing_format_ = StreamConfig(render_rate, 1);
  } else {
    render_processing_format_ = StreamConfig(config.reverse_input_stream().sample_rate_hz(),
                                             config.reverse_input_stream().num_channels());
  }
  // 32000 and 48000 are split into bands of 16000 each; 8000 and 16000 are their own single band.
  split_rate_ = IsBandedRate(capture_rate) ? 16000 : capture_rate;
  return InitializeLocked();
}

// Rebuilds the buffers and restarts the submodules for the formats already stored. Both locks must
// be held, since the render and capture buffers are replaced and the pointers to them become
// stale.
int AudioProcessingImpl::InitializeLocked() {
  UpdateSubmoduleStates();
  const StreamConfig& render_in = api_format_.reverse_input_stream();
  const StreamConfig& render_out = api_format_.reverse_output_stream();
  // Without render channels there is no render buffer at all. The render calls refuse a
  // zero-channel input before they come to use it.
  if (render_in.num_channels() > 0) {
    // A render stream that is only analysed has no output format, so the processing length stands
    // in for the output length.
    render_audio_.reset(new AudioBuffer(
        render_in.num_frames(), render_in.num_channels(), render_processing_format_.num_frames(),
        render_processing_format_.num_channels(),
        render_out.num_channels() > 0 ? render_out.num_frames()
                                      : render_processing_format_.num_frames()));
    // Equal formats need only a plain copy, which ProcessReverseStream makes itself, and an absent
    // output needs nothing.
    if (render_in == render_out || render_out.num_channels() == 0) {
      render_converter_.reset();
    } else {
      render_converter_ = AudioConverter::Create(render_in.num_channels(), render_in.num_frames(),
                                                 render_out.num_channels(),
                                                 render_out.num_frames());
    }
  } else {
    render_audio_.reset();
    render_converter_.reset();
  }
  const StreamConfig& capture_in = api_format_.input_stream();
  const StreamConfig& capture_out = api_format_.output_stream();
  // The processing side gets the output's channel count, so a stereo input meant for a mono output
  // is reduced on the way in and the stages handle one channel.
  capture_audio_.reset(new AudioBuffer(capture_in.num_frames(), capture_in.num_channels(),
                                       capture_processing_format_.num_frames(),
                                       capture_out.num_channels(), capture_out.num_frames()));

  const int capture_rate = capture_processing_format_.sample_rate_hz();
  submodules_.echo_cancellation->Initialize(capture_rate, num_reverse_channels(),
                                            num_output_channels(), num_proc_channels());
  // Waiting render frames belong to the old format and must not reach submodules that have just
  // been restarted for the new one.
  InitializeQueues();
  // The metrics and the delay log feed GetStatistics and are switched on again after each restart
  // of the echo canceller.
  submodules_.echo_cancellation->EnableMetrics(true);
  submodules_.echo_cancellation->EnableDelayLogging(true);
  submodules_.echo_control_mobile->Initialize(split_rate_, num_reverse_channels(),
                                              num_output_channels());
  submodules_.gain_control->Initialize(num_proc_channels(), capture_rate);
  if (use_experimental_agc_) {
    // The manager is made once and kept; later format changes only reinitialise it.
    if (!agc_manager_) {
      agc_manager_.reset(new AgcManagerDirect(submodules_.gain_control.get(), agc_proxy_.get(),
                                              agc_startup_min_volume_, agc_clipped_level_min_));
    }
    agc_manager_->Initialize();
    // set_output_will_be_muted only stores the flag while there is no manager, so a manager made
    // here has to be told of it.
    agc_manager_->set_capture_muted(output_will_be_muted_);
  }
  InitializeTransientSuppressor();
  // The filter is made for a fixed channel count and rate, both of which may just have changed.
  RebuildHighPassFilter();
  submodules_.noise_suppression->Initialize(num_proc_channels(), capture_rate);
  submodules_.voice_detection->Initialize(split_rate_);
  submodules_.level_estimator->Initialize();
  submodules_.level_controller->Initialize(num_proc_channels(), capture_rate);
  submodules_.residual_echo_detector->Initialize();
  // An attached recorder must learn the new formats before the frames that use them.
  if (aec_dump_) WriteAecDumpFormats();
  return kNoError;
}

void AudioProcessingImpl::InitializeQueues() {
  // One band for each pair of output and render channels: a stereo output with mono render gives
  // 160 * 2 * 1 = 320. The minimum of 1 keeps items from having no size when there is no render
  // channel.
  const size_t aec_size = std::max<size_t>(1, kBandFrames * num_output_channels() *
                                                  num_reverse_channels());
  // A queue is rebuilt only to grow; otherwise it is emptied.
  auto size_queue = [](auto* queue, size_t needed, size_t* built, auto* producer, auto* consumer) {
    // The size built last is remembered, so going from 160 to 320 rebuilds the queue and both side
    // buffers together, while going back to 160 keeps the 320 items and only empties the queue.
    // This saves allocations when formats alternate.
    if (needed > *built) {
      queue->Resize(needed);
      *built = needed;
      producer->assign(needed, 0);
      consumer->assign(needed, 0);
    } else {
      // Frames still waiting were packed for the earlier format.
      queue->Clear();
    }
  };
  size_queue(&aec_render_queue_, aec_size, &aec_queue_item_size_, &aec_render_buffer_,
             &aec_capture_buffer_);
  size_queue(&aecm_render_queue_, aec_size, &aecm_queue_item_size_, &aecm_render_buffer_,
             &aecm_capture_buffer_);
  size_queue(&agc_render_queue_, kBandFrames, &agc_queue_item_size_, &agc_render_buffer_,
             &agc_capture_buffer_);
  size_queue(&red_render_queue_, kResidualEchoQueueItem, &red_queue_item_size_,
             &red_render_buffer_, &red_capture_buffer_);
}

// Makes a new filter rather than adjusting the old one, so the filter's history is lost on each
// call. A null pointer is what tells ProcessCaptureFrame that the filter is off. Both locks are
// held by the callers.
void AudioProcessingImpl::RebuildHighPassFilter() {
  if (config_.high_pass_filter.enabled) {
    high_pass_filter_ = submodules_.make_high_pass_filter();
    high_pass_filter_->Initialize(num_proc_channels(),
                                  capture_processing_format_.sample_rate_hz());
  } else {
    high_pass_filter_.reset();
  }
}

// The object is made when first needed and kept when the switch goes off; the capture road then
// skips it by the flag alone. Switching on again starts it afresh through Init.
void AudioProcessingImpl::InitializeTransientSuppressor() {
  if (!transient_suppressor_enabled_) return;
  if (!transient_suppressor_) transient_suppressor_.reset(new TransientSuppressor);
  transient_suppressor_->Init(capture_processing_format_.sample_rate_hz(), split_rate_,
                              static_cast<int>(num_proc_channels()));
}

void AudioProcessingImpl::ApplyConfig(const Config& config) {
  Config checked = config;
  if (!checked.level_controller.Validate()) {
    RTC_LOG(LS_ERROR) << "AudioProcessing module config error" << std::endl
                      << "level_controller: " << checked.level_controller.ToString() << std::endl
                      << "Reverting to default parameter set";
    // The whole level controller part goes back to its defaults, the switch included: a request
    // with enabled true and a peak of 0 dBFS ends with the controller off and the peak at -6.0206.
    // The other parts of the configuration are still applied.
    checked.level_controller = Config::LevelController();
  }
  // Stored under both locks: the capture and render roads read it.
  rtc::CritScope render(&render_lock_);
  rtc::CritScope capture(&capture_lock_);
  config_ = checked;
  // Restarted only when the switch flips, so that applying the same configuration again does not
  // throw away the controller's running state.
  if (config_.level_controller.enabled != level_controller_enabled_) {
    level_controller_enabled_ = config_.level_controller.enabled;
    submodules_.level_controller->Initialize(num_proc_channels(),
                                             capture_processing_format_.sample_rate_hz());
  }
  RTC_LOG(LS_INFO) << "Level controller activated: " << level_controller_enabled_;
  submodules_.level_controller->ApplyConfig(config_.level_controller);
  RebuildHighPassFilter();
  RTC_LOG(LS_INFO) << "Highpass filter activated: " << config_.high_pass_filter.enabled;
  // Only the flag changes here. It is one of the states UpdateSubmoduleStates compares, so the
  // next capture frame sees the change and reinitialises the module with the formats that go with
  // it.
  if (config_.echo_canceller3.enabled != echo_canceller3_enabled_) {
    echo_canceller3_enabled_ = config_.echo_canceller3.enabled;
    RTC_LOG(LS_INFO) << "Echo canceller 3 activated: " << echo_canceller3_enabled_;
  }
  if (config_.gain_controller2.enabled != gain_controller2_enabled_) {
    gain_controller2_enabled_ = config_.gain_controller2.enabled;
    RTC_LOG(LS_INFO) << "Gain controller 2 activated: " << gain_controller2_enabled_;
  }
}

// Passes options on after creation. Only the echo canceller and the transient suppressor follow;
// the gain control, beamforming and intelligibility choices are read in the constructor alone and
// stay as they were.
void AudioProcessingImpl::SetExtraOptions(const OptionConfig& options) {
  rtc::CritScope render(&render_lock_);
  rtc::CritScope capture(&capture_lock_);
  submodules_.echo_cancellation->SetExtraOptions(options);
  const bool transient_suppression = options.Get<ExperimentalNsOption>().enabled;
  if (transient_suppression != transient_suppressor_enabled_) {
    transient_suppressor_enabled_ = transient_suppression;
    InitializeTransientSuppressor();
  }
}

// Takes a snapshot of the switches and tells whether it differs from the previous one. The
// snapshot keeps the split, merge and format decisions of a frame consistent with the last
// initialisation. Runs under the capture lock, and a true answer must be followed by
// InitializeLocked, because the next call will no longer report that change.
bool AudioProcessingImpl::UpdateSubmoduleStates() {
  // The entries stand in the order of the State enumerators, because AnyState uses those as
  // indices. A new state has to be added in the same place in both.
  const bool now[kNumStates] = {
      config_.high_pass_filter.enabled,
      submodules_.echo_cancellation->is_enabled(),
      submodules_.echo_control_mobile->is_enabled(),
      config_.residual_echo_detector.enabled,
      submodules_.noise_suppression->is_enabled(),
      intelligibility_enabled_,
      beamformer_enabled_,
      submodules_.gain_control->enabled(),
      gain_controller2_enabled_,
      level_controller_enabled_,
      echo_canceller3_enabled_,
      submodules_.level_estimator->is_enabled(),
      submodules_.voice_detection->is_enabled(),
      transient_suppressor_enabled_};
  const bool changed = memcmp(now, states_, sizeof(states_)) != 0;
  if (changed) memcpy(states_, now, sizeof(states_));
  // The first call reports a change even if the switches match the initial snapshot.
  const bool result = changed || first_update_;
  first_update_ = false;
  return result;
}

// Reads the stored snapshot, not the live switches, so a switch thrown since the last update is
// not seen yet.
bool AudioProcessingImpl::AnyState(std::initializer_list<State> states) const {
  for (State state : states) {
    if (states_[state]) return true;
  }
  return false;
}

// These stages alter the band samples, so the full-band signal must be rebuilt from the bands or
// their work would be lost.
bool AudioProcessingImpl::CaptureMergeNeeded() const {
  return AnyState({kHighPassFilter, kEchoCanceller, kMobileEchoControl, kNoiseSuppression,
                   kBeamforming, kGainControl, kEchoCanceller3});
}

// Voice detection reads the bands without altering them. When it alone is on, the frame is split
// but not merged, and the full-band samples pass through untouched by the filter bank.
bool AudioProcessingImpl::CaptureSplitNeeded() const {
  return CaptureMergeNeeded() || states_[kVoiceDetection];
}

// The same four for which InitializeLocked picks the mono render format. With none of them on,
// ProcessRenderFrame stops after the residual echo detector.
bool AudioProcessingImpl::RenderBandsNeeded() const {
  return AnyState({kEchoCanceller, kMobileEchoControl, kGainControl, kEchoCanceller3});
}

int AudioProcessingImpl::proc_sample_rate_hz() const {
  return capture_processing_format_.sample_rate_hz();
}
int AudioProcessingImpl::proc_split_sample_rate_hz() const { return split_rate_; }

int AudioProcessingImpl::capture_delay_ms() const {
  // The echo cancellers return 112 samples of the (split) band late, the
  // noise suppressor its own delay. The band's rate changes when the render
  // side reinitialises the module (under both locks).
  constexpr int kEchoControlDelaySamples = 112;
  rtc::CritScope capture(&capture_lock_);
  int delay_ms = 0;
  // Counted once even with both switches on, since the mobile canceller is passed over while the
  // full one runs. In a 16000 Hz band 112 samples are 7 ms, in an 8000 Hz band 14 ms.
  if (submodules_.echo_cancellation->is_enabled() || submodules_.echo_control_mobile->is_enabled())
    delay_ms += kEchoControlDelaySamples * 1000 / split_rate_;
  if (submodules_.noise_suppression->is_enabled())
    delay_ms += submodules_.noise_suppression->delay_ms();
  return delay_ms;
}
size_t AudioProcessingImpl::num_input_channels() const {
  return api_format_.input_stream().num_channels();
}
size_t AudioProcessingImpl::num_proc_channels() const {
  // Beamforming and echo canceller 3 each reduce the processing to one channel; otherwise it is as
  // wide as the output.
  return beamformer_enabled_ || echo_canceller3_enabled_ ? 1 : num_output_channels();
}
size_t AudioProcessingImpl::num_output_channels() const {
  return api_format_.output_stream().num_channels();
}
size_t AudioProcessingImpl::num_reverse_channels() const {
  // The processing count, not the caller's: stereo render counts as 1 while a submodule that reads
  // the render bands is on.
  return render_processing_format_.num_channels();
}

// The flag is kept even when there is no manager, and InitializeLocked passes it on once one is
// made.
void AudioProcessingImpl::set_output_will_be_muted(bool muted) {
  rtc::CritScope capture(&capture_lock_);
  output_will_be_muted_ = muted;
  if (agc_manager_) agc_manager_->set_capture_muted(muted);
}

// Processes the frame in place, with the output in the input's format. The work falls into three
// locked steps, because the capture lock has to be let go before the render lock may be taken for
// a reinitialisation.
int AudioProcessingImpl::ProcessStream(AudioFrame* frame) {
  rtc::tracing::ScopedTraceEvent trace(rtc::tracing::WebRtcTraceCategory(),
                                       "AudioProcessing::ProcessStream_AudioFrame");
  ProcessingConfig config;
  bool states_changed;
  {
    rtc::CritScope capture(&capture_lock_);
    // Drained before the argument checks, so that even a refused frame keeps the render queues
    // from filling up. The far-end audio must also reach the echo cancellers before the near-end
    // frame that contains its echo.
    DrainRenderQueues();
    if (!frame) return kNullPointerError;
    if (!IsNativeRate(frame->sample_rate_hz_)) return kBadSampleRateError;
    config = api_format_;
    states_changed = UpdateSubmoduleStates();
  }
  config.input_stream() = StreamConfig(frame->sample_rate_hz_, frame->num_channels_);
  config.output_stream() = config.input_stream();
  {
    // The capture lock was released above: holding it while waiting for the render lock could
    // deadlock with a render call that holds the render lock and wants the capture lock to drain
    // the queues.
    rtc::CritScope render(&render_lock_);
    // The comparison needs only the render lock, since the formats are written under both. The
    // capture lock is taken just for the rebuild, so an ordinary frame does not pay for it.
    if (config != api_format_ || states_changed) {
      rtc::CritScope capture(&capture_lock_);
      const int error = InitializeLocked(config);
      if (error != kNoError) return error;
    }
  }
  rtc::CritScope capture(&capture_lock_);
  // The frame must hold exactly 10 ms per channel, 160 samples at 16 kHz; another length would not
  // match the buffer just set up.
  if (frame->samples_per_channel_ != api_format_.input_stream().num_frames()) {
    return kBadDataLengthError;
  }
  if (aec_dump_) {
    WriteAecDumpSettingsIfChanged();
    // Recorded before processing, because the result is written over the same frame.
    aec_dump_->AddCaptureInput(*frame);
    AddAecDumpCaptureState();
  }
  capture_audio_->DeinterleaveFrom(frame);
  const int error = ProcessCaptureFrame();
  if (error != kNoError) return error;
  capture_audio_->InterleaveTo(frame, CaptureMergeNeeded() || states_[kLevelController]);
  if (aec_dump_) {
    aec_dump_->AddCaptureOutput(*frame);
    aec_dump_->WriteCaptureMessage();
  }
  return kNoError;
}

int AudioProcessingImpl::ProcessStream(const float* const* src, size_t samples_per_channel,
                                       int input_sample_rate_hz, ChannelLayout input_layout,
                                       int output_sample_rate_hz, ChannelLayout output_layout,
                                       float* const* dest) {
  rtc::tracing::ScopedTraceEvent trace(rtc::tracing::WebRtcTraceCategory(),
                                       "AudioProcessing::ProcessStream_ChannelLayout");
  const StreamConfig input = StreamForLayout(input_sample_rate_hz, input_layout);
  // Only the length is checked here; null pointers and channel counts are left to the form called
  // next.
  if (samples_per_channel != input.num_frames()) return kBadDataLengthError;
  return ProcessStream(src, input, StreamForLayout(output_sample_rate_hz, output_layout), dest);
}

// The float form, where input and output may differ in rate and channel count. The locking steps
// are those of the AudioFrame form and must be kept in the same order.
int AudioProcessingImpl::ProcessStream(const float* const* src, const StreamConfig& input_config,
                                       const StreamConfig& output_config, float* const* dest) {
  rtc::tracing::ScopedTraceEvent trace(rtc::tracing::WebRtcTraceCategory(),
                                       "AudioProcessing::ProcessStream_StreamConfig");
  ProcessingConfig config;
  bool states_changed;
  {
    rtc::CritScope capture(&capture_lock_);
    DrainRenderQueues();
    if (!src || !dest) return kNullPointerError;
    config = api_format_;
    states_changed = UpdateSubmoduleStates();
  }
  // The render formats stay as stored; only the capture pair is replaced, so a capture change does
  // not disturb what the render side has set.
  config.input_stream() = input_config;
  config.output_stream() = output_config;
  {
    rtc::CritScope render(&render_lock_);
    if (config != api_format_ || states_changed) {
      rtc::CritScope capture(&capture_lock_);
      const int error = InitializeLocked(config);
      if (error != kNoError) return error;
    }
  }
  rtc::CritScope capture(&capture_lock_);
  const StreamConfig& input = api_format_.input_stream();
  const StreamConfig& output = api_format_.output_stream();
  if (aec_dump_) {
    WriteAecDumpSettingsIfChanged();
    aec_dump_->AddCaptureInput(src, input.num_channels(), input.num_frames());
    AddAecDumpCaptureState();
  }
  capture_audio_->CopyFrom(src, input);
  const int error = ProcessCaptureFrame();
  if (error != kNoError) return error;
  capture_audio_->CopyTo(output, dest);
  // The capture message is completed only for a frame that went through; an error above returns
  // before it is written.
  if (aec_dump_) {
    aec_dump_->AddCaptureOutput(dest, output.num_channels(), output.num_frames());
    aec_dump_->WriteCaptureMessage();
  }
  return kNoError;
}

// Takes the frame in capture_audio_ through the stages. The caller holds the capture lock. The
// order matters: analysis of the untouched signal first, then echo control, noise suppression and
// gain on the bands, then the full-band stages after the merge.
int AudioProcessingImpl::ProcessCaptureFrame() {
  AudioBuffer* audio = capture_audio_.get();
  // Comes before the echo canceller runs, so the echo flag and system delay it reads are those
  // left by the previous frame.
  UpdateDelayJumpStatistics();
  const size_t frames = capture_processing_format_.num_frames();
  capture_input_rms_.Analyze(audio->channels_const()[0], frames);
  // True on frames 1000, 2000 and so on. The answer is kept for the end of the method, so that the
  // input and output levels of a report cover the same stretch of frames.
  const bool report_levels = ++capture_rms_interval_counter_ >= kLevelReportFrames;
  if (report_levels) {
    capture_rms_interval_counter_ = 0;
    const RmsLevelMeter::Levels levels = capture_input_rms_.AverageAndPeak();
    Histogram(0).Add(levels.average);
    Histogram(1).Add(levels.peak);
  }
  if (use_experimental_agc_ && submodules_.gain_control->enabled()) {
    // Clipping has to be looked for in the samples as they came in; after filtering or gain it
    // could no longer be told.
    agc_manager_->AnalyzeClipping(audio->channels_const()[0],
                                  static_cast<int>(audio->num_channels()), frames);
  }
  const bool banded = IsBandedRate(capture_processing_format_.sample_rate_hz());
  if (CaptureSplitNeeded() && banded) audio->SplitIntoFrequencyBands();
  if (high_pass_filter_) high_pass_filter_->Process(audio);
  // The noise analysis sees the signal before echo control has altered it; the suppression itself
  // follows after the echo canceller.
  submodules_.noise_suppression->AnalyzeCaptureAudio(audio);

  EchoCancellation* aec = submodules_.echo_cancellation.get();
  EchoControlMobile* aecm = submodules_.echo_control_mobile.get();
  // The delay is needed anew for each frame, because the flag is cleared at the end of a
  // successful one. Without it the canceller would align the far end by an old value.
  if (aec->is_enabled() && !was_stream_delay_set_) return kStreamParameterNotSetError;
  int error = aec->ProcessCaptureAudio(audio, stream_delay_ms_);
  if (error != kNoError) return error;
  // The mobile canceller runs after noise suppression, so a copy of the low band is kept from
  // before it. Copying later would keep the already suppressed signal instead.
  if (aecm->is_enabled() && submodules_.noise_suppression->is_enabled()) {
    audio->CopyLowPassToReference();
  }
  submodules_.noise_suppression->ProcessCaptureAudio(audio);
  if (aecm->is_enabled() && !was_stream_delay_set_) return kStreamParameterNotSetError;
  // The two echo controls do not both process a frame: with both switched on, the full canceller
  // wins.
  if (!aec->is_enabled()) {
    error = aecm->ProcessCaptureAudio(audio, stream_delay_ms_);
    if (error != kNoError) return error;
  }
  submodules_.voice_detection->ProcessCaptureAudio(audio);
  // Gain control works in two steps around the manager: this call analyses the frame, the manager
  // may then act on it, and ApplyCaptureGain changes the samples last.
  error = submodules_.gain_control->PrepareCaptureAudio(audio);
  if (error != kNoError) return error;
  // Two conditions must hold: the experimental gain control chosen at creation, which also
  // guarantees that the manager exists, and the option map entry.
  if (use_experimental_agc_ && OptionMapHolds("enable_new_agc", "true")) {
    agc_manager_->ProcessCapture(audio->split_bands_const(0)[0], audio->num_frames_per_band(),
                                 split_rate_);
  }
  // The echo flag is that of the current frame, as the canceller has already run.
  error = submodules_.gain_control->ApplyCaptureGain(audio, aec->stream_has_echo());
  if (error != kNoError) return error;
  // The stages below work on full-band samples and would otherwise see the signal as it was before
  // echo control and gain.
  if (CaptureMergeNeeded() && banded) audio->MergeFrequencyBands();
  if (config_.residual_echo_detector.enabled) {
    // Fed with the signal after echo control, so the likelihood it gives is about the echo that is
    // left.
    submodules_.residual_echo_detector->AnalyzeCaptureAudio(audio->channels_const_f()[0], frames);
  }
  // Runs after the merge because it takes the full-band samples together with the lowest band and
  // the keyboard signal.
  if (transient_suppressor_enabled_) {
    // The analog AGC manager's voice probability when one runs.
    const float voice_probability = agc_manager_ ? agc_manager_->VoiceProbability() : 1.0f;
    transient_suppressor_->Suppress(audio->channels_f()[0], audio->num_frames(),
                                    static_cast<int>(audio->num_channels()),
                                    audio->split_bands_const_f(0)[0],
                                    audio->num_frames_per_band(), audio->keyboard_data(),
                                    audio->num_keyboard_frames(), voice_probability, key_pressed_);
  }
  if (level_controller_enabled_) submodules_.level_controller->Process(audio);
  submodules_.level_estimator->ProcessStream(audio);

  capture_output_rms_.Analyze(audio->channels_const()[0], frames);
  if (report_levels) {
    const RmsLevelMeter::Levels levels = capture_output_rms_.AverageAndPeak();
    Histogram(2).Add(levels.average);
    Histogram(3).Add(levels.peak);
  }
  // Makes the caller set the delay again before the next frame. The early returns above do not
  // come here, so a failed frame leaves the flag as it was.
  was_stream_delay_set_ = false;
  return kNoError;
}

// Counts sudden rises in the reported stream delay and in the canceller's own system delay. A
// count of -1 means that neither echo nor a jump has been seen, which UpdateHistogramsOnCallEnd
// takes as nothing to report.
void AudioProcessingImpl::UpdateDelayJumpStatistics() {
  EchoCancellation* aec = submodules_.echo_cancellation.get();
  if (!aec->is_enabled()) return;
  if (aec->stream_has_echo()) {
    // Once there is echo, a call without jumps is worth reporting as zero.
    if (stream_delay_jumps_ == -1) stream_delay_jumps_ = 0;
    if (aec_system_delay_jumps_ == -1) aec_system_delay_jumps_ = 0;
  }
  const int stream_jump = stream_delay_ms_ - last_stream_delay_ms_;
  // A previous value of 0 counts as no earlier measurement, so the first real delay is not taken
  // for a jump. From 40 to 120 ms the rise of 80 counts; from 120 back to 40 the difference is -80
  // and does not.
  if (last_stream_delay_ms_ != 0 && stream_jump > kDelayJumpThresholdMs) {
    RTC_HISTOGRAM_COUNTS("WebRTC.Audio.PlatformReportedStreamDelayJump", stream_jump, 60, 1000,
                         100);
    // Lifts -1 to 0 before adding, so that the first jump gives 1 and not 0.
    stream_delay_jumps_ = std::max(stream_delay_jumps_, 0) + 1;
  }
  last_stream_delay_ms_ = stream_delay_ms_;
  // The system delay is in samples of the split band: at 16000 Hz there are 16 to a millisecond,
  // so 1600 samples are 100 ms. The exact division holds because the split rate is 8000 or 16000.
  const int system_delay_ms =
      aec->system_delay_samples() / rtc::CheckedDivExact(split_rate_, 1000);
  const int system_jump = system_delay_ms - last_aec_system_delay_ms_;
  if (last_aec_system_delay_ms_ != 0 && system_jump > kDelayJumpThresholdMs) {
    RTC_HISTOGRAM_COUNTS("WebRTC.Audio.AecSystemDelayJump", system_jump, 60, 1000, 100);
    aec_system_delay_jumps_ = std::max(aec_system_delay_jumps_, 0) + 1;
  }
  last_aec_system_delay_ms_ = system_delay_ms;
}

// Reinitialises only if the formats differ. The caller holds the render lock, which is enough for
// the comparison. A changed submodule switch is not looked at here; the capture road deals with
// it.
int AudioProcessingImpl::MaybeInitializeRender(const ProcessingConfig& config) {
  if (config == api_format_) return kNoError;
  rtc::CritScope capture(&capture_lock_);
  return InitializeLocked(config);
}

int AudioProcessingImpl::ProcessReverseStream(AudioFrame* frame) {
  rtc::tracing::ScopedTraceEvent trace(rtc::tracing::WebRtcTraceCategory(),
                                       "AudioProcessing::ProcessReverseStream_AudioFrame");
  rtc::CritScope render(&render_lock_);
  if (!frame) return kNullPointerError;
  if (!IsNativeRate(frame->sample_rate_hz_)) return kBadSampleRateError;
  if (frame->num_channels_ == 0) return kBadNumberChannelsError;
  // Starts from the stored formats so that the capture pair is carried over unchanged.
  ProcessingConfig config = api_format_;
  config.reverse_input_stream() = StreamConfig(frame->sample_rate_hz_, frame->num_channels_);
  config.reverse_output_stream() = config.reverse_input_stream();
  const int error = MaybeInitializeRender(config);
  if (error != kNoError) return error;
  if (frame->samples_per_channel_ != api_format_.reverse_input_stream().num_frames()) {
    return kBadDataLengthError;
  }
  if (aec_dump_) aec_dump_->WriteRenderFrame(*frame);
  render_audio_->DeinterleaveFrom(frame);
  ProcessRenderFrame();
  // The render stages only read the samples, so the frame is marked as unchanged.
  render_audio_->InterleaveTo(frame, false);
  return kNoError;
}

// Takes far-end audio for analysis only: nothing is written back, and giving the output the
// input's format means that no converter is built.
int AudioProcessingImpl::AnalyzeReverseStream(const float* const* data,
                                              size_t samples_per_channel, int sample_rate_hz,
                                              ChannelLayout layout) {
  rtc::tracing::ScopedTraceEvent trace(rtc::tracing::WebRtcTraceCategory(),
                                       "AudioProcessing::AnalyzeReverseStream_ChannelLayout");
  rtc::CritScope render(&render_lock_);
  const StreamConfig stream = StreamForLayout(sample_rate_hz, layout);
  if (samples_per_channel != stream.num_frames()) return kBadDataLengthError;
  if (!data) return kNullPointerError;
  // Zero channels would leave the module without a render buffer, which the copy below needs.
  if (stream.num_channels() == 0) return kBadNumberChannelsError;
  ProcessingConfig config = api_format_;
  config.reverse_input_stream() = stream;
  config.reverse_output_stream() = stream;
  const int error = MaybeInitializeRender(config);
  if (error != kNoError) return error;
  const StreamConfig& input = api_format_.reverse_input_stream();
  if (aec_dump_) aec_dump_->WriteRenderFrame(data, input.num_channels(), input.num_frames());
  render_audio_->CopyFrom(data, input);
  ProcessRenderFrame();
  return kNoError;
}

int AudioProcessingImpl::ProcessReverseStream(const float* const* src,
                                              const StreamConfig& input_config,
                                              const StreamConfig& output_config,
                                              float* const* dest) {
  rtc::tracing::ScopedTraceEvent trace(rtc::tracing::WebRtcTraceCategory(),
                                       "AudioProcessing::ProcessReverseStream_StreamConfig");
  rtc::CritScope render(&render_lock_);
  // A null destination is refused like a null source rather than written to.
  if (!src || !dest) return kNullPointerError;
  if (input_config.num_channels() == 0) return kBadNumberChannelsError;
  ProcessingConfig config = api_format_;
  config.reverse_input_stream() = input_config;
  config.reverse_output_stream() = output_config;
  const int error = MaybeInitializeRender(config);
  if (error != kNoError) return error;
  const StreamConfig& in = api_format_.reverse_input_stream();
  const StreamConfig& out = api_format_.reverse_output_stream();
  if (aec_dump_) aec_dump_->WriteRenderFrame(src, in.num_channels(), in.num_frames());
  render_audio_->CopyFrom(src, in);
  ProcessRenderFrame();
  // The output is taken from the source, not from the render buffer, which may be mono and at a
  // lower rate by now.
  if (in == out) {
    for (size_t c = 0; c < in.num_channels(); ++c) {
      // Channels processed in place are skipped, as memcpy must not be given overlapping memory.
      if (src[c] != dest[c]) memcpy(dest[c], src[c], in.num_frames() * sizeof(**dest));
    }
  } else if (render_converter_) {
    render_converter_->Convert(src, in.num_samples(), dest, out.num_samples());
  }
  return kNoError;
}

// Hands the frame in render_audio_ to the queues, from which the capture road feeds the
// submodules. The caller holds the render lock, which also guards the buffers used for packing.
void AudioProcessingImpl::ProcessRenderFrame() {
  AudioBuffer* audio = render_audio_.get();
  // Packed before the split and before the check below, because the residual echo detector uses
  // full-band samples and is fed even when no band stage is on.
  submodules_.residual_echo_detector->PackRenderAudio(audio, &red_render_buffer_);
  InsertRenderItem(&red_render_queue_, &red_render_buffer_);
  bool bands_needed;
  {
    // The states change on the capture road, under the capture lock alone.
    rtc::CritScope capture(&capture_lock_);
    // Only the answer is copied under the capture lock; the packing then runs without it, so that
    // a render call holds up the capture thread as briefly as possible.
    bands_needed = RenderBandsNeeded();
  }
  if (!bands_needed) return;
  if (IsBandedRate(render_processing_format_.sample_rate_hz())) audio->SplitIntoFrequencyBands();
  // The channel counts are those by which InitializeQueues sized the items, so what is packed fits
  // the queue.
  submodules_.echo_cancellation->PackRenderAudio(audio, num_output_channels(),
                                                 num_reverse_channels(), &aec_render_buffer_);
  InsertRenderItem(&aec_render_queue_, &aec_render_buffer_);
  submodules_.echo_control_mobile->PackRenderAudio(audio, num_output_channels(),
                                                   num_reverse_channels(), &aecm_render_buffer_);
  InsertRenderItem(&aecm_render_queue_, &aecm_render_buffer_);
  // With the experimental gain control on, nothing is put into this queue and the gain control
  // gets no far-end signal.
  if (!use_experimental_agc_) {
    submodules_.gain_control->PackRenderAudio(audio, &agc_render_buffer_);
    InsertRenderItem(&agc_render_queue_, &agc_render_buffer_);
  }
}

// Puts one packed item into a queue and, if the queue is full, makes room by doing the capture
// side's draining here. The caller holds the render lock, so taking the capture lock inside keeps
// the lock order.
template <typename T>
void AudioProcessingImpl::InsertRenderItem(FrameSwapQueue<T>* queue, std::vector<T>* item) {
  if (queue->Insert(item)) return;
  {
    rtc::CritScope capture(&capture_lock_);
    DrainRenderQueues();
  }
  // Still full after the drain: this consumer misses the frame.
  queue->Insert(item);
}

// Empties all four queues into their submodules. The capture lock must be held: it guards the
// buffers the items are taken into and the submodules' capture state, whichever thread is
// draining.
void AudioProcessingImpl::DrainRenderQueues() {
  // An empty item is passed on as a null pointer with size 0.
  auto data_or_null = [](const auto& buffer) { return buffer.empty() ? nullptr : buffer.data(); };
  while (aec_render_queue_.Remove(&aec_capture_buffer_)) {
    submodules_.echo_cancellation->ProcessRenderAudio(data_or_null(aec_capture_buffer_),
                                                      aec_capture_buffer_.size());
  }
  while (aecm_render_queue_.Remove(&aecm_capture_buffer_)) {
    submodules_.echo_control_mobile->ProcessRenderAudio(data_or_null(aecm_capture_buffer_),
                                                        aecm_capture_buffer_.size());
  }
  while (agc_render_queue_.Remove(&agc_capture_buffer_)) {
    submodules_.gain_control->AnalyzeRenderAudio(data_or_null(agc_capture_buffer_),
                                                 agc_capture_buffer_.size());
  }
  while (red_render_queue_.Remove(&red_capture_buffer_)) {
    submodules_.residual_echo_detector->AnalyzeRenderAudio(data_or_null(red_capture_buffer_),
                                                           red_capture_buffer_.size());
  }
}

// Drops only the far-end frames waiting for the full echo canceller; the other three queues keep
// theirs.
int AudioProcessingImpl::ClearAecRenderQueue() {
  aec_render_queue_.Clear();
  return kNoError;
}

// With an offset of 50, a delay of 480 gives 530, which is stored as 500 and answered with the
// warning. A clamped value still counts as set, so the next frame is processed with it.
int AudioProcessingImpl::set_stream_delay_ms(int delay) {
  rtc::CritScope capture(&capture_lock_);
  was_stream_delay_set_ = true;
  delay += delay_offset_ms_;
  int result = kNoError;
  if (delay < 0) {
    delay = 0;
    result = kBadStreamParameterWarning;
  }
  if (delay > kMaxStreamDelayMs) {
    delay = kMaxStreamDelayMs;
    result = kBadStreamParameterWarning;
  }
  stream_delay_ms_ = delay;
  return result;
}

int AudioProcessingImpl::stream_delay_ms() const {
  rtc::CritScope capture(&capture_lock_);
  return stream_delay_ms_;
}

bool AudioProcessingImpl::was_stream_delay_set() const {
  rtc::CritScope capture(&capture_lock_);
  return was_stream_delay_set_;
}

void AudioProcessingImpl::set_stream_key_pressed(bool key_pressed) {
  rtc::CritScope capture(&capture_lock_);
  // Stays in force until the caller changes it; unlike the delay flag, it is not cleared after a
  // frame.
  key_pressed_ = key_pressed;
}

void AudioProcessingImpl::set_delay_offset_ms(int offset) {
  rtc::CritScope capture(&capture_lock_);
  // Used by the next set_stream_delay_ms; the delay already stored is not recalculated.
  delay_offset_ms_ = offset;
}

int AudioProcessingImpl::delay_offset_ms() const {
  rtc::CritScope capture(&capture_lock_);
  return delay_offset_ms_;
}

// Gathers the present settings in one record that can be compared with the last one written. The
// caller holds the capture lock, so the record belongs to a single moment between frames.
ApmConfigRecord AudioProcessingImpl::CurrentAecDumpSettings() const {
  const EchoCancellation* aec = submodules_.echo_cancellation.get();
  const EchoControlMobile* aecm = submodules_.echo_control_mobile.get();
  // Asked through gain_control(), so with the experimental gain control on, the record shows what
  // the caller's handle reports and not the values of the gain control behind it.
  const GainControl* agc = gain_control();
  const NoiseSuppression* ns = submodules_.noise_suppression.get();
  ApmConfigRecord settings;
  settings.aec_enabled = aec->is_enabled();
  settings.aec_delay_agnostic_enabled = aec->IsDelayAgnosticEnabled();
  settings.aec_drift_compensation_enabled = aec->IsDriftCompensationEnabled();
  settings.aec_extended_filter_enabled = aec->IsExtendedFilterEnabled();
  settings.aec_suppression_level = aec->GetSuppressionLevel();
  settings.aecm_enabled = aecm->is_enabled();
  settings.aecm_comfort_noise_enabled = aecm->IsComfortNoiseEnabled();
  settings.aecm_routing_mode = aecm->GetRoutingMode();
  settings.agc_enabled = agc->enabled();
  settings.agc_mode = agc->mode();
  settings.agc_limiter_enabled = agc->limiter_enabled();
  settings.noise_robust_agc_enabled = use_experimental_agc_;
  settings.hpf_enabled = config_.high_pass_filter.enabled;
  settings.ns_enabled = ns->is_enabled();
  settings.ns_level = ns->Level();
  settings.transient_suppression_enabled = transient_suppressor_enabled_;
  settings.intelligibility_enhancer_enabled = intelligibility_enabled_;
  settings.experiments_description = aec->ExperimentText();
  if (level_controller_enabled_) settings.experiments_description += "LevelController;";
  if (agc_clipped_level_min_ != 170) {
    settings.experiments_description += "AgcClippingLevelExperiment;";
  }
  return settings;
}

// Needs an attached recorder and at least one of the locks, under which the formats cannot change.
void AudioProcessingImpl::WriteAecDumpFormats() {
  AecDump::Formats formats;
  formats.capture_input_rate = api_format_.input_stream().sample_rate_hz();
  formats.capture_output_rate = api_format_.output_stream().sample_rate_hz();
  formats.render_input_rate = api_format_.reverse_input_stream().sample_rate_hz();
  formats.render_output_rate = api_format_.reverse_output_stream().sample_rate_hz();
  formats.capture_input_channels = api_format_.input_stream().num_channels();
  formats.capture_output_channels = api_format_.output_stream().num_channels();
  formats.render_input_channels = api_format_.reverse_input_stream().num_channels();
  formats.render_output_channels = api_format_.reverse_output_stream().num_channels();
  aec_dump_->WriteFormats(formats);
}

// Called for each recorded capture frame ahead of its input, so new settings stand in the
// recording before the first frame they apply to. Unchanged settings are not written again.
void AudioProcessingImpl::WriteAecDumpSettingsIfChanged() {
  ApmConfigRecord settings = CurrentAecDumpSettings();
  if (settings == last_aec_dump_settings_) return;
  aec_dump_->WriteSettings(settings);
  last_aec_dump_settings_ = std::move(settings);
}

// The delay stored here is the one in use, after offset and clamping, not the figure the caller
// passed in.
void AudioProcessingImpl::AddAecDumpCaptureState() {
  AecDump::CaptureState state;
  state.stream_delay_ms = stream_delay_ms_;
  state.drift_samples = submodules_.echo_cancellation->StreamDriftSamples();
  state.analog_level = gain_control()->analog_level();
  state.key_pressed = key_pressed_;
  aec_dump_->AddCaptureState(state);
}

void AudioProcessingImpl::AttachAecDump(std::unique_ptr<AecDump> aec_dump) {
  // The previous recorder goes after the locks are released.
  std::unique_ptr<AecDump> previous;
  rtc::CritScope render(&render_lock_);
  rtc::CritScope capture(&capture_lock_);
  previous = std::move(aec_dump_);
  aec_dump_ = std::move(aec_dump);
  // Attaching null therefore amounts to detaching.
  if (!aec_dump_) return;
  // Remembered as already written, so that the next capture frame does not repeat them.
  last_aec_dump_settings_ = CurrentAecDumpSettings();
  aec_dump_->WriteSettings(last_aec_dump_settings_);
  WriteAecDumpFormats();
}

void AudioProcessingImpl::DetachAecDump() {
  // Destroyed after the locks are released.
  std::unique_ptr<AecDump> detached;
  rtc::CritScope render(&render_lock_);
  rtc::CritScope capture(&capture_lock_);
  detached = std::move(aec_dump_);
}

int AudioProcessingImpl::StartDebugRecording(const char* filename, int64_t) {
  return filename ? kUnsupportedFunctionError : kNullPointerError;
}

int AudioProcessingImpl::StartDebugRecording(FILE* handle, int64_t) {
  return handle ? kUnsupportedFunctionError : kNullPointerError;
}

// The size limit plays no part in the answer, so any value would do here.
int AudioProcessingImpl::StartDebugRecording(FILE* handle) { return StartDebugRecording(handle, -1); }

// Recording is not supported, so no stream is opened on the descriptor: one
// opened here could be neither used nor closed without closing the
// caller's descriptor. A descriptor no write stream could be opened on
// (closed, or read-only) answers as that stream's absence would.
int AudioProcessingImpl::StartDebugRecordingForPlatformFile(int file) {
  const int flags = fcntl(file, F_GETFL);
  // A closed descriptor gives -1 for the flags. The access mode is a field of its own and not a
  // single bit, so it is masked out before the comparison; write-only and read-write descriptors
  // both pass on to the unsupported answer.
  if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) return kNullPointerError;
  return kUnsupportedFunctionError;
}

int AudioProcessingImpl::StopDebugRecording() {
  DetachAecDump();
  return kUnsupportedFunctionError;
}

// Reports the jump counts of a call and puts everything back to the starting state for the next
// one.
void AudioProcessingImpl::UpdateHistogramsOnCallEnd() {
  rtc::CritScope render(&render_lock_);
  rtc::CritScope capture(&capture_lock_);
  // A count of -1 is left out, so that calls without echo or jumps do not add zeros to the
  // histogram.
  if (stream_delay_jumps_ >= 0) {
    RTC_HISTOGRAM_ENUMERATION("WebRTC.Audio.NumOfPlatformReportedStreamDelayJumps",
                              stream_delay_jumps_, 51);
  }
  stream_delay_jumps_ = -1;
  // Zero marks the delay as unknown, so the first delay of the next call is not compared with the
  // last one of this call.
  last_stream_delay_ms_ = 0;
  if (aec_system_delay_jumps_ >= 0) {
    RTC_HISTOGRAM_ENUMERATION("WebRTC.Audio.NumOfAecSystemDelayJumps", aec_system_delay_jumps_,
                              51);
  }
  aec_system_delay_jumps_ = -1;
  last_aec_system_delay_ms_ = 0;
}

// The last delays are kept, unlike at the end of a call, so the next frame is still compared with
// the one before the reset.
void AudioProcessingImpl::ResetStatistics() {
  rtc::CritScope capture(&capture_lock_);
  stream_delay_jumps_ = -1;
  aec_system_delay_jumps_ = -1;
  capture_rms_interval_counter_ = 0;
  capture_input_rms_.Reset();
  capture_output_rms_.Reset();
}

ApmStatistics AudioProcessingImpl::GetStatistics() const {
  ApmStatistics stats;
  EchoCancellation* aec = submodules_.echo_cancellation.get();
  EchoCancellation::Metrics metrics;
  // On failure, for instance, the fields keep their defaults of -100 and -1, which tell the reader
  // that there is no measurement.
  if (aec->GetMetrics(&metrics) == kNoError) {
    auto copy = [](const EchoCancellation::Statistic& from, ApmStatistics::Statistic* to) {
      to->instant = static_cast<float>(from.instant);
      to->average = static_cast<float>(from.average);
      to->maximum = static_cast<float>(from.maximum);
      to->minimum = static_cast<float>(from.minimum);
    };
    copy(metrics.residual_echo_return_loss, &stats.residual_echo_return_loss);
    copy(metrics.echo_return_loss, &stats.echo_return_loss);
    copy(metrics.echo_return_loss_enhancement, &stats.echo_return_loss_enhancement);
    copy(metrics.a_nlp, &stats.a_nlp);
    stats.divergent_filter_fraction = metrics.divergent_filter_fraction;
  }
  {
    // The detector is created without a lock of its own, and the capture road updates it, so it is
    // read under the module's capture lock.
    rtc::CritScope capture(&capture_lock_);
    stats.residual_echo_likelihood = submodules_.residual_echo_detector->echo_likelihood();
    stats.residual_echo_likelihood_recent_max =
        submodules_.residual_echo_detector->echo_likelihood_recent_max();
  }
  aec->GetDelayMetrics(&stats.delay_median, &stats.delay_standard_deviation,
                       &stats.fraction_poor_delays);
  return stats;
}

EchoCancellation* AudioProcessingImpl::echo_cancellation() const {
  return submodules_.echo_cancellation.get();
}
EchoControlMobile* AudioProcessingImpl::echo_control_mobile() const {
  return submodules_.echo_control_mobile.get();
}
GainControl* AudioProcessingImpl::gain_control() const {
  // Callers get the proxy while the experimental gain control runs; the processing roads keep
  // using the real gain control directly.
  if (use_experimental_agc_) return agc_proxy_.get();
  return submodules_.gain_control.get();
}
AudioProcessing::HighPassFilter* AudioProcessingImpl::high_pass_filter() const {
  return high_pass_filter_control_.get();
}
LevelEstimator* AudioProcessingImpl::level_estimator() const {
  return submodules_.level_estimator.get();
}
NoiseSuppression* AudioProcessingImpl::noise_suppression() const {
  return submodules_.noise_suppression.get();
}
VoiceDetection* AudioProcessingImpl::voice_detection() const {
  return submodules_.voice_detection.get();
}

// Returns a copy, so changes to it have no effect until they are passed to ApplyConfig.
AudioProcessing::Config AudioProcessingImpl::GetConfig() const {
  rtc::CritScope render(&render_lock_);
  rtc::CritScope capture(&capture_lock_);
  return config_;
}

}  // namespace webrtc
