/*
 * Runs one mobile echo controller for each pair of output and reverse channel, on the lowest band
 * only. Render audio is packed into one block per controller and handed over by
 * ProcessRenderAudio; ProcessCaptureAudio then filters the capture channels in place, walking the
 * controllers in the same order. Settings are stored under the capture lock and pushed by
 * Configure, while Initialize rebuilds the controllers from the stored stream format. Where both
 * locks are held, the render lock is taken first.
 */
#include "webrtc/modules/audio_processing/echo_control_mobile_impl.h"

#include <string.h>

#include "webrtc/modules/audio_processing/audio_buffer.h"
#include "webrtc/modules/audio_processing/audio_processing.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {

EchoControlMobileImpl::EchoControlMobileImpl(rtc::CriticalSection* render_lock,
                                             rtc::CriticalSection* capture_lock)
    : render_lock_(render_lock), capture_lock_(capture_lock) {}

EchoControlMobileImpl::~EchoControlMobileImpl() = default;

// Zero has no case here and would come out as kUnspecifiedError, so callers test for success
// before mapping.
int EchoControlMobileImpl::MapError(int instance_error) {
  switch (instance_error) {
    case kMobileAecUnsupportedFunctionError:
      return AudioProcessing::kUnsupportedFunctionError;
    case kMobileAecNullPointerError:
      return AudioProcessing::kNullPointerError;
    case kMobileAecBadParameterError:
      return AudioProcessing::kBadParameterError;
    case kMobileAecBadParameterWarning:
      return AudioProcessing::kBadStreamParameterWarning;
    default:
      return AudioProcessing::kUnspecifiedError;
  }
}

int EchoControlMobileImpl::Enable(bool enable) {
  rtc::CritScope render(render_lock_);
  rtc::CritScope capture(capture_lock_);
  // Refused before anything changes, so the previous state stands. Switching off is never refused,
  // and with no stream format stored yet there is no rate to check.
  if (enable && stream_properties_ && stream_properties_->sample_rate_hz > 16000) {
    return AudioProcessing::kBadSampleRateError;
  }
  if (enable && !enabled_) {
    enabled_ = true;
    // Before the module's first initialisation there is nothing to set up.
    if (stream_properties_) {
      // Initialize takes both locks again while they are held here, which works because
      // rtc::CriticalSection can be re-entered by its own thread. enabled_ must already be true,
      // or Initialize would return after storing the format.
      Initialize(stream_properties_->sample_rate_hz, stream_properties_->num_reverse_channels,
                 stream_properties_->num_output_channels);
    }
  } else {
    enabled_ = enable;
  }
  return AudioProcessing::kNoError;
}

bool EchoControlMobileImpl::is_enabled() const {
  rtc::CritScope capture(capture_lock_);
  return enabled_;
}

int EchoControlMobileImpl::SetRoutingMode(int mode) {
  if (mode < kQuietEarpieceOrHeadset || mode > kLoudSpeakerphone) {
    return AudioProcessing::kBadParameterError;
  }
  {
    // The scope ends before Configure, which takes the render lock first. Keeping the capture lock
    // across that call would reverse the order and could deadlock with a thread that holds the
    // render lock and waits for this one.
    rtc::CritScope capture(capture_lock_);
    routing_mode_ = mode;
  }
  return Configure();
}

int EchoControlMobileImpl::GetRoutingMode() const {
  rtc::CritScope capture(capture_lock_);
  return routing_mode_;
}

int EchoControlMobileImpl::ReapplyConfig() { return Configure(); }

int EchoControlMobileImpl::EnableComfortNoise(bool enable) {
  {
    rtc::CritScope capture(capture_lock_);
    comfort_noise_enabled_ = enable;
  }
  return Configure();
}

bool EchoControlMobileImpl::IsComfortNoiseEnabled() const {
  rtc::CritScope capture(capture_lock_);
  return comfort_noise_enabled_;
}

// The path is copied, so the caller's buffer is free again on return. While disabled, the copy
// just waits: Initialize stops early, and a later Enable runs it again and applies the path.
int EchoControlMobileImpl::SetEchoPath(const void* echo_path, size_t size_bytes) {
  StreamProperties properties;
  {
    rtc::CritScope render(render_lock_);
    rtc::CritScope capture(capture_lock_);
    if (!echo_path) return AudioProcessing::kNullPointerError;
    if (size_bytes != kEchoPathSizeBytes) return AudioProcessing::kBadParameterError;
    if (!external_echo_path_) external_echo_path_.reset(new uint8_t[kEchoPathSizeBytes]);
    memcpy(external_echo_path_.get(), echo_path, kEchoPathSizeBytes);
    // Before any initialisation the path is only stored.
    if (!stream_properties_) return AudioProcessing::kNoError;
    properties = *stream_properties_;
  }
  // Every controller restarts from it.
  Initialize(properties.sample_rate_hz, properties.num_reverse_channels,
             properties.num_output_channels);
  return AudioProcessing::kNoError;
}

int EchoControlMobileImpl::GetEchoPath(void* echo_path, size_t size_bytes) const {
  rtc::CritScope capture(capture_lock_);
  if (!echo_path) return AudioProcessing::kNullPointerError;
  if (size_bytes != kEchoPathSizeBytes) return AudioProcessing::kBadParameterError;
  // The arguments are checked first, so a null pointer or a wrong size is reported as such even
  // while disabled.
  if (!enabled_ || controllers_.empty()) return AudioProcessing::kNotEnabledError;
  const int error = controllers_[0]->GetEchoPath(echo_path, size_bytes);
  return error == 0 ? AudioProcessing::kNoError : MapError(error);
}

