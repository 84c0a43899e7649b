/*
 * Feeds the records of one transport feedback through delay measurement and overuse detection,
 * then settles on a bitrate result. ProcessFeedbackBatch is the entry point: it hands records to
 * IncomingPacketFeedback, which drives the inter-arrival filter, the trendline and the detector in
 * that order, and then passes the verdict to MaybeUpdateEstimate. That method chooses between
 * backing off, adopting a probe's rate and an ordinary rate-control step. The last delay, its
 * slow-moving minimum, the detector and the rate control carry over between calls, so feedbacks
 * must arrive in order. A run of feedbacks without send times ends in OnFeedbackDelayTooLong
 * instead.
 */
#include "webrtc/modules/congestion_controller/delay_based_bwe.h"

#include <algorithm>

#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/field_trial.h"
#include "webrtc/system_wrappers/include/metrics.h"

namespace webrtc {
namespace {

// A gap longer than this between measured packets discards the inter-arrival and trendline
// history.
constexpr int64_t kStreamTimeOutMs = 2000;
// 5 ms groups in the 2^-26 s units of a shifted absolute send time.
constexpr int kAbsSendTimeFraction = 18;
// Moves the 24-bit send time to the top of a 32-bit word, so that both wrap at the same moment and
// unsigned differences across the wrap stay right.
constexpr int kAbsSendTimeInterArrivalUpshift = 8;
constexpr int kInterArrivalShift = kAbsSendTimeFraction + kAbsSendTimeInterArrivalUpshift;
// 5 << 26 is 335544320, which still fits a 32-bit int; divided by 1000 it gives 335544 ticks. A
// group of 32 ms or more would overflow the shift.
constexpr uint32_t kTimestampGroupLengthTicks = (5 << kInterArrivalShift) / 1000;
constexpr double kTimestampToMs = 1000.0 / static_cast<double>(1 << kInterArrivalShift);
constexpr size_t kTrendlineWindowSize = 15;
constexpr double kTrendlineSmoothingCoeff = 0.9;
constexpr double kTrendlineThresholdGain = 4.0;
// Counts non-empty feedbacks in a row in which no record has a send time.
constexpr int kMaxConsecutiveDelayedFeedbacks = 5;
constexpr int64_t kQueueDelayLogIntervalMs = 2000;

}  // namespace

// The higher limit is tested first because a value above it passes the lower test too: 249.9 gives
// 1, 250 gives 2.
int32_t DelayBasedBwe::QueueDelayState(double queue_delay_ms) {
  if (queue_delay_ms >= 250) return 2;
  if (queue_delay_ms >= 130) return 1;
  return 0;
}

// The field trial is read once, here, so a later change to it does not reach this object. The
// inter-arrival filter and the trendline stay null until the first record with a send time is
// measured.
DelayBasedBwe::DelayBasedBwe(const Clock* clock, bool enable_new_gcc, const Switches& switches)
    : clock_(clock),
      low_bandwidth_(switches.enable_audio_bw_adpt, switches.uplink_net_is_low_bw),
      rate_control_(enable_new_gcc ? 1 : 0, switches.enable_audio_bw_adpt),
      sparse_update_(field_trial::FindFullName("WebRTC-BweSparseUpdateExperiment") == "Enabled") {
  RTC_LOG(LS_INFO) << "Using Trendline filter for delay change estimation.";
}

void DelayBasedBwe::SetStartBitrate(int start_bitrate_bps) {
  RTC_LOG(LS_WARNING) << "BWE Setting start bitrate to: " << start_bitrate_bps;
  rate_control_.SetStartBitrate(start_bitrate_bps);
}

void DelayBasedBwe::SetMinBitrate(int min_bitrate_bps) { rate_control_.SetMinBitrate(min_bitrate_bps); }

DelayBasedBwe::Result DelayBasedBwe::ProcessFeedbackBatch(const std::vector<SentPacketFeedback>& records,
                                                          std::optional<uint32_t> acked_bitrate_bps,
                                                          std::optional<uint32_t> max_acked_bitrate_bps,
                                                          float send_ratio) {
  // Stored ahead of the empty check, so an empty feedback still refreshes the ratio that
  // UpdateEstimate reads.
  send_ratio_ = send_ratio;
  // An empty feedback neither adds to nor resets the count of delayed feedbacks, and leaves the
  // queue-delay state as it was.
  if (records.empty()) {
    RTC_LOG(LS_WARNING) << "Very late feedback received.";
    return Result();
  }
  if (!histogram_reported_) {
    RTC_HISTOGRAM_ENUMERATION("WebRTC.BWE.Types", 3, 4);
    histogram_reported_ = true;
  }
  const int64_t now_ms = clock_->TimeInMilliseconds();
  // The RTT comes from the last record that has a send time: one without
  // would give the clock's whole age. With none, the last RTT stays.
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    if (it->send_time_ms < 0) continue;
    feedback_rtt_ms_ = now_ms - it->send_time_ms;
    rate_control_.SetRtt(feedback_rtt_ms_);
    RTC_LOG(LS_VERBOSE) << "#BWE instant_rtt_" << feedback_rtt_ms_ << "  now " << now_ms;
    break;
  }

