/*
 * Sits between the audio device callbacks and the echo core: BufferFarEnd fills a ring with
 * playback audio and Process takes it out again, paired with microphone frames. Until enough
 * playback audio is queued, Process copies the near end straight to the output and the core does
 * not run. The delay passed to each Process call steers both that startup target and the later
 * trimming of the ring. Init must come first, and calling it again restarts the startup phase.
 */
#include "webrtc/modules/audio_processing/aec/mobile_aec_instance.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>

namespace webrtc {
namespace {

constexpr int16_t kInitializedMarker = 42;
constexpr int kFarBufferSize = 8000;
constexpr int kMaxDelayMs = 500;
// 100 frames of 80 samples equal the whole 8000-sample ring, so a target within this cap can
// always be held.
constexpr int kMaxStartupFrames = 100;
constexpr int kSamplesPerMsAt8k = 8;

}  // namespace

std::unique_ptr<MobileAecInstance> MobileAecInstance::Create() {
  std::unique_ptr<MobileAecInstance> instance(new MobileAecInstance);
  if (!instance->core_ || !instance->far_buffer_) return nullptr;
  return instance;
}

MobileAecInstance::MobileAecInstance()
    : core_(MobileAecCore::Create()),
      far_buffer_(SigProcRingBufferCreate(kFarBufferSize, sizeof(int16_t))) {}

MobileAecInstance::~MobileAecInstance() { SigProcRingBufferFree(far_buffer_); }

// Ends by applying the default configuration, so custom settings must be given again after each
// Init.
int MobileAecInstance::Init(int sample_rate) {
  if (sample_rate != 8000 && sample_rate != 16000) return kMobileAecBadParameterError;
  if (core_->Init(sample_rate) != 0) return kMobileAecUnspecifiedError;
  sample_rate_ = sample_rate;
  SigProcRingBufferInit(far_buffer_);
  memset(last_far_, 0, sizeof(last_far_));
  // Must be set before SetConfig below, which refuses to run without it.
  initialized_ = kInitializedMarker;
  startup_ = true;
  checking_ = true;
  checked_calls_ = counter_ = sum_ = first_value_ = buffer_size_at_start_ = 0;
  reported_delay_ms_ = 0;
  return SetConfig(MobileAecConfig());
}

// Modes outside 0..4 are refused here, so the clamping in the core's SetEchoMode has no effect on
// this path.
int MobileAecInstance::SetConfig(const MobileAecConfig& config) {
  if (initialized_ != kInitializedMarker) return kMobileAecUninitializedError;
  if (config.comfort_noise != 0 && config.comfort_noise != 1) return kMobileAecBadParameterError;
  core_->set_comfort_noise(config.comfort_noise == 1);
  if (config.echo_mode < 0 || config.echo_mode > 4) return kMobileAecBadParameterError;
  echo_mode_ = config.echo_mode;
  core_->SetEchoMode(echo_mode_);
  return 0;
}

int MobileAecInstance::BufferFarEnd(const int16_t* far, size_t count) {
  if (!far) return kMobileAecNullPointerError;
  if (initialized_ != kInitializedMarker) return kMobileAecUninitializedError;
  if (count != 80 && count != 160) return kMobileAecBadParameterError;
  SigProcRingBufferWrite(far_buffer_, far, count);
  return 0;
}

size_t MobileAecInstance::far_samples_buffered() const {
  return SigProcRingBufferAvailableRead(far_buffer_);
}

// Picks how many 80-sample frames to queue before startup ends, aiming at three quarters of the
// reported delay. It waits for a run of similar delays and averages them, or falls back to the
// latest value if the delay keeps jumping.
void MobileAecInstance::CheckStartupBufferSize(int blocks_per_call) {
  if (!checking_) return;
  ++checked_calls_;
  if (counter_ == 0) {
    first_value_ = reported_delay_ms_;
    sum_ = 0;
  }
  // The tolerance is 20% of the current delay but at least 8 ms. After a first value of 110, a 130
  // still counts, since 20 is below 26. A value outside it ends the run, and the next call starts
  // a new one.
  const double tolerance = std::max(0.2 * reported_delay_ms_, 8.0);
  if (abs(first_value_ - reported_delay_ms_) < tolerance) {
    sum_ = static_cast<int16_t>(sum_ + reported_delay_ms_);
    ++counter_;
  } else {
    counter_ = 0;
  }
  const int multiplier = sample_rate_ / 8000;
  if (counter_ * blocks_per_call >= 6) {
    // Six calls at 110 ms give a sum of 660. At 8 kHz that is 3 * 660 / 240 = 8 frames, and at 16
    // kHz 16 frames, both 80 ms of audio.
    buffer_size_at_start_ = static_cast<int16_t>(
        std::min(3 * sum_ * multiplier / (counter_ * 40), kMaxStartupFrames));
    checking_ = false;
  } else if (checked_calls_ * blocks_per_call > 50) {
    buffer_size_at_start_ = static_cast<int16_t>(
        std::min(3 * reported_delay_ms_ * multiplier / 40, kMaxStartupFrames));
    checking_ = false;
  }
}

// A delay outside the range is replaced and processing continues, with the warning returned at the
// end. A core failure returns -1 instead, which is not one of the MobileAecError values.
int MobileAecInstance::Process(const int16_t* noisy, const int16_t* clean, int16_t* out,
                               size_t count, int16_t delay_ms) {
  if (!noisy || !out) return kMobileAecNullPointerError;
  if (initialized_ != kInitializedMarker) return kMobileAecUninitializedError;
  if (count != 80 && count != 160) return kMobileAecBadParameterError;
  int result = 0;
  // Stored delays are 10 ms above the reported ones, so 0..500 becomes 10..510. A delay of -5 is
  // stored as 10 and 600 as 510.
  if (delay_ms < 0) {
    reported_delay_ms_ = 10;
    result = kMobileAecBadParameterWarning;
  } else if (delay_ms > kMaxDelayMs) {
    reported_delay_ms_ = kMaxDelayMs + 10;
    result = kMobileAecBadParameterWarning;
  } else {
    reported_delay_ms_ = static_cast<int16_t>(delay_ms + 10);
  }
  const int multiplier = sample_rate_ / 8000;
  const int frames = static_cast<int>(count) / kMobileAecFrame;
  const int blocks_per_call = frames / multiplier;

  if (startup_) {
    memcpy(out, clean ? clean : noisy, sizeof(int16_t) * count);
    const int buffered = static_cast<int>(far_samples_buffered());
    const int filled = buffered / kMobileAecFrame;
    CheckStartupBufferSize(blocks_per_call);
    if (checking_) return result;
    // With fewer frames than the target, startup goes on and later calls compare again. The call
    // that ends startup still returns the copied near end, so the core first runs on the next one.
    if (filled == buffer_size_at_start_) {
      startup_ = false;
    } else if (filled > buffer_size_at_start_) {
      // Skips the oldest audio so that exactly the target remains: with 1000 samples buffered and
      // a target of 8 frames, 360 are dropped.
      SigProcRingBufferMoveReadPos(far_buffer_,
                                   buffered - buffer_size_at_start_ * kMobileAecFrame);
      startup_ = false;
    }
    return result;
  }

  for (int i = 0; i < frames; ++i) {
    // When the ring has less than a frame, the slot still holds the far frame last used at this
    // position, and that one is passed again. The core thus gets a full far frame even on
    // underrun.
    int16_t* slot = last_far_[i];
    if (far_samples_buffered() >= static_cast<size_t>(kMobileAecFrame)) {
      void* data = nullptr;
      SigProcRingBufferRead(far_buffer_, &data, slot, kMobileAecFrame);
      if (data != slot) memcpy(slot, data, sizeof(int16_t) * kMobileAecFrame);
    }
    // Keep the far end from running ahead of the reported delay, once per call.
    if (i == multiplier - 1) {
      const int16_t excess = static_cast<int16_t>(
          static_cast<int>(far_samples_buffered()) -
          reported_delay_ms_ * multiplier * kSamplesPerMsAt8k);
      if (excess >= 320) {
        // Drops about half the excess in whole frames, so the buffer never falls below the
        // reported delay. An excess of 400 drops 160 samples, and from 480 upwards the limit of
        // 240 applies.
        const int drop = std::min((excess / 2 / kMobileAecFrame) * kMobileAecFrame, 240);
        SigProcRingBufferMoveReadPos(far_buffer_, drop);
      }
    }
    if (core_->ProcessFrame(slot, noisy + i * kMobileAecFrame,
                            clean ? clean + i * kMobileAecFrame : nullptr,
                            out + i * kMobileAecFrame) != 0) {
      return -1;
    }
  }
  return result;
}

// The 130 bytes are 65 gains of 16 bits. Copying through a local array lets the caller's buffer
// have any alignment. The path lasts until the next Init, which loads the default again.
int MobileAecInstance::InitEchoPath(const void* echo_path, size_t size) {
  if (!echo_path) return kMobileAecNullPointerError;
  if (size != kEchoPathSize) return kMobileAecBadParameterError;
  if (initialized_ != kInitializedMarker) return kMobileAecUninitializedError;
  int16_t path[kMobileAecBins];
  memcpy(path, echo_path, kEchoPathSize);
  core_->InitEchoPath(path);
  return 0;
}

// Returns the bytes in the layout InitEchoPath accepts, so a saved path can be restored after a
// later Init.
int MobileAecInstance::GetEchoPath(void* echo_path, size_t size) const {
  if (!echo_path) return kMobileAecNullPointerError;
  if (size != kEchoPathSize) return kMobileAecBadParameterError;
  if (initialized_ != kInitializedMarker) return kMobileAecUninitializedError;
  int16_t path[kMobileAecBins];
  core_->GetEchoPath(path);
  memcpy(echo_path, path, kEchoPathSize);
  return 0;
}

}  // namespace webrtc
