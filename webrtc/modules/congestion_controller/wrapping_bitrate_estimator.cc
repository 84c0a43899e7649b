#include "webrtc/modules/congestion_controller/wrapping_bitrate_estimator.h"

#include "webrtc/modules/remote_bitrate_estimator/aimd_rate_control.h"
#include "webrtc/modules/remote_bitrate_estimator/remote_bitrate_estimator_abs_send_time.h"
#include "webrtc/modules/remote_bitrate_estimator/remote_bitrate_estimator_single_stream.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_info.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace {

// Packets in a row without the absolute send time before falling back.
constexpr uint32_t kPacketsBeforeSwitchingBack = 30;

}  // namespace

WrappingBitrateEstimator::WrappingBitrateEstimator(RemoteBitrateObserver* observer, const Clock* clock,
                                                   const std::atomic<int>* audio_bw_adaptation)
    : observer_(observer),
      clock_(clock),
      audio_bw_adaptation_(audio_bw_adaptation),
      estimator_(std::make_unique<RemoteBitrateEstimatorSingleStream>(observer, clock,
                                                                       audio_bw_adaptation)),
      min_bitrate_bps_(static_cast<int>(GetMinBitrateBps())) {}

WrappingBitrateEstimator::~WrappingBitrateEstimator() = default;

void WrappingBitrateEstimator::IncomingPacket(int64_t arrival_time_ms, size_t payload_size,
                                              const RtpHeaderInfo& header) {
  rtc::CritScope cs(&lock_);
  PickEstimatorFromHeader(header);
  estimator_->IncomingPacket(arrival_time_ms, payload_size, header);
}

void WrappingBitrateEstimator::PickEstimatorFromHeader(const RtpHeaderInfo& header) {
  if (header.has_absolute_send_time) {
    if (!using_absolute_send_time_) {
      RTC_LOG(LS_INFO) << "WrappingBitrateEstimator: Switching to absolute send time RBE.";
      using_absolute_send_time_ = true;
      PickEstimator();
    }
    packets_since_absolute_send_time_ = 0;
  } else if (using_absolute_send_time_ && ++packets_since_absolute_send_time_ >= kPacketsBeforeSwitchingBack) {
    RTC_LOG(LS_INFO) << "WrappingBitrateEstimator: Switching to transmission "
                     << "time offset RBE.";
    using_absolute_send_time_ = false;
    PickEstimator();
  }
}

void WrappingBitrateEstimator::PickEstimator() {
  if (using_absolute_send_time_) {
    estimator_ = std::make_unique<RemoteBitrateEstimatorAbsSendTime>(observer_, clock_,
                                                                     audio_bw_adaptation_);
  } else {
    estimator_ = std::make_unique<RemoteBitrateEstimatorSingleStream>(observer_, clock_,
                                                                      audio_bw_adaptation_);
  }
  estimator_->SetMinBitrate(min_bitrate_bps_);
}

bool WrappingBitrateEstimator::using_absolute_send_time() const {
  rtc::CritScope cs(&lock_);
  return using_absolute_send_time_;
}

void WrappingBitrateEstimator::OnRttUpdate(int64_t avg_rtt_ms, int64_t max_rtt_ms) {
  rtc::CritScope cs(&lock_);
  estimator_->OnRttUpdate(avg_rtt_ms, max_rtt_ms);
}

void WrappingBitrateEstimator::RemoveStream(uint32_t ssrc) {
  rtc::CritScope cs(&lock_);
  estimator_->RemoveStream(ssrc);
}

bool WrappingBitrateEstimator::LatestEstimate(std::vector<uint32_t>* ssrcs, uint32_t* bitrate_bps) const {
  rtc::CritScope cs(&lock_);
  return estimator_->LatestEstimate(ssrcs, bitrate_bps);
}

void WrappingBitrateEstimator::SetMinBitrate(int min_bitrate_bps) {
  rtc::CritScope cs(&lock_);
  estimator_->SetMinBitrate(min_bitrate_bps);
  min_bitrate_bps_ = min_bitrate_bps;
}

int64_t WrappingBitrateEstimator::TimeUntilNextProcess() {
  rtc::CritScope cs(&lock_);
  return estimator_->TimeUntilNextProcess();
}

void WrappingBitrateEstimator::Process() {
  rtc::CritScope cs(&lock_);
  estimator_->Process();
}

}  // namespace webrtc
