/*
 * Judges congestion by comparing how far apart packets arrive with how far apart their RTP
 * timestamps say they were sent. IncomingPacket passes each packet through its SSRC's grouping,
 * estimator and detector, and calls UpdateEstimate at once when overuse begins or a further
 * reduction is allowed; Process calls it on the timer. UpdateEstimate folds the live streams into
 * one signal for the rate controller they share, then reports the result. The public methods take
 * lock_, while UpdateEstimate and Ssrcs expect it to be held already.
 */
#include "webrtc/modules/remote_bitrate_estimator/remote_bitrate_estimator_single_stream.h"

#include <algorithm>

#include "webrtc/modules/remote_bitrate_estimator/remote_bitrate_observer.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_info.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/metrics.h"

namespace webrtc {
namespace {

// 5 ms at 90 kHz.
constexpr uint32_t kTimestampGroupLengthTicks = 450;
constexpr double kTimestampToMs = 1.0 / 90.0;
constexpr int64_t kStreamTimeOutMs = 2000;
// These are bucket numbers of the WebRTC.BWE.Types histogram, so changing one changes what
// recorded samples mean.
constexpr int kBweTypeTransmissionOffset = 1;
constexpr int kBweTypeRtpTimestamp = 0;
constexpr int kBweTypeCount = 4;

}  // namespace

RemoteBitrateEstimatorSingleStream::Detector::Detector(int64_t now_ms)
    : last_packet_time_ms(now_ms), inter_arrival(kTimestampGroupLengthTicks, kTimestampToMs, true) {}

RemoteBitrateEstimatorSingleStream::RemoteBitrateEstimatorSingleStream(
    RemoteBitrateObserver* observer, const Clock* clock, const std::atomic<int>* audio_bw_adaptation)
    : clock_(clock), observer_(observer), remote_rate_(0, audio_bw_adaptation) {
  RTC_LOG(LS_INFO) << "RemoteBitrateEstimatorSingleStream: Instantiating.";
}

RemoteBitrateEstimatorSingleStream::~RemoteBitrateEstimatorSingleStream() = default;

void RemoteBitrateEstimatorSingleStream::IncomingPacket(int64_t arrival_time_ms, size_t payload_size,
                                                        const RtpHeaderInfo& header) {
  // The unsigned addition wraps, so a negative offset subtracts: timestamp 1000 with offset -90
  // gives 910.
  const uint32_t rtp_timestamp = header.timestamp + static_cast<uint32_t>(header.transmission_time_offset);
  const int64_t now_ms = clock_->TimeInMilliseconds();
  rtc::CritScope cs(&lock_);
  // Recorded once per estimator, however many streams follow.
  if (!first_packet_recorded_) {
    first_packet_recorded_ = true;
    RTC_HISTOGRAM_ENUMERATION("WebRTC.BWE.Types",
                              header.has_transmission_time_offset ? kBweTypeTransmissionOffset : kBweTypeRtpTimestamp,
                              kBweTypeCount);
  }
  // A Detector is built only for a new SSRC. UpdateEstimate may erase other entries below;
  // std::map keeps this reference valid, and the fresh packet time keeps this entry from timing
  // out.
  Detector& stream = overuse_detectors_.try_emplace(header.ssrc, now_ms).first->second;
  stream.last_packet_time_ms = now_ms;

  // A rate measured again after a gap starts from an empty window.
  if (const std::optional<uint32_t> rate = incoming_bitrate_.Rate(now_ms)) {
    last_valid_incoming_bitrate_ = *rate;
  } else if (last_valid_incoming_bitrate_ > 0) {
    // Zeroing the last rate makes this happen once per gap. Otherwise each packet would clear the
    // window again before it held enough to yield a rate.
    incoming_bitrate_.Reset();
    last_valid_incoming_bitrate_ = 0;
  }
  incoming_bitrate_.Update(payload_size, now_ms);

  // Taken before Detect runs, so that entering overuse can be told from staying in it.
  const BandwidthUsage prior_state = stream.detector.State();
  uint32_t timestamp_delta = 0;
  int64_t time_delta = 0;
  int size_delta = 0;
  if (stream.inter_arrival.ComputeDeltas(rtp_timestamp, arrival_time_ms, now_ms, payload_size, &timestamp_delta,
                                         &time_delta, &size_delta)) {
    const double timestamp_delta_ms = timestamp_delta * kTimestampToMs;
    // The estimator goes first because Detect reads its new offset and delta count.
    stream.estimator.Update(time_delta, timestamp_delta_ms, size_delta, stream.detector.State());
    stream.detector.Detect(stream.estimator.offset(), timestamp_delta_ms, stream.estimator.num_of_deltas(), now_ms);
  }
  if (stream.detector.State() == BandwidthUsage::kBwOverusing) {
    const std::optional<uint32_t> incoming_bitrate_bps = incoming_bitrate_.Rate(now_ms);
    // A new overuse reports immediately; a lasting one must pass ReductionAllowed. Without a
    // measured rate neither does.
    if (incoming_bitrate_bps && (prior_state != BandwidthUsage::kBwOverusing ||
                                 remote_rate_.ReductionAllowed(now_ms, *incoming_bitrate_bps))) {
      UpdateEstimate(now_ms);
    }
  }
}

void RemoteBitrateEstimatorSingleStream::UpdateEstimate(int64_t now_ms) {
  BandwidthUsage bw_state = BandwidthUsage::kBwNormal;
  double sum_var_noise = 0.0;
  for (auto it = overuse_detectors_.begin(); it != overuse_detectors_.end();) {
    const Detector& stream = it->second;
    // Silence of exactly 2000 ms keeps a stream and 2001 ms drops it. The loop advances through
    // erase or ++it, never both.
    if (stream.last_packet_time_ms >= 0 && now_ms - stream.last_packet_time_ms > kStreamTimeOutMs) {
      it = overuse_detectors_.erase(it);
      continue;
    }
    sum_var_noise += stream.estimator.var_noise();
    // Overusing outranks underusing, which outranks normal.
    bw_state = std::max(bw_state, stream.detector.State());
    ++it;
  }
  // Also keeps the average below from dividing by zero.
  if (overuse_detectors_.empty()) return;

  const std::optional<uint32_t> incoming_bitrate_bps = incoming_bitrate_.Rate(now_ms);
  // The noise term is the mean over the remaining streams: 0.4 and 0.8 give 0.6.
  const RateControlSignal input(bw_state, incoming_bitrate_bps, incoming_bitrate_bps,
                                sum_var_noise / static_cast<double>(overuse_detectors_.size()));
  const uint32_t target_bitrate_bps = remote_rate_.Update(&input, now_ms);
  if (remote_rate_.ValidEstimate()) {
    process_interval_ms_ = remote_rate_.ReportIntervalMs();
    if (observer_) observer_->OnReceiveBitrateChanged(Ssrcs(), target_bitrate_bps);
  }
}

void RemoteBitrateEstimatorSingleStream::Process() {
  rtc::CritScope cs(&lock_);
  const int64_t now_ms = clock_->TimeInMilliseconds();
  UpdateEstimate(now_ms);
  // Only Process moves this time, so an early overuse report does not restart the timer.
  last_process_time_ = now_ms;
}

int64_t RemoteBitrateEstimatorSingleStream::TimeUntilNextProcess() {
  rtc::CritScope cs(&lock_);
  if (last_process_time_ < 0) return 0;
  // Negative when overdue: last pass at 1000, interval 500, now 1600 gives -100.
  return last_process_time_ + process_interval_ms_ - clock_->TimeInMilliseconds();
}

std::vector<uint32_t> RemoteBitrateEstimatorSingleStream::Ssrcs() const {
  std::vector<uint32_t> ssrcs;
  ssrcs.reserve(overuse_detectors_.size());
  // Map order makes the list ascending and free of duplicates.
  for (const auto& entry : overuse_detectors_) ssrcs.push_back(entry.first);
  return ssrcs;
}

void RemoteBitrateEstimatorSingleStream::OnRttUpdate(int64_t avg_rtt_ms, int64_t /*max_rtt_ms*/) {
  rtc::CritScope cs(&lock_);
  remote_rate_.SetRtt(avg_rtt_ms);
}

void RemoteBitrateEstimatorSingleStream::RemoveStream(uint32_t ssrc) {
  rtc::CritScope cs(&lock_);
  overuse_detectors_.erase(ssrc);
}

bool RemoteBitrateEstimatorSingleStream::LatestEstimate(std::vector<uint32_t>* ssrcs, uint32_t* bitrate_bps) const {
  rtc::CritScope cs(&lock_);
  // On false the outputs are left untouched. With an estimate but no streams left, the result is
  // true with an empty list and 0.
  if (!remote_rate_.ValidEstimate()) return false;
  *ssrcs = Ssrcs();
  *bitrate_bps = overuse_detectors_.empty() ? 0 : remote_rate_.LatestEstimate();
  return true;
}

void RemoteBitrateEstimatorSingleStream::SetMinBitrate(int min_bitrate_bps) {
  rtc::CritScope cs(&lock_);
  remote_rate_.SetMinBitrate(min_bitrate_bps);
}

}  // namespace webrtc
