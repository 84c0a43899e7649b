#include "webrtc/modules/audio_processing/voice_detection_impl.h"

#include "webrtc/modules/audio_processing/audio_buffer.h"
#include "webrtc/rtc_base/checks.h"

namespace webrtc {
namespace {
constexpr int kBadParameter = -6;
}  // namespace

VoiceDetectionImpl::VoiceDetectionImpl(rtc::CriticalSection* capture_lock)
    : capture_lock_(capture_lock) {}

VoiceDetectionImpl::~VoiceDetectionImpl() { VadFree(vad_); }

int VoiceDetectionImpl::Enable(bool enable) {
  rtc::CritScope capture(capture_lock_);
  if (enabled_ != enable) {
    enabled_ = enable;
    Initialize(sample_rate_hz_);
  }
  return 0;
}

bool VoiceDetectionImpl::is_enabled() const {
  rtc::CritScope capture(capture_lock_);
  return enabled_;
}

bool VoiceDetectionImpl::stream_has_voice() const {
  rtc::CritScope capture(capture_lock_);
  return stream_has_voice_;
}

int VoiceDetectionImpl::set_stream_has_voice(bool has_voice) {
  rtc::CritScope capture(capture_lock_);
  using_external_vad_ = true;
  stream_has_voice_ = has_voice;
  return 0;
}

int VoiceDetectionImpl::ModeFor(int likelihood) {
  switch (likelihood) {
    case kVeryLowLikelihood:
      return 3;
    case kLowLikelihood:
      return 2;
    case kModerateLikelihood:
      return 1;
    case kHighLikelihood:
      return 0;
  }
  return 2;
}

int VoiceDetectionImpl::set_likelihood(int likelihood) {
  rtc::CritScope capture(capture_lock_);
  likelihood_ = likelihood;
  if (enabled_) WebRtcVad_set_mode(vad_, ModeFor(likelihood));
  return 0;
}

int VoiceDetectionImpl::likelihood() const {
  rtc::CritScope capture(capture_lock_);
  return likelihood_;
}

// Longer frames would make the detector read past the 10 ms band.
int VoiceDetectionImpl::set_frame_size_ms(int size) {
  rtc::CritScope capture(capture_lock_);
  if (size != 10) return kBadParameter;
  frame_size_ms_ = size;
  Initialize(sample_rate_hz_);
  return 0;
}

int VoiceDetectionImpl::frame_size_ms() const {
  rtc::CritScope capture(capture_lock_);
  return frame_size_ms_;
}

void VoiceDetectionImpl::Initialize(int sample_rate_hz) {
  rtc::CritScope capture(capture_lock_);
  sample_rate_hz_ = sample_rate_hz;
  VadInstance* fresh = nullptr;
  if (enabled_) {
    fresh = VadCreate();
    RTC_CHECK(fresh);
    WebRtcVad_Init(fresh);
  }
  VadInstance* old = vad_;
  vad_ = fresh;
  using_external_vad_ = false;
  frame_size_samples_ = static_cast<size_t>(frame_size_ms_ * sample_rate_hz_ / 1000);
  set_likelihood(likelihood_);
  VadFree(old);
}

void VoiceDetectionImpl::ProcessCaptureAudio(AudioBuffer* audio) {
  rtc::CritScope capture(capture_lock_);
  if (!enabled_) return;
  if (using_external_vad_) {
    using_external_vad_ = false;
    return;
  }
  const int result =
      VadProcess(vad_, sample_rate_hz_, audio->mixed_low_pass_data(), frame_size_samples_);
  if (result == 1) {
    stream_has_voice_ = true;
    audio->set_activity(AudioFrame::kVadActive);
  } else if (result == 0) {
    stream_has_voice_ = false;
    audio->set_activity(AudioFrame::kVadPassive);
  }
}

}  // namespace webrtc
