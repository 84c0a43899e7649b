/*
 * Turns blocks of 16-bit samples into two published levels. Both ComputeLevel overloads reduce
 * their block to one peak and pass it to Update, which gathers peaks under the lock and publishes
 * on the eleventh block. The getters read only published values, so they can lag the input by up
 * to ten blocks.
 */
#include "webrtc/voice_engine/audio_level_meter.h"

#include "webrtc/common_audio/sig_proc_init.h"

namespace webrtc {

namespace {

// The speech level for each thousand of the running maximum.
constexpr int8_t kLevelByThousands[33] = {0, 1, 2, 3, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 6, 7, 7,
                                          7, 7, 8, 8, 8, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
constexpr int16_t kBlocksPerUpdate = 11;

}  // namespace

AudioLevelMeter::AudioLevelMeter() { SigProcInit(); }

int8_t AudioLevelMeter::Level() const {
  rtc::CritScope lock(&lock_);
  return level_;
}

int16_t AudioLevelMeter::LevelFullRange() const {
  rtc::CritScope lock(&lock_);
  return level_full_range_;
}

void AudioLevelMeter::Clear() {
  rtc::CritScope lock(&lock_);
  running_max_ = 0;
  block_count_ = 0;
  level_ = 0;
  level_full_range_ = 0;
}

void AudioLevelMeter::ComputeLevel(const AudioFrame& frame) {
  const int16_t block_max =
      frame.muted()
          ? 0
          : SigProcMaxAbsValue16(frame.data(), frame.samples_per_channel_ * frame.num_channels_);
  Update(block_max);
}

void AudioLevelMeter::ComputeLevel(const int16_t* samples, size_t length_bytes) {
  Update(SigProcMaxAbsValue16(samples, length_bytes / 2));
}

void AudioLevelMeter::Update(int16_t block_max_abs) {
  rtc::CritScope lock(&lock_);
  if (block_max_abs > running_max_) running_max_ = block_max_abs;
  if (++block_count_ < kBlocksPerUpdate) return;
  level_full_range_ = running_max_;
  block_count_ = 0;
  // Quiet but audible input shows as level 1 rather than 0.
  const int index = (running_max_ > 250 && running_max_ < 1000) ? 1 : running_max_ / 1000;
  // The 33 entries cover the whole range: 32767 / 1000 is 32, the last index.
  level_ = kLevelByThousands[index];
  // Must follow both assignments, so that they show the undecayed maximum: 32767 is published and
  // 8191 carried over.
  running_max_ >>= 2;
}

}  // namespace webrtc
