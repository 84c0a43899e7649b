/*
 * Runs one canceller instance per pair of output and render channel and keeps the caller's
 * settings beside them. Setters store a value under the capture lock, then Configure() pushes the
 * whole set of settings to the instances. Initialize() records the stream format, creates and
 * starts the instances, and ends in Configure() too. On the audio side, PackRenderAudio() lays out
 * one low-band block per pair, ProcessRenderAudio() hands these blocks to the instances, and
 * ProcessCaptureAudio() then runs the capture channels through the same instances, so all three
 * must walk the pairs in the same order. Where both locks are needed, the render lock is taken
 * first.
 */
#include "webrtc/modules/audio_processing/echo_cancellation_impl.h"

#include <algorithm>

#include "webrtc/modules/audio_processing/audio_buffer.h"
#include "webrtc/modules/audio_processing/audio_processing.h"
#include "webrtc/modules/audio_processing/option_config.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace {

// The device rate the drift compensation assumes.
constexpr int kDeviceRateHz = 48000;
// Levels 0..2 are the instance's non-linear modes; level 3 is kept as the
// caller's choice and suppresses as level 2 does (the instance knows no
// fourth mode, and refusing it would leave every other setting unapplied).
constexpr int kHighestNlpMode = 2;

}  // namespace

// The locks are borrowed, so their owner must keep them alive longer than this object.
EchoCancellationImpl::EchoCancellationImpl(rtc::CriticalSection* render_lock,
                                           rtc::CriticalSection* capture_lock)
    : render_lock_(render_lock), capture_lock_(capture_lock) {}

EchoCancellationImpl::~EchoCancellationImpl() = default;

// Callers test for 0 before they come here: success has no case of its own and would turn into
// kUnspecifiedError.
int EchoCancellationImpl::MapError(int instance_error) {
  switch (instance_error) {
    case kAecUnsupportedFunctionError:
      return AudioProcessing::kUnsupportedFunctionError;
    case kAecBadParameterError:
      return AudioProcessing::kBadParameterError;
    case kAecBadParameterWarning:
      return AudioProcessing::kBadStreamParameterWarning;
    default:
      return AudioProcessing::kUnspecifiedError;
  }
}

int EchoCancellationImpl::Enable(bool enable) {
  rtc::CritScope render(render_lock_);
  rtc::CritScope capture(capture_lock_);
  // Only the change from off to on initialises again; enabling twice leaves the running instances
  // and their state alone. Switching off keeps the instances for the next start.
  if (enable && !enabled_) {
    // Must be set before the call below, because Initialize() returns early while this flag is
    // false.
    enabled_ = true;
    // Before the module's first initialisation there is nothing to set up.
    if (stream_properties_) {
      // Takes both locks a second time on this thread, which works because rtc::CriticalSection is
      // recursive.
      Initialize(stream_properties_->sample_rate_hz, stream_properties_->num_reverse_channels,
                 stream_properties_->num_output_channels, stream_properties_->num_proc_channels);
    }
  } else {
    enabled_ = enable;
  }
  return AudioProcessing::kNoError;
}

bool EchoCancellationImpl::is_enabled() const {
  rtc::CritScope capture(capture_lock_);
  return enabled_;
}

int EchoCancellationImpl::EnableDriftCompensation(bool enable) {
  {
    // The inner scope lets go of the capture lock before Configure() takes render and then
    // capture. Holding it across that call would reverse the lock order and could deadlock against
    // Enable() or Initialize().
    rtc::CritScope capture(capture_lock_);
    drift_compensation_enabled_ = enable;
  }
  return Configure();
}

bool EchoCancellationImpl::IsDriftCompensationEnabled() const {
  rtc::CritScope capture(capture_lock_);
  return drift_compensation_enabled_;
}

void EchoCancellationImpl::SetStreamDriftSamples(int drift) {
  rtc::CritScope capture(capture_lock_);
  was_stream_drift_set_ = true;
  stream_drift_samples_ = drift;
}

