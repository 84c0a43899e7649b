/*
 * Steers the microphone volume and the digital compressor together so that speech reaches a target
 * loudness. Initialize sets up the compressor, then each ProcessCapture call feeds the loudness
 * estimate, splits a reported error between compressor and microphone, and moves the compressor
 * one small step. AnalyzeClipping works beside this path: it lowers the volume and its ceiling
 * when too many samples hit full scale. Both paths change the volume through SetLevel, which first
 * checks whether someone else has moved it. level_ holds the volume last set or adopted, and the
 * loudness history is reset when that volume is lowered for clipping or adopted from outside.
 */
#include "webrtc/modules/audio_processing/agc_manager_direct.h"

#include <math.h>

#include <algorithm>

#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/counts_histogram.h"
#include "webrtc/system_wrappers/include/metrics.h"

namespace webrtc {
namespace {

constexpr int kMinLevel = 12;
constexpr int kMaxLevel = 255;
constexpr int kClippedWaitFrames = 300;
constexpr float kClippedRatioThreshold = 0.1f;
constexpr int kClippedLevelStep = 15;
constexpr int kMaxCompressionGain = 12;
constexpr int kSurplusCompressionGain = 6;
constexpr int kMinCompressionGain = 2;
constexpr int kDefaultCompressionGain = 9;
constexpr int kDefaultTargetLevel = 4;
constexpr int kMaxResidualGainChange = 15;
constexpr int kLevelQuantizationSlack = 25;
constexpr float kCompressionStep = 0.05f;
// The highest clipped level minimum: the maximum-gain formula divides by
// 255 minus it.
constexpr int kMaxClippedLevelMin = 254;

// Gain in dB of each microphone level.
constexpr int kGainMap[256] = {
    -56, -54, -52, -50, -48, -47, -45, -43, -42, -40, -38, -37, -35, -34, -33, -31,
    -30, -29, -27, -26, -25, -24, -23, -22, -20, -19, -18, -17, -16, -15, -14, -14,
    -13, -12, -11, -10, -9,  -8,  -8,  -7,  -6,  -5,  -5,  -4,  -3,  -2,  -2,  -1,
    0,   0,   1,   1,   2,   3,   3,   4,   4,   5,   5,   6,   6,   7,   7,   8,
    8,   9,   9,   10,  10,  11,  11,  12,  12,  13,  13,  13,  14,  14,  15,  15,
    15,  16,  16,  17,  17,  17,  18,  18,  18,  19,  19,  19,  20,  20,  21,  21,
    21,  22,  22,  22,  23,  23,  23,  24,  24,  24,  24,  25,  25,  25,  26,  26,
    26,  27,  27,  27,  28,  28,  28,  28,  29,  29,  29,  30,  30,  30,  30,  31,
    31,  31,  32,  32,  32,  32,  33,  33,  33,  33,  34,  34,  34,  35,  35,  35,
    35,  36,  36,  36,  36,  37,  37,  37,  38,  38,  38,  38,  39,  39,  39,  39,
    40,  40,  40,  40,  41,  41,  41,  41,  42,  42,  42,  42,  43,  43,  43,  44,
    44,  44,  44,  45,  45,  45,  45,  46,  46,  46,  46,  47,  47,  47,  47,  48,
    48,  48,  48,  49,  49,  49,  49,  50,  50,  50,  50,  51,  51,  51,  51,  52,
    52,  52,  52,  53,  53,  53,  53,  54,  54,  54,  54,  55,  55,  55,  55,  56,
    56,  56,  56,  57,  57,  57,  57,  58,  58,  58,  58,  59,  59,  59,  59,  60,
    60,  60,  60,  61,  61,  61,  61,  62,  62,  62,  62,  63,  63,  63,  63,  64};

// Only the upper end is limited here, which keeps the divisor in SetMaxLevel at 1 or more.
int ClampedClippedLevelMin(int level) {
  if (level > kMaxClippedLevelMin) {
    RTC_LOG(LS_WARNING) << "[agc] clipped level minimum " << level << " is above "
                        << kMaxClippedLevelMin << "; using " << kMaxClippedLevelMin;
    return kMaxClippedLevelMin;
  }
  return level;
}

// The level whose gain is `gain_error` dB away from that of `level`.
int LevelFromGainError(int gain_error, int level) {
  // Searches upward for the first level that gains enough: from level 100 (23 dB), an error of 3
  // needs 26 dB and gives 110. gain_error must not be 0, which would take the downward branch;
  // ApplyRmsError returns before that.
  if (gain_error > 0) {
    if (level == kMaxLevel) return kMaxLevel;
    for (int n = level + 1; n < kMaxLevel; ++n) {
      if (kGainMap[n] - kGainMap[level] >= gain_error) return n;
    }
    return kMaxLevel;
  }
  // A level already at or below the minimum is kept, not raised. Otherwise the search runs
  // downward: from level 100, an error of -3 needs 20 dB or less and gives 93.
  if (level <= kMinLevel) return level;
  for (int n = level - 1; n > kMinLevel; --n) {
    if (kGainMap[n] - kGainMap[level] <= gain_error) return n;
  }
  return kMinLevel;
}

}  // namespace

AgcManagerDirect::AgcManagerDirect(GainControl* gain_control, VolumeCallbacks* volume_callbacks,
                                   int startup_min_level, int clipped_level_min)
    : AgcManagerDirect(std::unique_ptr<Agc>(new Agc), gain_control, volume_callbacks,
                       startup_min_level, clipped_level_min) {}

// Both pointers must be non-null, as later calls use them unchecked. The clipping counter starts
// at its full wait, so the very first clipped frame can already lower the volume.
AgcManagerDirect::AgcManagerDirect(std::unique_ptr<Agc> agc, GainControl* gain_control,
                                   VolumeCallbacks* volume_callbacks, int startup_min_level,
                                   int clipped_level_min)
    : agc_(std::move(agc)),
      gain_control_(gain_control),
      volume_callbacks_(volume_callbacks),
      frames_since_clipped_(kClippedWaitFrames),
      max_level_(kMaxLevel),
      max_compression_gain_(kMaxCompressionGain),
      target_compression_(kDefaultCompressionGain),
      compression_(kDefaultCompressionGain),
      compression_accumulator_(kDefaultCompressionGain),
      startup_min_level_(std::min(kMaxLevel, std::max(kMinLevel, startup_min_level))),
      clipped_level_min_(ClampedClippedLevelMin(clipped_level_min)) {}

AgcManagerDirect::~AgcManagerDirect() = default;

// Resets the gain state before touching the compressor, and returns -1 at the first setting that
// is refused, leaving the later ones unset. The microphone volume is not read here but on the next
// unmuted ProcessCapture.
int AgcManagerDirect::Initialize() {
  max_level_ = kMaxLevel;
  max_compression_gain_ = kMaxCompressionGain;
  target_compression_ = kDefaultCompressionGain;
  compression_ = target_compression_;
  compression_accumulator_ = compression_;
  capture_muted_ = false;
  check_volume_on_next_process_ = true;
  if (gain_control_->set_mode(GainControl::kFixedDigital) != 0) {
    RTC_LOG(LS_ERROR) << "set_mode(GainControl::kFixedDigital) failed.";
    return -1;
  }
  if (gain_control_->set_target_level_dbfs(kDefaultTargetLevel) != 0) {
    RTC_LOG(LS_ERROR) << "set_target_level_dbfs(kDefaultTargetLevel) failed.";
    return -1;
  }
  if (gain_control_->set_compression_gain_db(kDefaultCompressionGain) != 0) {
    RTC_LOG(LS_ERROR) << "set_compression_gain_db(kDefaultCompressionGain) failed.";
    return -1;
  }
  if (gain_control_->enable_limiter(true) != 0) {
    RTC_LOG(LS_ERROR) << "enable_limiter(true) failed.";
    return -1;
  }
  return 0;
}

void AgcManagerDirect::AnalyzeClipping(const int16_t* audio, int num_channels,
                                       size_t samples_per_channel) {
  if (capture_muted_) return;
  // After an adjustment the next 300 unmuted calls are only counted, which gives the lower volume
  // time to take effect; the call after them measures again.
  if (frames_since_clipped_ < kClippedWaitFrames) {
    ++frames_since_clipped_;
    return;
  }
  // Samples of all channels are counted together, so clipping in one of two channels is diluted by
  // the other: 16% there is 8% overall and stays below the threshold.
  const float clipped_ratio = agc_->ClippedRatio(audio, num_channels * samples_per_channel);
  if (clipped_ratio > kClippedRatioThreshold) {
    RTC_LOG(LS_INFO) << "[agc] Clipping detected. clipped_ratio=" << clipped_ratio;
    // The ceiling drops by 15 even when the current level is already low, so later loudness errors
    // cannot raise the volume back to where it clipped.
    SetMaxLevel(std::max(clipped_level_min_, max_level_ - kClippedLevelStep));
    // Must come before SetLevel, which changes level_.
    RTC_HISTOGRAM_BOOLEAN("WebRTC.Audio.AgcClippingAdjustmentAllowed",
                          level_ - kClippedLevelStep >= clipped_level_min_);
    if (level_ > clipped_level_min_) {
      SetLevel(std::max(clipped_level_min_, level_ - kClippedLevelStep));
      // The history was measured at the louder setting and would misstate the error at the new
      // one.
      agc_->Reset();
    }
    frames_since_clipped_ = 0;
  }
}

// Makes up for a lower volume ceiling with more compressor gain, from 12 dB at ceiling 255 up to
// 18 dB at clipped_level_min_. With a minimum of 70, a ceiling of 160 gives 95 / 185 * 6 = 3.08,
// rounded to 3, so 15 dB.
void AgcManagerDirect::SetMaxLevel(int level) {
  max_level_ = level;
  max_compression_gain_ =
      kMaxCompressionGain +
      static_cast<int>(floorf(static_cast<float>(kMaxLevel - max_level_) /
                                  static_cast<float>(kMaxLevel - clipped_level_min_) *
                                  kSurplusCompressionGain +
                              0.5f));
  RTC_LOG(LS_INFO) << "[agc] max_level_=" << max_level_
                   << ", max_compression_gain_=" << max_compression_gain_;
}

// Reads the real volume before writing. A negative, zero or too large reading ends the call with
// nothing changed, so callers must look at level_ to learn what happened.
void AgcManagerDirect::SetLevel(int new_level) {
  const int voe_level = volume_callbacks_->GetMicVolume();
  if (voe_level < 0) return;
  if (voe_level == 0) {
    RTC_LOG(LS_INFO) << "[agc] VolumeCallbacks returned level=0, taking no action.";
    return;
  }
  if (voe_level > kMaxLevel) {
    RTC_LOG(LS_ERROR) << "VolumeCallbacks returned an invalid level=" << voe_level;
    return;
  }
  // Devices may round the volume, so small differences are ignored: with level_ at 100, a reading
  // of 80 is accepted as ours, while 130 is taken as a change by the user.
  if (voe_level > level_ + kLevelQuantizationSlack ||
      voe_level < level_ - kLevelQuantizationSlack) {
    RTC_LOG(LS_INFO) << "[agc] Mic volume was manually adjusted. Updating "
                     << "stored level from " << level_ << " to " << voe_level;
    level_ = voe_level;
    // A volume chosen by hand overrides the ceiling set by clipping, and SetMaxLevel brings the
    // compressor limit in line with it.
    if (level_ > max_level_) SetMaxLevel(level_);
    agc_->Reset();
    // The requested level was derived from the old volume, so it is dropped.
    return;
  }
  new_level = std::min(new_level, max_level_);
  if (new_level == level_) return;
  volume_callbacks_->SetMicVolume(new_level);
  RTC_LOG(LS_INFO) << "[agc] voe_level=" << voe_level << ", "
                   << "level_=" << level_ << ", "
                   << "new_level=" << new_level;
  // Stores the level asked for, not one read back; the slack above absorbs the device's rounding
  // on the next call.
  level_ = new_level;
}

void AgcManagerDirect::ProcessCapture(const int16_t* audio, size_t length, int sample_rate_hz) {
  if (capture_muted_) return;
  // The volume must be known before an error is applied, since LevelFromGainError starts from
  // level_.
  if (check_volume_on_next_process_) {
    check_volume_on_next_process_ = false;
    ReadVolumeAndReset();
  }
  if (agc_->Process(audio, length, sample_rate_hz) != 0) {
    RTC_LOG(LS_ERROR) << "Agc::Process failed";
  }
  // Runs even if Process failed; without a new report it changes nothing, and StepCompression
  // still moves towards the last target.
  ApplyRmsError();
  StepCompression();
}

void AgcManagerDirect::set_capture_muted(bool muted) {
  if (capture_muted_ == muted) return;
  capture_muted_ = muted;
  // The volume may have been changed during the mute, so it is read again before the next frame is
  // used.
  if (!muted) check_volume_on_next_process_ = true;
}

float AgcManagerDirect::VoiceProbability() const { return agc_->VoiceProbability(); }

int AgcManagerDirect::ReadVolumeAndReset() {
  int level = volume_callbacks_->GetMicVolume();
  if (level < 0) return -1;
  // Zero is taken as a deliberate choice and left alone, except at startup, where it is raised to
  // the startup minimum. The error returns leave level_ and startup_ as they were.
  if (level == 0 && !startup_) {
    RTC_LOG(LS_INFO) << "[agc] VolumeCallbacks returned level=0, taking no action.";
    return 0;
  }
  if (level > kMaxLevel) {
    RTC_LOG(LS_ERROR) << "VolumeCallbacks returned an invalid level=" << level;
    return -1;
  }
  RTC_LOG(LS_INFO) << "[agc] Initial GetMicVolume()=" << level;
  // The startup minimum applies until the first successful read; after that only the general
  // minimum of 12 does.
  const int minimum = startup_ ? startup_min_level_ : kMinLevel;
  if (level < minimum) {
    level = minimum;
    RTC_LOG(LS_INFO) << "[agc] Initial volume too low, raising to " << level;
    volume_callbacks_->SetMicVolume(level);
  }
  agc_->Reset();
  level_ = level;
  startup_ = false;
  return 0;
}

// The compressor takes as much of the error as its range allows and the microphone gets the rest.
// With a limit of 12, a reported error of 20 becomes 22: 12 dB for the compressor and 10 dB for
// the volume. A result between 2 and the limit leaves the volume alone.
void AgcManagerDirect::ApplyRmsError() {
  int rms_error = 0;
  if (!agc_->RmsErrorDb(&rms_error)) return;
  // The compressor's target is a little below full scale.
  rms_error += kMinCompressionGain;
  const int raw_compression =
      std::max(std::min(rms_error, max_compression_gain_), kMinCompressionGain);
  // Halfway to the new target, but reach the range's ends in one step.
  if ((raw_compression == max_compression_gain_ &&
       target_compression_ == max_compression_gain_ - 1) ||
      (raw_compression == kMinCompressionGain && target_compression_ == kMinCompressionGain + 1)) {
    // Integer halving of a difference of 1 gives 0, so without this step the target would stop 1
    // dB short of either end. From 9 towards 12 it goes 10, 11, 12.
    target_compression_ = raw_compression;
  } else {
    target_compression_ += (raw_compression - target_compression_) / 2;
  }
  // Limits one volume correction to 15 dB either way; what remains shows up in later reports.
  const int residual_gain = std::min(std::max(rms_error - raw_compression,
                                              -kMaxResidualGainChange),
                                     kMaxResidualGainChange);
  RTC_LOG(LS_INFO) << "[agc] rms_error=" << rms_error << ", "
                   << "target_compression=" << target_compression_ << ", "
                   << "residual_gain=" << residual_gain;
  if (residual_gain == 0) return;
  const int old_level = level_;
  SetLevel(LevelFromGainError(residual_gain, level_));
  // SetLevel may have refused the change or adopted a manual one, so the metric records the level
  // actually held, and only if it moved.
  if (old_level != level_) {
    static CountsHistogram set_level("WebRTC.Audio.AgcSetLevel", 1, kMaxLevel, 50);
    set_level.Add(level_);
  }
}

// Moves the compressor by 0.05 dB per call, so that a change of 1 dB takes 20 calls and is not
// heard as a jump.
void AgcManagerDirect::StepCompression() {
  if (compression_ == target_compression_) return;
  compression_accumulator_ += target_compression_ > compression_ ? kCompressionStep
                                                                 : -kCompressionStep;
  // Move only once the accumulator is close to a whole dB.
  const int nearest = static_cast<int>(floorf(compression_accumulator_ + 0.5f));
  // Twenty float additions of 0.05 do not sum to exactly 1, so anything within 0.025 of a whole dB
  // counts as having arrived.
  const int new_compression =
      fabsf(compression_accumulator_ - nearest) < kCompressionStep / 2 ? nearest : compression_;
  if (new_compression != compression_) {
    compression_ = new_compression;
    // Snapping to the whole number keeps rounding errors from building up over many steps.
    compression_accumulator_ = new_compression;
    if (gain_control_->set_compression_gain_db(compression_) != 0) {
      RTC_LOG(LS_ERROR) << "set_compression_gain_db(" << compression_ << ") failed.";
    }
  }
}

}  // namespace webrtc
