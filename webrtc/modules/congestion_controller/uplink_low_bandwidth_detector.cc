#include "webrtc/modules/congestion_controller/uplink_low_bandwidth_detector.h"

#include <algorithm>

#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace {

constexpr int kMaxReferenceBps = 7000000;
constexpr int64_t kHoldMs = 4001;
constexpr uint32_t kFloorBps = 100000;
constexpr double kLongQueueMs = 250;

}  // namespace

uint32_t UplinkLowBandwidthDetector::begin_threshold_bps() const {
  return std::max(static_cast<uint32_t>(static_cast<int>(0.2 * max_bitrate_bps_)), kFloorBps);
}

uint32_t UplinkLowBandwidthDetector::end_threshold_bps() const {
  return std::max(static_cast<uint32_t>(static_cast<int>(0.4 * max_bitrate_bps_)), kFloorBps);
}

void UplinkLowBandwidthDetector::Set(bool low) {
  if (flag_) flag_->store(low, std::memory_order_relaxed);
}

void UplinkLowBandwidthDetector::Update(uint32_t target_bitrate_bps, double queue_delay_ms, int64_t rtt_ms,
                                        float send_ratio, int64_t now_ms) {
  const bool adaptation = enable_audio_bw_adpt_ && enable_audio_bw_adpt_->load(std::memory_order_relaxed) != 0;
  if (!adaptation || max_bitrate_bps_ > kMaxReferenceBps) {
    Set(false);
    return;
  }
  queue_delay_ms = std::min(queue_delay_ms, static_cast<double>(rtt_ms));
  if (timer_ms_ == -1) timer_ms_ = now_ms;
  if (queue_delay_ms > kLongQueueMs && target_bitrate_bps < begin_threshold_bps()) {
    if (now_ms - timer_ms_ >= kHoldMs && send_ratio > 1.0f && !low()) {
      Set(true);
      RTC_LOG(LS_INFO) << "UpdateLowBwStatus g_uplink_net_is_low_bw " << low() << " low_bw_begin_threshold_bps "
                       << begin_threshold_bps();
    }
    return;  // The timer keeps running while the link stays low.
  }
  const uint32_t end_bps = end_threshold_bps();
  const bool clear = max_bitrate_bps_ > 0
                         ? low() && ((target_bitrate_bps > end_bps && queue_delay_ms < kLongQueueMs) ||
                                     target_bitrate_bps > 2 * end_bps)
                         : queue_delay_ms < kLongQueueMs;
  if (clear) {
    Set(false);
    RTC_LOG(LS_INFO) << "UpdateLowBwStatus g_uplink_net_is_low_bw " << low() << " low_bw_end_thresold_bps "
                     << end_bps;
  }
  timer_ms_ = now_ms;
}

}  // namespace webrtc
