/*
 * Turns loss reports, RTT and the bandwidth granted to audio into an encoder bitrate, a RED level
 * and the bandwidth both need. The loss and RTT callbacks only smooth and store their input;
 * AudioShare does the deciding, by clamping the grant and then, at most every 500 ms, running
 * UpdateAudioBitrate. That takes a wanted level from LevelFromLoss and lets AllowOverUseRed pick
 * the bitrate and replace the level with the one to use. Both loss callbacks share
 * last_smoothing_ms_, which spaces the smoothing of the combined loss and also tells LevelFromLoss
 * how old the loss figures are.
 */
#include "webrtc/modules/rtp_rtcp/source/audio_dynamic_control/audio_dynamic_control_impl.h"

#include <algorithm>

#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

// Weights of the old value: a slow rise takes 3% of the new loss per step, a slow fall 1%.
constexpr double kSlowRise = 0.97;
constexpr double kSlowFall = 0.99;
constexpr double kLossJumpFloor = 0.28;

}  // namespace

AudioDynamicControlImpl::AudioDynamicControlImpl(const Clock* clock, const Switches& switches)
    : clock_(clock), switches_(switches), max_loss_(kLossWindowMs), max_rtt_(kRttWindowMs) {
  const int64_t now_ms = clock_->TimeInMilliseconds();
  rtc::CritScope lock(&lock_);
  // The filters are reset here and not in ResetLocked, so that their windows outlive a Reset.
  max_loss_.Reset(0.0f, now_ms);
  max_rtt_.Reset(0, now_ms);
  ResetLocked();
}

AudioDynamicControlImpl::~AudioDynamicControlImpl() = default;

void AudioDynamicControlImpl::Reset() {
  {
    rtc::CritScope lock(&lock_);
    ResetLocked();
  }
  rtc::CritScope lock(&subscribers_lock_);
  video_subscribers_.clear();
  audio_subscribers_.clear();
}

void AudioDynamicControlImpl::ResetLocked() {
  // -1 marks a loss with no sample yet, which SmoothLossRate replaces outright by the first one.
  // The zero times below let the next call through each interval check, provided the clock reads
  // well above zero, and make the loss count as stale until a callback notes a time.
  congestion_loss_.store(-1.0f, kRelaxed);
  bitrate_controller_loss_.store(0.0f, kRelaxed);
  combined_loss_.store(-1.0f, kRelaxed);
  rtt_ms_.store(0, kRelaxed);
  bandwidth_bps_.store(kDefaultBandwidthBps, kRelaxed);
  dynamic_level_.store(0, kRelaxed);
  bitrate_bps_.store(-1, kRelaxed);
  red_level_.store(-1, kRelaxed);
  needed_bandwidth_bps_.store(-1, kRelaxed);
  padding_limit_bps_.store(0, kRelaxed);
  last_reported_needed_bps_ = -1;
  last_smoothing_ms_ = 0;
  last_bitrate_log_ms_ = 0;
  last_update_ms_ = 0;
  last_rtt_update_ms_ = 0;
  last_overuse_log_ms_ = 0;
  loss_history_.clear();
}

bool AudioDynamicControlImpl::HighQualityMode() const {
  const int mode = Switch(switches_.engine_mode);
  return mode == kHighQualityMode || mode == kStereoHighQualityMode;
}

// Rises up to 0.28 are taken at once. From 0.1 to 0.5 the slow formula gives 0.112, so the result
// is 0.28. A fall from 0.2 to 0 gives 0.198, or 0.194 in stereo high quality mode, which sheds
// values above 0.1 faster.
float AudioDynamicControlImpl::SmoothLossRate(float smoothed, float loss) const {
  double value = smoothed;
  const double x = loss;
  if (value < 0) {
    value = x;
  } else if (x > value) {
    // A jump above 0.28 lands at 0.28 at once and climbs slowly from there.
    value = x > kLossJumpFloor ? std::max(kSlowRise * value + (1 - kSlowRise) * x, kLossJumpFloor) : x;
  } else if (Switch(switches_.engine_mode) == kStereoHighQualityMode && value > 0.1) {
    value = kSlowRise * value + (1 - kSlowRise) * x;
  } else {
    value = kSlowFall * value + (1 - kSlowFall) * x;
  }
  RTC_LOG(LS_VERBOSE) << "SmoothLossrate cur_loss " << loss << " smoothed_loss " << static_cast<float>(value);
  return static_cast<float>(value);
}