  // Stays true unless the walk below meets a record with a send time.
  bool delayed_feedback = true;
  bool overusing = false;
  auto record = records.begin();
  for (; record != records.end(); ++record) {
    if (record->send_time_ms < 0) continue;
    const double delay = IncomingPacketFeedback(*record);
    // kNoDelay means that this record produced no new delay; the previous one then stays in force.
    if (delay != kNoDelay) q_ = delay;
    // Overuse seen at one record holds for the whole batch, even if the detector has changed its
    // mind by the last one. With sparse updates the state after the batch decides alone.
    if (!sparse_update_) overusing |= detector_.State() == BandwidthUsage::kBwOverusing;
    delayed_feedback = false;
    // One feedback feeds the trendline its leading probe packets and one further packet.
    if (record->pacing_info.probe_cluster_id == PacedPacketInfo::kNotAProbe) {
      // The break skips the loop's own increment, so step past the measured record by hand; the
      // next loop resumes right behind it.
      ++record;
      break;
    }
  }
  // The probe packets after it are measured all the same: where media or
  // audio led every feedback (a 720p sender's first key frame fills the
  // pacer before the start probes go), no probe was ever measured and the
  // estimate climbed from its start by the rate control's steps.
  for (; record != records.end(); ++record) {
    // These go to the probe estimator alone: the trendline, the detector and q_ do not see them.
    // The leading probes were handed over in IncomingPacketFeedback and are not repeated here.
    if (record->send_time_ms >= 0 && record->pacing_info.probe_cluster_id != PacedPacketInfo::kNotAProbe)
      probe_bitrate_estimator_.EstimateFromProbePacket(*record);
  }
  // The minimum follows a drop at once but climbs by 0.2% of the gap per feedback: with a minimum
  // of 10 and a delay of 60 it moves to 10.1. A standing queue is thus slowly absorbed into the
  // baseline. Before the first measurement both values are kNoDelay, which makes the queue delay
  // about 0.
  if (q_min_ > q_) {
    q_min_ = q_;
  } else {
    q_min_ = 0.998 * q_min_ + 0.002 * q_;
  }
  const double queue_delay_ms = q_ - q_min_;
  // Without a fresh send time the old state is kept, as q_ has not been measured anew.
  if (!delayed_feedback) {
    queue_delay_state_ = QueueDelayState(queue_delay_ms);
  }
  if (sparse_update_) overusing = detector_.State() == BandwidthUsage::kBwOverusing;
  overusing_ = overusing;