int EchoCancellationImpl::StreamDriftSamples() const {
  rtc::CritScope capture(capture_lock_);
  return stream_drift_samples_;
}

int EchoCancellationImpl::SetSuppressionLevel(int level) {
  // A refused level leaves the stored one, and the instances, as they were.
  if (level < kLowSuppression || level > 3) return AudioProcessing::kBadParameterError;
  {
    rtc::CritScope capture(capture_lock_);
    suppression_level_ = level;
  }
  return Configure();
}

int EchoCancellationImpl::SetAecDelay(int /*delay_ms*/) { return Configure(); }

int EchoCancellationImpl::GetSuppressionLevel() const {
  rtc::CritScope capture(capture_lock_);
  return suppression_level_;
}

int EchoCancellationImpl::EnableMetrics(bool enable) {
  {
    rtc::CritScope capture(capture_lock_);
    metrics_enabled_ = enable;
  }
  return Configure();
}

// Reads false while the canceller is off, even after EnableMetrics(true); the stored wish survives
// and shows again once Enable(true) is called.
bool EchoCancellationImpl::AreMetricsEnabled() const {
  rtc::CritScope capture(capture_lock_);
  return enabled_ && metrics_enabled_;
}

int EchoCancellationImpl::GetMetrics(Metrics* metrics) {
  rtc::CritScope capture(capture_lock_);
  if (!metrics) return AudioProcessing::kNullPointerError;
  // The list can be empty although enabled_ is true: Enable() may come before the first
  // Initialize().
  if (!enabled_ || !metrics_enabled_ || cancellers_.empty()) {
    return AudioProcessing::kNotEnabledError;
  }
  *metrics = Metrics();
  AecMetrics aec;
  // Only the first pair is reported, whatever the number of channels. If this call fails, the
  // caller's struct has already been reset to its defaults.
  const int error = cancellers_[0]->GetMetrics(&aec);
  if (error != 0) return MapError(error);
  auto copy = [](const AecLevel& from, Statistic* to) {
    to->instant = from.instant;
    to->average = from.average;
    to->maximum = from.max;
    to->minimum = from.min;
  };
  copy(aec.rerl, &metrics->residual_echo_return_loss);
  copy(aec.erl, &metrics->echo_return_loss);
  copy(aec.erle, &metrics->echo_return_loss_enhancement);
  copy(aec.a_nlp, &metrics->a_nlp);
  metrics->divergent_filter_fraction = aec.divergent_filter_fraction;
  return AudioProcessing::kNoError;
}

int EchoCancellationImpl::EnableDelayLogging(bool enable) {
  {
    rtc::CritScope capture(capture_lock_);
    delay_logging_enabled_ = enable;
  }
  return Configure();
}

bool EchoCancellationImpl::IsDelayLoggingEnabled() const {
  rtc::CritScope capture(capture_lock_);
  return enabled_ && delay_logging_enabled_;
}

int EchoCancellationImpl::GetDelayMetrics(int* median_ms, int* std_ms) {
  // The three-argument form refuses a null pointer, so this one passes a local and drops the
  // result.
  float fraction_poor_delays = 0.f;
  return GetDelayMetrics(median_ms, std_ms, &fraction_poor_delays);
}

int EchoCancellationImpl::GetDelayMetrics(int* median_ms, int* std_ms,
                                          float* fraction_poor_delays) {
  rtc::CritScope capture(capture_lock_);
  if (!median_ms || !std_ms || !fraction_poor_delays) return AudioProcessing::kNullPointerError;
  if (!enabled_ || !delay_logging_enabled_ || cancellers_.empty()) {
    return AudioProcessing::kNotEnabledError;
  }
  const int error = cancellers_[0]->GetDelayMetrics(median_ms, std_ms, fraction_poor_delays);
  return error == 0 ? AudioProcessing::kNoError : MapError(error);
}

// The core stays owned by its instance, and the lock is released on return, so it does not cover
// what the caller does with the pointer.
AecCore* EchoCancellationImpl::GetCore() const {
  rtc::CritScope capture(capture_lock_);
  return enabled_ && !cancellers_.empty() ? cancellers_[0]->core() : nullptr;
}