void EchoControlMobileImpl::Initialize(int split_rate_hz, size_t num_reverse_channels,
                                       size_t num_output_channels) {
  {
    rtc::CritScope render(render_lock_);
    rtc::CritScope capture(capture_lock_);
    // Stored even while disabled, because Enable takes the format from here.
    stream_properties_.reset(
        new StreamProperties{split_rate_hz, num_reverse_channels, num_output_channels});
    if (!enabled_) return;
    if (split_rate_hz > 16000) {
      RTC_LOG(LS_ERROR) << "AECM only supports 16 kHz or lower sample rates";
    }
    const size_t count = num_output_channels * num_reverse_channels;
    // Existing controllers keep their places, surplus ones are destroyed and new places start
    // null, to be filled below. Two outputs and one reverse channel need 2.
    controllers_.resize(count);
    for (auto& controller : controllers_) {
      if (!controller) {
        controller = MobileAecInstance::Create();
        RTC_CHECK(controller);
      }
      // A refused rate leaves a running controller as it was and a new one
      // uninitialised (its capture calls then report -1).
      controller->Init(split_rate_hz);
      if (external_echo_path_) {
        controller->InitEchoPath(external_echo_path_.get(), kEchoPathSizeBytes);
      }
    }
  }
  // Newly created controllers have not had the stored settings yet.
  Configure();
}

int EchoControlMobileImpl::Configure() {
  rtc::CritScope render(render_lock_);
  rtc::CritScope capture(capture_lock_);
  MobileAecConfig config;
  config.comfort_noise = comfort_noise_enabled_;
  config.echo_mode = static_cast<int16_t>(routing_mode_);
  int result = 0;
  for (auto& controller : controllers_) {
    const int error = controller->SetConfig(config);
    // A failure does not stop the loop, so the remaining controllers still get the settings; the
    // last nonzero code is the one returned.
    if (error != 0) result = error;
  }
  return result;
}

int EchoControlMobileImpl::ProcessCaptureAudio(AudioBuffer* audio, int stream_delay_ms) {
  rtc::CritScope capture(capture_lock_);
  if (!enabled_) return AudioProcessing::kNoError;
  if (!stream_properties_) return AudioProcessing::kUnspecifiedError;
  const size_t reverse = stream_properties_->num_reverse_channels;
  const size_t band = audio->num_frames_per_band();
  size_t handle = 0;
  for (size_t capture_channel = 0; capture_channel < audio->num_channels(); ++capture_channel) {
    const int16_t* reference = audio->low_pass_reference(capture_channel);
    int16_t* low = audio->split_bands(capture_channel)[0];
    // With a low-pass reference, that is the noisy input and the band itself the clean one.
    // Without it, the band is the noisy input and there is no clean one. The output goes to the
    // band either way.
    const int16_t* noisy = reference ? reference : low;
    const int16_t* clean = reference ? low : nullptr;
    // Controllers of one capture channel work in series, each finding in low what the one before
    // wrote. handle runs on across channels: with 2 reverse channels, capture channel 1 uses
    // controllers 2 and 3.
    for (size_t j = 0; j < reverse; ++j, ++handle) {
      if (handle >= controllers_.size()) return AudioProcessing::kUnspecifiedError;
      const int error = controllers_[handle]->Process(noisy, clean, low, band,
                                                      static_cast<int16_t>(stream_delay_ms));
      if (error != 0) return MapError(error);
    }
    // The controllers process only the lowest band, so the upper ones are silenced rather than
    // passed on with their echo.
    for (size_t b = 1; b < audio->num_bands(); ++b) {
      memset(audio->split_bands(capture_channel)[b], 0, band * sizeof(int16_t));
    }
  }
  return AudioProcessing::kNoError;
}

// Takes no lock, as it touches only its arguments. The render channels are repeated for each
// output: 2 outputs and 2 render channels give the blocks 0, 1, 0, 1, matching the controller
// order on the capture side.
void EchoControlMobileImpl::PackRenderAudio(const AudioBuffer* audio, size_t num_output_channels,
                                            size_t /*num_reverse_channels*/,
                                            std::vector<int16_t>* packed) {
  packed->clear();
  const size_t band = audio->num_frames_per_band();
  size_t render_channel = 0;
  for (size_t i = 0; i < num_output_channels; ++i) {
    for (size_t j = 0; j < audio->num_channels(); ++j) {
      const int16_t* low = audio->split_bands_const(render_channel)[0];
      packed->insert(packed->end(), low, low + band);
      render_channel = (render_channel + 1) % audio->num_channels();
    }
  }
}

// The capture lock keeps this from feeding a controller while ProcessCaptureAudio is running it.
void EchoControlMobileImpl::ProcessRenderAudio(const int16_t* packed, size_t size) {
  rtc::CritScope capture(capture_lock_);
  if (!enabled_ || !stream_properties_ || !packed) return;
  const size_t count =
      stream_properties_->num_output_channels * stream_properties_->num_reverse_channels;
  // A zero count must stop here, before the division below.
  if (count == 0 || count > controllers_.size()) return;
  // The block length is not passed along but follows from the total: 320 samples for 2 controllers
  // give 160 each.
  const size_t band = size / count;
  for (size_t k = 0; k < count; ++k) controllers_[k]->BufferFarEnd(packed + k * band, band);
}

}  // namespace webrtc