  queue_delay_max_ = std::max(queue_delay_max_, queue_delay_ms);
  if (now_ms - last_queue_delay_log_ms_ >= kQueueDelayLogIntervalMs) {
    if (queue_delay_max_ >= 80) {
      RTC_LOG(LS_INFO) << "qdelay_min " << q_min_ << " q_delay " << queue_delay_ms << " state " << queue_delay_state_
                       << " twcc_rtt " << feedback_rtt_ms_ << " qdelay_max2s " << queue_delay_max_;
    }
    // The new window starts from the current delay, not from 0, and starts whether or not a line
    // was logged.
    queue_delay_max_ = queue_delay_ms;
    last_queue_delay_log_ms_ = now_ms;
  }

  if (!delayed_feedback) {
    // One usable record is enough to break the run.
    consecutive_delayed_feedbacks_ = 0;
    return MaybeUpdateEstimate(overusing, acked_bitrate_bps, max_acked_bitrate_bps);
  }
  if (++consecutive_delayed_feedbacks_ >= kMaxConsecutiveDelayedFeedbacks) {
    // Starting over means that the next halving takes another five such feedbacks.
    consecutive_delayed_feedbacks_ = 0;
    return OnFeedbackDelayTooLong(records.back().arrival_time_ms);
  }
  return Result();
}

// Measures one record and returns the trendline's delay, or kNoDelay when ComputeDeltas has no
// pair of groups to compare. The record must have a send time.
double DelayBasedBwe::IncomingPacketFeedback(const SentPacketFeedback& record) {
  const int64_t now_ms = clock_->TimeInMilliseconds();
  // The gap is taken on the local clock at processing time, not from send or arrival times. Filter
  // and trendline are replaced together so that old groups don't mix with new ones; the detector,
  // q_ and q_min_ live on.
  if (last_seen_packet_ms_ == -1 || now_ms - last_seen_packet_ms_ > kStreamTimeOutMs) {
    inter_arrival_ = std::make_unique<InterArrival>(kTimestampGroupLengthTicks, kTimestampToMs, true);
    trendline_estimator_ =
        std::make_unique<TrendlineEstimator>(kTrendlineWindowSize, kTrendlineSmoothingCoeff, kTrendlineThresholdGain);
  }
  last_seen_packet_ms_ = now_ms;

  // A 24-bit absolute send time, shifted up to 32 bits. Unsigned arithmetic:
  // the send time is our own, but its product must wrap, not overflow.
  const uint32_t send_time_24bits =
      static_cast<uint32_t>(((static_cast<uint64_t>(record.send_time_ms) << kAbsSendTimeFraction) + 500) / 1000) &
      0x00FFFFFF;
  // A send time of 1000 ms is 262144 in 24-bit form and 2^26 after the shift. The value wraps
  // every 64 s.
  const uint32_t timestamp = send_time_24bits << kAbsSendTimeInterArrivalUpshift;

  double delay = kNoDelay;
  uint32_t ts_delta = 0;
  int64_t t_delta_ms = 0;
  int size_delta = 0;
  if (inter_arrival_->ComputeDeltas(timestamp, record.arrival_time_ms, now_ms, record.payload_size, &ts_delta,
                                    &t_delta_ms, &size_delta)) {
    // Brings the send delta to milliseconds like the arrival delta: 671089 ticks are about 10 ms.
    const double ts_delta_ms = (1000.0 * ts_delta) / (1 << kInterArrivalShift);
    delay = trendline_estimator_->Update(record.arrival_time_ms, static_cast<double>(t_delta_ms), ts_delta_ms);
    // Must follow Update, since it reads the slope and the delta count that Update has just
    // refreshed.
    detector_.Detect(trendline_estimator_->trendline_slope(), ts_delta_ms,
                     static_cast<int>(trendline_estimator_->num_of_deltas()), record.arrival_time_ms);
  }
  if (record.pacing_info.probe_cluster_id != PacedPacketInfo::kNotAProbe) {
    probe_bitrate_estimator_.EstimateFromProbePacket(record);
  }
  return delay;
}