void EchoCancellationImpl::Initialize(int sample_rate_hz, size_t num_reverse_channels,
                                      size_t num_output_channels, size_t num_proc_channels) {
  {
    rtc::CritScope render(render_lock_);
    rtc::CritScope capture(capture_lock_);
    // Stored even while disabled, so that a later Enable(true) knows the format to start with.
    stream_properties_.reset(new StreamProperties{sample_rate_hz, num_reverse_channels,
                                                  num_output_channels, num_proc_channels});
    if (!enabled_) return;
    // One instance per pair: 2 output and 2 render channels need 4.
    const size_t count = num_output_channels * num_reverse_channels;
    // The vector only grows: cancellers made for a larger layout stay.
    while (cancellers_.size() < count) {
      std::unique_ptr<AecInstance> instance = AecInstance::Create();
      RTC_CHECK(instance);
      cancellers_.push_back(std::move(instance));
    }
    // Covers the instances left from a larger layout too. A failure is only logged, and the others
    // are still initialised.
    for (auto& canceller : cancellers_) {
      const int error = canceller->Init(sample_rate_hz, kDeviceRateHz);
      if (error != 0) RTC_LOG(LS_ERROR) << "Echo canceller initialisation failed: " << error;
    }
  }
  // Instances made above have not seen the settings stored earlier, since Configure() reaches only
  // those that exist when it runs.
  Configure();
}

void EchoCancellationImpl::SetExtraOptions(const OptionConfig& options) {
  {
    rtc::CritScope capture(capture_lock_);
    // With this option on, the three switches keep their former values, and Configure() just
    // applies them again.
    if (!options.Get<AecReinitOption>().enabled) {
      extended_filter_enabled_ = options.Get<ExtendedFilterOption>().enabled;
      delay_agnostic_enabled_ = options.Get<DelayAgnosticOption>().enabled;
      refined_adaptive_filter_enabled_ = options.Get<RefinedAdaptiveFilterOption>().enabled;
    }
  }
  Configure();
}

bool EchoCancellationImpl::IsExtendedFilterEnabled() const {
  rtc::CritScope capture(capture_lock_);
  return extended_filter_enabled_;
}

bool EchoCancellationImpl::IsDelayAgnosticEnabled() const {
  rtc::CritScope capture(capture_lock_);
  return delay_agnostic_enabled_;
}

std::string EchoCancellationImpl::ExperimentText() const {
  rtc::CritScope capture(capture_lock_);
  return refined_adaptive_filter_enabled_ ? "RefinedAdaptiveFilter;" : "";
}

// With no instances yet, this does nothing and the settings wait in the members for Initialize().
// A rejected configuration is logged, not returned, so the setters that end here report success.
int EchoCancellationImpl::Configure() {
  rtc::CritScope render(render_lock_);
  rtc::CritScope capture(capture_lock_);
  AecConfig config;
  // Level 3 is passed on as min(3, 2) = 2, while GetSuppressionLevel() still returns 3.
  config.nlp_mode = static_cast<int16_t>(std::min(suppression_level_, kHighestNlpMode));
  config.skew_mode = drift_compensation_enabled_;
  config.metrics_mode = metrics_enabled_;
  config.delay_logging = delay_logging_enabled_;
  for (auto& canceller : cancellers_) {
    AecCore* core = canceller->core();
    core->enable_extended_filter(extended_filter_enabled_);
    core->enable_delay_agnostic(delay_agnostic_enabled_);
    core->enable_refined_adaptive_filter(refined_adaptive_filter_enabled_);
    const int error = canceller->SetConfig(config);
    if (error != 0) RTC_LOG(LS_WARNING) << "Echo canceller configuration failed: " << error;
  }
  return AudioProcessing::kNoError;
}