void AudioDynamicControlImpl::OnCongestionControllerLoss(float loss) {
  const int64_t now_ms = clock_->TimeInMilliseconds();
  rtc::CritScope lock(&lock_);
  max_loss_.Update(loss, now_ms);
  if (HighQualityMode()) {
    congestion_loss_.store(loss, kRelaxed);
    // Whichever loss callback comes first after 500 ms does the smoothing, and the other then
    // waits. Outside the high quality modes this method leaves the time alone, so only
    // OnBitrateControllerLoss keeps the loss from going stale.
    if (now_ms - last_smoothing_ms_ >= kSmoothingIntervalMs) {
      last_smoothing_ms_ = now_ms;
      // A packet must survive both losses, so 0.1 and 0.2 combine to 1 - 0.9 x 0.8 = 0.28.
      const float combined = 1 - (1 - loss) * (1 - bitrate_controller_loss_.load(kRelaxed));
      combined_loss_.store(SmoothLossRate(combined_loss_.load(kRelaxed), combined), kRelaxed);
    }
  } else {
    congestion_loss_.store(SmoothLossRate(congestion_loss_.load(kRelaxed), loss), kRelaxed);
  }
}

void AudioDynamicControlImpl::OnBitrateControllerLoss(float loss) {
  const int64_t now_ms = clock_->TimeInMilliseconds();
  rtc::CritScope lock(&lock_);
  loss_history_.push_back(loss);
  // At most four reports stay, so a single spike holds the maximum until four newer ones have
  // pushed it out.
  if (loss_history_.size() == 5) loss_history_.pop_front();
  const float largest = *std::max_element(loss_history_.begin(), loss_history_.end());
  bitrate_controller_loss_.store(largest, kRelaxed);
  if (now_ms - last_smoothing_ms_ < kSmoothingIntervalMs) return;
  last_smoothing_ms_ = now_ms;
  if (!HighQualityMode()) return;
  const float combined = 1 - (1 - congestion_loss_.load(kRelaxed)) * (1 - largest);
  combined_loss_.store(SmoothLossRate(combined_loss_.load(kRelaxed), combined), kRelaxed);
}

void AudioDynamicControlImpl::UpdateRtt(int64_t rtt_ms) {
  const int64_t now_ms = clock_->TimeInMilliseconds();
  rtc::CritScope lock(&lock_);
  if (now_ms - last_rtt_update_ms_ < kRttIntervalMs) return;
  last_rtt_update_ms_ = now_ms;
  rtt_ms_.store(rtt_ms, kRelaxed);
  max_rtt_.Update(rtt_ms, now_ms);
}

int AudioDynamicControlImpl::LevelFromLoss() {
  // Not a plain query: loss older than 5 s is wiped here, and level 3 stands in for it. One
  // AudioShare call can get here twice, through ValidateBandwidthRange and UpdateAudioBitrate.
  const int64_t now_ms = clock_->TimeInMilliseconds();
  if (now_ms - last_smoothing_ms_ > kStaleLossMs) {
    congestion_loss_.store(0.0f, kRelaxed);
    bitrate_controller_loss_.store(0.0f, kRelaxed);
    combined_loss_.store(-1.0f, kRelaxed);
    loss_history_.clear();
    return 3;
  }
  if (dynamic_level_.load(kRelaxed) == 0) return 3;
  const float loss = HighQualityMode() ? combined_loss_.load(kRelaxed) : congestion_loss_.load(kRelaxed);
  int level = loss <= 0.1f ? 1 : loss <= 0.2f ? 2 : loss <= 0.3f ? 3 : loss <= 0.4f ? 4 : 5;
  // RTT adds to the loss level: loss 0.35 gives 4, which becomes 5 at 600 ms and 6 at 1000 ms. The
  // highest result is 7.
  const int64_t rtt_ms = rtt_ms_.load(kRelaxed);
  if (rtt_ms >= 500 && rtt_ms <= 999) level += 1;
  if (rtt_ms > 999) level += 2;
  return level;
}

