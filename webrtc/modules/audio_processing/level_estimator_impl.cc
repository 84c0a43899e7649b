/*
 * Measures the capture channels with one shared meter while enabled and reports the level on
 * request. Each call after construction holds the capture lock, so switching, measuring and
 * reading cannot interleave.
 */
#include "webrtc/modules/audio_processing/level_estimator_impl.h"

#include "webrtc/modules/audio_processing/audio_buffer.h"

namespace webrtc {
namespace {
constexpr int kNotEnabled = -12;
}  // namespace

LevelEstimatorImpl::LevelEstimatorImpl(rtc::CriticalSection* capture_lock)
    : capture_lock_(capture_lock) {}

int LevelEstimatorImpl::Enable(bool enable) {
  rtc::CritScope capture(capture_lock_);
  // Only the step from off to on resets; a repeated enable keeps the running measurement.
  if (enable && !enabled_) rms_.Reset();
  enabled_ = enable;
  return 0;
}

bool LevelEstimatorImpl::is_enabled() const {
  rtc::CritScope capture(capture_lock_);
  return enabled_;
}

int LevelEstimatorImpl::RMS() {
  rtc::CritScope capture(capture_lock_);
  return enabled_ ? rms_.Average() : kNotEnabled;
}

void LevelEstimatorImpl::Initialize() {
  rtc::CritScope capture(capture_lock_);
  rms_.Reset();
}

void LevelEstimatorImpl::ProcessStream(AudioBuffer* audio) {
  rtc::CritScope capture(capture_lock_);
  if (!enabled_) return;
  for (size_t c = 0; c < audio->num_channels(); ++c) {
    rms_.Analyze(audio->channels_const()[c], audio->num_frames());
  }
}

}  // namespace webrtc