int EchoCancellationImpl::ProcessCaptureAudio(AudioBuffer* audio, int stream_delay_ms) {
  rtc::CritScope capture(capture_lock_);
  if (!enabled_) return AudioProcessing::kNoError;
  // With drift compensation on, SetStreamDriftSamples() has to be called again for each frame, as
  // the flag is cleared at the end of a completed one.
  if (drift_compensation_enabled_ && !was_stream_drift_set_) {
    return AudioProcessing::kStreamParameterNotSetError;
  }
  if (!stream_properties_) return AudioProcessing::kUnspecifiedError;
  stream_has_echo_ = false;
  const size_t reverse = stream_properties_->num_reverse_channels;
  size_t handle = 0;
  for (size_t i = 0; i < audio->num_channels(); ++i) {
    // The index works out as i * reverse + j: with 2 render channels, capture channel 1 starts at
    // instance 2.
    for (size_t j = 0; j < reverse; ++j, ++handle) {
      if (handle >= cancellers_.size()) return AudioProcessing::kUnspecifiedError;
      AecInstance* canceller = cancellers_[handle].get();
      // Input and output are the same bands, so with several render channels each instance works
      // on what the previous one left, removing one render channel's echo after another.
      int error = canceller->Process(audio->split_bands_const_f(i), audio->num_bands(),
                                     audio->split_bands_f(i), audio->num_frames_per_band(),
                                     static_cast<int16_t>(stream_delay_ms),
                                     stream_drift_samples_);
      // A parameter warning does not stop the frame and is not passed to the caller; any other
      // error ends it, with the remaining pairs unprocessed.
      if (error != 0 && error != kAecBadParameterWarning) return MapError(error);
      int status = 0;
      error = canceller->GetEchoStatus(&status);
      if (error != 0) return MapError(error);
      // One pair with echo is enough to mark the whole frame.
      if (status == 1) stream_has_echo_ = true;
    }
  }
  was_stream_drift_set_ = false;
  return AudioProcessing::kNoError;
}

void EchoCancellationImpl::PackRenderAudio(const AudioBuffer* audio, size_t num_output_channels,
                                           size_t num_reverse_channels,
                                           std::vector<float>* packed) {
  // clear() keeps the vector's capacity, so a reused vector needs no new memory once it has held a
  // frame of this size.
  packed->clear();
  const size_t band = audio->num_frames_per_band();
  for (size_t i = 0; i < num_output_channels; ++i) {
    // The render channels are repeated for each output channel, giving every pair its own block.
    // With 2 outputs, 2 render channels and 160 samples per band, the order is r0 r1 r0 r1, 640
    // floats in all.
    for (size_t j = 0; j < num_reverse_channels && j < audio->num_channels(); ++j) {
      const float* low = audio->split_bands_const_f(j)[0];
      packed->insert(packed->end(), low, low + band);
    }
  }
}

void EchoCancellationImpl::ProcessRenderAudio(const float* packed, size_t size) {
  // The same lock as in ProcessCaptureAudio(), so an instance never gets far-end samples while it
  // is processing a frame.
  rtc::CritScope capture(capture_lock_);
  if (!enabled_ || !stream_properties_ || !packed) return;
  const size_t count =
      stream_properties_->num_output_channels * stream_properties_->num_reverse_channels;
  // Also keeps the division below from dividing by zero.
  if (count == 0 || count > cancellers_.size()) return;
  // The block length is derived from the item's size: 640 floats for 4 pairs give 160 each.
  const size_t band = size / count;
  for (size_t k = 0; k < count; ++k) {
    // A failure (a band length the canceller cannot take) leaves that
    // canceller without this frame.
    cancellers_[k]->BufferFarEnd(packed + k * band, band);
  }
}

bool EchoCancellationImpl::stream_has_echo() const {
  rtc::CritScope capture(capture_lock_);
  return stream_has_echo_;
}

int EchoCancellationImpl::system_delay_samples() const {
  rtc::CritScope capture(capture_lock_);
  // Does not look at enabled_, unlike GetCore(), so existing instances still give a value while
  // the canceller is off.
  return cancellers_.empty() ? 0 : cancellers_[0]->core()->system_delay();
}

}  // namespace webrtc