// Overuse comes first, then a usable probe, then the ordinary step. The caller has to check
// `updated` before using the target, which can be filled in, or left at 0, when nothing changed.
DelayBasedBwe::Result DelayBasedBwe::MaybeUpdateEstimate(bool overusing, std::optional<uint32_t> acked_bitrate_bps,
                                                         std::optional<uint32_t> max_acked_bitrate_bps) {
  Result result;
  const int64_t now_ms = clock_->TimeInMilliseconds();
  if (!max_acked_bitrate_bps && acked_bitrate_bps) max_acked_bitrate_bps = acked_bitrate_bps;
  const std::optional<int> probe_bitrate_bps = probe_bitrate_estimator_.TakeLastProbeEstimate();
  if (overusing) {
    // With no acknowledged rate to back off from, or a reduction not allowed at this time, overuse
    // leaves the estimate alone and reports no update.
    if (acked_bitrate_bps && rate_control_.ReductionAllowed(now_ms, *acked_bitrate_bps)) {
      result.updated =
          UpdateEstimate(now_ms, acked_bitrate_bps, max_acked_bitrate_bps, true, &result.target_bitrate_bps);
    }
  } else if (probe_bitrate_bps && (!rate_control_.ValidEstimate() ||
                                   static_cast<uint32_t>(*probe_bitrate_bps) > rate_control_.LatestEstimate())) {
    // A probe shows what the link carried at least, as the pacer sent it: one
    // below the estimate is left out. A cluster the pacer could not send at
    // its rate (too little media to pad with) measured the pacer, and once
    // cut a measured 815 kbit/s estimate to 484.
    result.updated = true;
    result.probe = true;
    result.target_bitrate_bps = static_cast<uint32_t>(*probe_bitrate_bps);
    // Written back to the rate control so that later steps start from the probed rate.
    rate_control_.SetEstimate(*probe_bitrate_bps, now_ms);
  } else {
    result.updated =
        UpdateEstimate(now_ms, acked_bitrate_bps, max_acked_bitrate_bps, false, &result.target_bitrate_bps);
    // A forced update is reported even if the rate is the same; the target was already filled in
    // by the call above.
    if (rate_control_.IsNeedUpdateForce()) {
      result.updated = true;
      result.probe = true;
    }
  }
  return result;
}

bool DelayBasedBwe::UpdateEstimate(int64_t now_ms, std::optional<uint32_t> acked_bitrate_bps,
                                   std::optional<uint32_t> max_acked_bitrate_bps, bool overusing,
                                   uint32_t* target_bitrate_bps) {
  // The batch's verdict outranks the detector, whose state may have moved on since the record that
  // showed overuse.
  const BandwidthUsage state = overusing ? BandwidthUsage::kBwOverusing : detector_.State();
  const RateControlSignal input(state, acked_bitrate_bps, max_acked_bitrate_bps, 0, send_ratio_);
  // Has to be read before Update, or the comparison at the end would find no change.
  const uint32_t previous_bps = rate_control_.LatestEstimate();
  const double queue_delay_ms = q_ - q_min_;
  rate_control_.SetQueueDelay(static_cast<int32_t>(queue_delay_ms));
  rate_control_.SetThreshold(detector_.threshold());
  *target_bitrate_bps = rate_control_.Update(&input, now_ms);
  // Runs on this path alone: rates set by a probe or by the delayed-feedback halving are not
  // passed on here.
  low_bandwidth_.Update(*target_bitrate_bps, queue_delay_ms, feedback_rtt_ms_, send_ratio_, now_ms);
  return rate_control_.ValidEstimate() && *target_bitrate_bps != previous_bps;
}

DelayBasedBwe::Result DelayBasedBwe::OnFeedbackDelayTooLong(int64_t arrival_time_ms) {
  // Halves from the current estimate, 1000000 to 500000. The result then reads the estimate back,
  // so it reports what the rate control holds.
  rate_control_.SetEstimate(static_cast<int>(rate_control_.LatestEstimate() / 2), arrival_time_ms);
  Result result;
  result.updated = true;
  result.target_bitrate_bps = rate_control_.LatestEstimate();
  RTC_LOG(LS_WARNING) << "Long feedback delay detected, reducing BWE to " << result.target_bitrate_bps;
  return result;
}

}  // namespace webrtc
