/*
 * Runs one AGC instance per capture channel and keeps the settings they all share. Setters store a
 * value, then either push it to the instances or initialise them again. For a capture frame the
 * caller reports its level, PrepareCaptureAudio analyses the channels, and ApplyCaptureGain
 * applies the gain and, in analog mode, merges the channels' levels into one recommendation. Where
 * both locks are held, the render lock is taken first.
 */
#include "webrtc/modules/audio_processing/gain_control_impl.h"

#include "webrtc/modules/audio_processing/audio_buffer.h"
#include "webrtc/rtc_base/checks.h"

namespace webrtc {
namespace {

constexpr int kNoError = 0;
constexpr int kUnspecifiedError = -1;
constexpr int kBadParameterError = -6;
constexpr int kStreamParameterNotSetError = -11;

// The instance's mode for the interface's mode.
int16_t InstanceMode(int mode) { return static_cast<int16_t>(mode + 1); }

}  // namespace

GainControlImpl::GainControlImpl(rtc::CriticalSection* render_lock,
                                 rtc::CriticalSection* capture_lock)
    : render_lock_(render_lock), capture_lock_(capture_lock) {}

GainControlImpl::~GainControlImpl() = default;

int GainControlImpl::set_enabled(bool enable) {
  rtc::CritScope render(render_lock_);
  rtc::CritScope capture(capture_lock_);
  // Only the step from off to on restarts the instances; enabling twice leaves their adaptation
  // alone. The flag has to be set first, since Initialize returns early while disabled.
  if (enable && !enabled_) {
    enabled_ = true;
    InitializeStored();
  } else {
    enabled_ = enable;
  }
  return kNoError;
}

bool GainControlImpl::enabled() const {
  rtc::CritScope capture(capture_lock_);
  return enabled_;
}

int GainControlImpl::set_stream_analog_level(int level) {
  rtc::CritScope capture(capture_lock_);
  // A refused level still counts as this frame's report; the old one is used.
  was_analog_level_set_ = true;
  if (level < minimum_level_ || level > maximum_level_) return kBadParameterError;
  analog_level_ = level;
  return kNoError;
}

int GainControlImpl::analog_level() {
  rtc::CritScope capture(capture_lock_);
  return analog_level_;
}

int GainControlImpl::set_mode(int mode) {
  rtc::CritScope render(render_lock_);
  rtc::CritScope capture(capture_lock_);
  if (mode < kAnalogAdaptive || mode > kFixedDigital) return kBadParameterError;
  mode_ = mode;
  // The instances receive the mode only through AgcInit, so even setting the same mode again
  // restarts them.
  InitializeStored();
  return kNoError;
}

int GainControlImpl::mode() const {
  rtc::CritScope capture(capture_lock_);
  return mode_;
}

int GainControlImpl::set_target_level_dbfs(int level) {
  if (level < 0 || level > 31) return kBadParameterError;
  {
    // The capture lock is released before PushConfig, which takes the render lock first. Holding
    // it across the call would reverse the lock order and could deadlock.
    rtc::CritScope capture(capture_lock_);
    target_level_dbfs_ = level;
  }
  // An error here means an instance refused the configuration; the new value stays stored all the
  // same.
  return PushConfig();
}

int GainControlImpl::target_level_dbfs() const {
  rtc::CritScope capture(capture_lock_);
  return target_level_dbfs_;
}

int GainControlImpl::set_compression_gain_db(int gain) {
  if (gain < 0 || gain > 90) return kBadParameterError;
  {
    rtc::CritScope capture(capture_lock_);
    compression_gain_db_ = gain;
  }
  return PushConfig();
}

int GainControlImpl::compression_gain_db() const {
  rtc::CritScope capture(capture_lock_);
  return compression_gain_db_;
}

int GainControlImpl::enable_limiter(bool enable) {
  {
    rtc::CritScope capture(capture_lock_);
    limiter_enabled_ = enable;
  }
  return PushConfig();
}

bool GainControlImpl::limiter_enabled() const {
  rtc::CritScope capture(capture_lock_);
  return limiter_enabled_;
}

int GainControlImpl::set_analog_level_range(int minimum, int maximum) {
  if (minimum < 0 || maximum > 65535 || maximum < minimum) return kBadParameterError;
  {
    rtc::CritScope capture(capture_lock_);
    minimum_level_ = minimum;
    maximum_level_ = maximum;
  }
  rtc::CritScope render(render_lock_);
  rtc::CritScope capture(capture_lock_);
  // The range also reaches the instances only through AgcInit, so PushConfig would not be enough.
  InitializeStored();
  return kNoError;
}

int GainControlImpl::analog_level_min() const {
  rtc::CritScope capture(capture_lock_);
  return minimum_level_;
}

int GainControlImpl::analog_level_max() const {
  rtc::CritScope capture(capture_lock_);
  return maximum_level_;
}

bool GainControlImpl::capture_saturated() const {
  rtc::CritScope capture(capture_lock_);
  return stream_is_saturated_;
}

void GainControlImpl::Initialize(size_t num_proc_channels, int sample_rate_hz) {
  rtc::CritScope render(render_lock_);
  rtc::CritScope capture(capture_lock_);
  // The format is stored even while disabled, so that a later set_enabled(true) can start the
  // instances with it.
  format_set_ = true;
  num_proc_channels_ = num_proc_channels;
  sample_rate_hz_ = sample_rate_hz;
  if (!enabled_) return;
  // Going from one channel to two keeps the first instance and creates only the second, but the
  // loop initialises both again.
  channels_.resize(num_proc_channels);
  for (ChannelAgc& channel : channels_) {
    if (!channel.instance) {
      // Named so that the fatal line reads "Check failed: state_".
      AgcInstance* const state_ = AgcCreate();
      RTC_CHECK(state_);
      channel.instance.reset(state_);
    }
    // An odd range is reported by the instance, which still processes.
    AgcInit(channel.instance.get(), minimum_level_, maximum_level_, InstanceMode(mode_),
            static_cast<uint32_t>(sample_rate_hz));
    channel.capture_level = analog_level_;
  }
  // AgcInit is given just the range, mode and rate; target level, compression gain and limiter
  // follow here.
  PushConfig();
}

void GainControlImpl::InitializeStored() {
  if (format_set_) Initialize(num_proc_channels_, sample_rate_hz_);
}

int GainControlImpl::PushConfig() {
  rtc::CritScope render(render_lock_);
  rtc::CritScope capture(capture_lock_);
  AgcConfig config;
  config.target_level_dbfs = static_cast<int16_t>(target_level_dbfs_);
  config.compression_gain_db = static_cast<int16_t>(compression_gain_db_);
  config.limiter = limiter_enabled_ ? 1 : 0;
  int result = kNoError;
  // One refusal does not stop the loop, so the remaining channels still get the settings. With no
  // channels the result is 0.
  for (ChannelAgc& channel : channels_) {
    if (AgcSetConfig(channel.instance.get(), config) != 0) result = kUnspecifiedError;
  }
  return result;
}

void GainControlImpl::PackRenderAudio(AudioBuffer* render, std::vector<int16_t>* packed) {
  // The far end is reduced to one mixed low-band signal, which AnalyzeRenderAudio later feeds to
  // every channel's instance.
  const int16_t* low = render->mixed_low_pass_data();
  packed->assign(low, low + render->num_frames_per_band());
}

void GainControlImpl::AnalyzeRenderAudio(const int16_t* packed, size_t length) {
  rtc::CritScope capture(capture_lock_);
  if (!enabled_) return;
  for (ChannelAgc& channel : channels_) AgcAddRender(channel.instance.get(), packed, length);
}

int GainControlImpl::PrepareCaptureAudio(AudioBuffer* capture) {
  rtc::CritScope lock(capture_lock_);
  if (!enabled_) return kNoError;
  for (size_t i = 0; i < channels_.size(); ++i) {
    ChannelAgc& channel = channels_[i];
    if (mode_ == kAnalogAdaptive) {
      // Every channel starts the frame from the shared level, replacing its own result from the
      // previous frame.
      channel.capture_level = analog_level_;
      if (AgcAnalyzeMic(channel.instance.get(), capture->split_bands(i), capture->num_bands(),
                        capture->num_frames_per_band()) != 0) {
        return kUnspecifiedError;
      }
    } else if (mode_ == kDigitalAdaptive) {
      // The virtual microphone yields a level per channel, which ApplyCaptureGain passes on to
      // AgcProcess; analog_level_ itself stays as the caller set it. Fixed digital mode needs
      // neither branch.
      int32_t level_out = 0;
      const int result =
          AgcVirtualMic(channel.instance.get(), capture->split_bands(i), capture->num_bands(),
                        capture->num_frames_per_band(), analog_level_, &level_out);
      channel.capture_level = level_out;
      if (result != 0) return kUnspecifiedError;
    }
  }
  return kNoError;
}

int GainControlImpl::ApplyCaptureGain(AudioBuffer* capture, bool stream_has_echo) {
  rtc::CritScope lock(capture_lock_);
  if (!enabled_) return kNoError;
  // Checked before any gain is applied, so a frame without a level report is returned with its
  // samples unchanged.
  if (mode_ == kAnalogAdaptive && !was_analog_level_set_) return kStreamParameterNotSetError;
  stream_is_saturated_ = false;
  for (size_t i = 0; i < channels_.size(); ++i) {
    ChannelAgc& channel = channels_[i];
    int32_t level_out = 0;
    uint8_t saturation_warning = 0;
    // Input and output are the same bands, so the gain is applied in place.
    if (AgcProcess(channel.instance.get(), capture->split_bands_const(i), capture->num_bands(),
                   capture->num_frames_per_band(), capture->split_bands(i),
                   channel.capture_level, &level_out, stream_has_echo ? 1 : 0,
                   &saturation_warning) != 0) {
      return kUnspecifiedError;
    }
    channel.capture_level = level_out;
    // One saturated channel is enough to mark the whole frame.
    if (saturation_warning == 1) stream_is_saturated_ = true;
  }
  if (mode_ == kAnalogAdaptive && !channels_.empty()) {
    int64_t sum = 0;
    for (const ChannelAgc& channel : channels_) sum += channel.capture_level;
    // The recommendation is the channels' mean, rounded towards zero: levels 100 and 105 sum to
    // 205 and give 102. The size is cast to keep the division signed, and the check for empty
    // channels_ avoids dividing by zero.
    analog_level_ = static_cast<int>(sum / static_cast<int64_t>(channels_.size()));
  }
  // The report is used up by this frame, so analog mode needs a new set_stream_analog_level call
  // before the next one.
  was_analog_level_set_ = false;
  return kNoError;
}

}  // namespace webrtc
