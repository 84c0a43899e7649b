#include "webrtc/modules/pacing/alr_detector.h"

#include <stdio.h>

#include <string>

#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/field_trial.h"

namespace webrtc {
namespace {

constexpr char kScreenshareExperiment[] = "WebRTC-ProbingScreenshareBwe";
constexpr char kDogfoodSuffix[] = "_Dogfood";

}  // namespace

std::optional<AlrDetector::ScreenshareSettings> AlrDetector::ParseExperimentSettings() {
  std::string group = field_trial::FindFullName(kScreenshareExperiment);
  const std::string suffix = kDogfoodSuffix;
  if (group.size() >= suffix.size() && group.compare(group.size() - suffix.size(), suffix.size(), suffix) == 0)
    group.resize(group.size() - suffix.size());
  if (group.empty()) return std::nullopt;

  ScreenshareSettings settings;
  long max_queue_ms = settings.max_pacer_queue_length_ms;
  if (sscanf(group.c_str(), "%f-%ld-%d-%d", &settings.pacing_factor, &max_queue_ms,
             &settings.alr_start_usage_percent, &settings.alr_end_usage_percent) != 4)
    return std::nullopt;
  settings.max_pacer_queue_length_ms = max_queue_ms;
  RTC_LOG(LS_INFO) << "Using screenshare ALR experiment settings: pacing factor: " << settings.pacing_factor
                   << ", max pacer queue length: " << settings.max_pacer_queue_length_ms
                   << ", ALR start usage percent: " << settings.alr_start_usage_percent
                   << ", ALR end usage percent: " << settings.alr_end_usage_percent;
  return settings;
}

AlrDetector::AlrDetector()
    : sent_500ms_(500, RateStatistics::kBpsScale),
      sent_2000ms_(kSentWindowMs, RateStatistics::kBpsScale),
      expected_2000ms_(kSentWindowMs, RateStatistics::kBpsScale) {
  if (std::optional<ScreenshareSettings> settings = ParseExperimentSettings()) {
    start_usage_percent_ = settings->alr_start_usage_percent;
    end_usage_percent_ = settings->alr_end_usage_percent;
  }
}

void AlrDetector::SetEstimatedBitrate(int bitrate_bps) {
  estimated_bitrate_bps_ = bitrate_bps;
  if (bitrate_bps > 0 && !alr_start_ms_) settled_ = false;
}

void AlrDetector::OnBytesSent(size_t bytes, int64_t now_ms) {
  settled_ = false;
  if (bytes > 0) last_bytes_sent_ms_ = now_ms;
  int64_t expected_bytes = static_cast<int64_t>(bytes);
  if (last_send_time_ms_ != -1)
    expected_bytes = (now_ms - last_send_time_ms_) * estimated_bitrate_bps_ / 8000;
  last_send_time_ms_ = now_ms;

  sent_500ms_.Update(bytes, now_ms);
  sent_2000ms_.Update(bytes, now_ms);
  expected_2000ms_.Update(expected_bytes > 0 ? static_cast<size_t>(expected_bytes) : 0, now_ms);

  std::optional<uint32_t> rate_500ms = sent_500ms_.Rate(now_ms);
  if (!rate_500ms) return;

  // Without an estimate there is no usage to judge: the region is left as it is.
  if (estimated_bitrate_bps_ > 0) {
    int usage_percent = static_cast<int>(static_cast<int64_t>(*rate_500ms) * 100 / estimated_bitrate_bps_);
    if (usage_percent < start_usage_percent_ && !alr_start_ms_) {
      alr_start_ms_ = now_ms;
    } else if (usage_percent > end_usage_percent_ && alr_start_ms_) {
      alr_start_ms_.reset();
    }
  }

  std::optional<uint32_t> sent_rate = sent_2000ms_.Rate(now_ms);
  std::optional<uint32_t> expected_rate = expected_2000ms_.Rate(now_ms);
  exceed_sent_ratio_ = (sent_rate && expected_rate && *expected_rate > 0)
                           ? static_cast<float>(*sent_rate) / static_cast<float>(*expected_rate)
                           : 0.0f;
  settled_ = (last_bytes_sent_ms_ == -1 || now_ms - last_bytes_sent_ms_ >= kSentWindowMs) &&
             exceed_sent_ratio_ == 0.0f && (alr_start_ms_ || estimated_bitrate_bps_ <= 0);
}

}  // namespace webrtc