int AudioDynamicControlImpl::ValidateBandwidthRange(int bandwidth_bps) {
  const int mode = Switch(switches_.engine_mode);
  int cap = kDefaultBandwidthBps;
  if (mode == kStereoHighQualityMode) {
    cap = 138400;
  } else if (mode == 0 || mode == 1 || mode == kHighQualityMode) {
    cap = LevelFromLoss() > 5 ? 165400 : kDefaultBandwidthBps;
  }
  const int level = dynamic_level_.load(kRelaxed);
  // With adaptation off the grant is ignored and the cap itself is used, so 500000 and 60000 both
  // give 114400 in mode 0.
  const int result = level == 1 ? std::min(std::max(bandwidth_bps, 30000), cap) : cap;
  RTC_LOG(LS_VERBOSE) << "ValidateBandwidthRange bandwidth " << result << " band " << bandwidth_bps
                      << " dynamic_level_ " << level;
  return result;
}

int AudioDynamicControlImpl::AudioShare(int bandwidth_bps) {
  if (bandwidth_bps <= 0) return 0;
  rtc::CritScope lock(&lock_);
  // The order matters: ValidateBandwidthRange reads the level stored here, and UpdateAudioBitrate
  // reads the bandwidth stored next. The bandwidth changes on every call, but the returned need
  // may be up to 500 ms old.
  dynamic_level_.store(Switch(switches_.enable_audio_bw_adpt) != 0 ? 1 : 0, kRelaxed);
  bandwidth_bps_.store(ValidateBandwidthRange(bandwidth_bps), kRelaxed);
  UpdateAudioBitrate();
  return needed_bandwidth_bps_.load(kRelaxed);
}

void AudioDynamicControlImpl::UpdateAudioBitrate() {
  const int64_t now_ms = clock_->TimeInMilliseconds();
  if (now_ms - last_update_ms_ < kUpdateIntervalMs) return;
  last_update_ms_ = now_ms;
  int level = LevelFromLoss();
  const int old_bitrate_bps = bitrate_bps_.load(kRelaxed);
  const int bitrate_bps = AllowOverUseRed(&level);
  bitrate_bps_.store(bitrate_bps, kRelaxed);
  red_level_.store(level, kRelaxed);
  // Undoes the arithmetic of AllowOverUseRed, so the two must change together: in units of 400 it
  // is (bitrate + 5) x (level + 1) + 16. Level 4 at 16400 gives (41 + 5) x 5 + 16 = 246 units, or
  // 98400, within a grant of 100000.
  const int needed_bps = (5 * level + (bitrate_bps / 400) * (level + 1)) * 400 + 8400;
  needed_bandwidth_bps_.store(needed_bps, kRelaxed);
  if (now_ms - last_bitrate_log_ms_ < kLogIntervalMs || needed_bps == last_reported_needed_bps_) return;
  last_bitrate_log_ms_ = now_ms;
  last_reported_needed_bps_ = needed_bps;
  const float combined = combined_loss_.load(kRelaxed);
  RTC_LOG(LS_INFO) << "AudioBitrateCHG: " << old_bitrate_bps << "->" << bitrate_bps
                   << ",engine_mode=" << Switch(switches_.engine_mode) << ",red=" << level
                   << ",bw=" << bandwidth_bps_.load(kRelaxed) << ",fbw=" << needed_bps
                   << ",rtt=" << rtt_ms_.load(kRelaxed) << ",dl=" << bitrate_controller_loss_.load(kRelaxed) * 100
                   << ",ul=" << congestion_loss_.load(kRelaxed) * 100
                   << ",cl=" << (combined < 0 ? 0 : static_cast<int>(combined * 100));
}

int AudioDynamicControlImpl::AllowOverUseRed(int* level) {
  if (dynamic_level_.load(kRelaxed) == 0) return kFixedBitrateBps;
  const int mode = Switch(switches_.engine_mode);
  const int units = bandwidth_bps_.load(kRelaxed) / 400 - 16;
  // Splits the grant over the newest frame and *level older ones. For 100000 and level 4, units is
  // 234, 234 / 5 = 46, and 46 x 400 - 2000 = 16400. The clamps below can change how many copies
  // fit, so full counts them again at the final bitrate.
  const int per_copy_bps = (units / (*level + 1)) * 400 - 2000;
  int bitrate_bps;
  if (mode == kStereoHighQualityMode) {
    bitrate_bps = std::min(std::max(per_copy_bps, 32000), 64000);
  } else if (mode == kHighQualityMode) {
    bitrate_bps = std::min(std::max(per_copy_bps, 24000), 48000);
  } else {
    bitrate_bps = std::min(std::max(per_copy_bps, 16000), kFixedBitrateBps);
  }
  const int full = units / (bitrate_bps / 400 + 5);
  const float max_loss = max_loss_.GetBest();
  const int64_t max_rtt_ms = max_rtt_.GetBest();
  const int adjust = Switch(switches_.enable_bw_alloc_adjust);
  // Reads the wanted level before it is overwritten below. With a padding limit set, the result
  // stops at max_limit; without one, redundancy fills whatever the grant holds.
  const int max_limit = (max_loss >= 0.05f || (max_rtt_ms >= 500 && (adjust & 0x80) != 0)) ? *level + 1 : *level;
  const int padding_limit_bps = padding_limit_bps_.load(kRelaxed);
  *level = (padding_limit_bps != 0 && full > max_limit) ? max_limit : full - 1;

  const int all_available_bps = all_available_bps_.load(kRelaxed);
  const int64_t rtt_ms = rtt_ms_.load(kRelaxed);
  if (Switch(switches_.enable_audio_bw_adpt) != 0 && (adjust & 0x70) != 0 && all_available_bps > 0 && rtt_ms > 0) {
    // The lowest bit set among 0x10, 0x20 and 0x40 picks the RTT threshold.
    const int64_t threshold_ms = (adjust & 0x10) ? 300 : (adjust & 0x20) ? 400 : 500;
    const int all_limit_bps = padding_limit_bps + kDefaultBandwidthBps;
    const bool over_use = max_loss > 0.05f && max_rtt_ms < threshold_ms && full < 3;
    const bool roomy =
        padding_limit_bps != 0 ? all_available_bps > all_limit_bps / 2 : all_available_bps > kDefaultBandwidthBps;
    // May exceed what the grant holds: with full 2 and max_limit 3, the level becomes 3 rather
    // than 1.
    if (over_use || roomy) *level = std::max(max_limit, full - 1);
    const int64_t now_ms = clock_->TimeInMilliseconds();
    if (over_use && now_ms - last_overuse_log_ms_ >= kLogIntervalMs) {
      last_overuse_log_ms_ = now_ms;
      RTC_LOG(LS_INFO) << "AllowOverUseRed: maxlimit_red=" << max_limit << ", fullUse_red=" << full - 1
                       << ", loss=" << max_loss << ", rtt=" << max_rtt_ms << ", allLimit=" << all_limit_bps
                       << ", allAvlb=" << all_available_bps;
    }
  }
  // full can be 0, as with 59 units at 32000 in stereo high quality mode (59 / 85), and a level of
  // -1 would read as no limit.
  if (*level < 0) *level = 0;
  if (mode == kStereoHighQualityMode && combined_loss_.load(kRelaxed) < 0.05f) *level = 0;
  return bitrate_bps;
}

void AudioDynamicControlImpl::SetVideoSubscriber(const std::string& user_id, bool subscribed) {
  rtc::CritScope lock(&subscribers_lock_);
  if (subscribed) {
    video_subscribers_.insert(user_id);
  } else {
    video_subscribers_.erase(user_id);
  }
}

void AudioDynamicControlImpl::SetAudioSubscriber(const std::string& user_id, bool subscribed) {
  rtc::CritScope lock(&subscribers_lock_);
  if (subscribed) {
    audio_subscribers_.insert(user_id);
  } else {
    audio_subscribers_.erase(user_id);
  }
}

std::set<std::string> AudioDynamicControlImpl::video_subscribers() const {
  rtc::CritScope lock(&subscribers_lock_);
  // Returns a copy, so the caller can walk it without the lock.
  return video_subscribers_;
}

std::set<std::string> AudioDynamicControlImpl::audio_subscribers() const {
  rtc::CritScope lock(&subscribers_lock_);
  return audio_subscribers_;
}

}  // namespace webrtc
