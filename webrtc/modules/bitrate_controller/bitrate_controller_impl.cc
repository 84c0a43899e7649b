/*
 * Turns feedback about a sender's connection into updates of one SendSideBandwidthEstimation,
 * guarded by lock_. Most inputs update it in an inner lock scope and then, with the lock released,
 * call MaybeTriggerOnNetworkChanged, which asks GetNetworkParameters for a change and passes it to
 * the observer. The reserved bitrate is kept beside the estimation and subtracted when a bitrate
 * is handed out. Transport feedback takes another path, straight to the loss estimator.
 */
#include "webrtc/modules/bitrate_controller/bitrate_controller_impl.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "webrtc/modules/bitrate_controller_lib/bitrate_controller_lib_log.h"
#include "webrtc/modules/bitrate_controller_lib/loss_based_estimator_impl.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/transport_feedback.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

// The library's lines in the system log.
void LogLibraryLine(int level, const char* text, size_t length) {
  const rtc::LoggingSeverity severity = level >= kBitRateControllerLibLogError ? rtc::LS_ERROR : rtc::LS_INFO;
  RTC_LOG_V(severity) << "NBC Log:" << std::string(text, length);
}

}  // namespace

// CreateEstimation reads loss_estimator_ and switches_, so both must stay declared before
// estimation_ in the class. The observer can be called from in here if a new estimation already
// has a bitrate, so it must be ready for calls by then.
BitrateControllerImpl::BitrateControllerImpl(const Clock* clock, Observer* observer,
                                             LossBasedEstimatorImpl* loss_estimator, ReportedLossSink* loss_sink,
                                             const SendSideBandwidthEstimation::Switches& switches)
    : clock_(clock),
      observer_(observer),
      loss_estimator_(loss_estimator),
      loss_sink_(loss_sink),
      switches_(switches),
      last_process_ms_(clock->TimeInMilliseconds()),
      estimation_(CreateEstimation()) {
  SetLogCallback(&LogLibraryLine);
  MaybeTriggerOnNetworkChanged();
}

BitrateControllerImpl::~BitrateControllerImpl() = default;

// Used by the constructor and by ResetBitrates, so that a reset keeps the same loss estimator and
// switches.
std::unique_ptr<SendSideBandwidthEstimation> BitrateControllerImpl::CreateEstimation() const {
  return std::make_unique<SendSideBandwidthEstimation>(loss_estimator_, switches_);
}

int64_t BitrateControllerImpl::TimeUntilNextProcess() {
  rtc::CritScope cs(&lock_);
  // With the last run at 1000 ms and the time now 1010, 15 ms remain; a late caller gets 0, not a
  // negative wait.
  return std::max<int64_t>(0, last_process_ms_ + kProcessIntervalMs - clock_->TimeInMilliseconds());
}

void BitrateControllerImpl::Process() {
  {
    rtc::CritScope cs(&lock_);
    estimation_->UpdateEstimate(clock_->TimeInMilliseconds());
  }
  MaybeTriggerOnNetworkChanged();
  rtc::CritScope cs(&lock_);
  // The clock is read again after the observer's call, so the time spent there does not shorten
  // the next interval.
  last_process_ms_ = clock_->TimeInMilliseconds();
}

std::unique_ptr<BitrateControllerImpl::RtcpBandwidthForwarder> BitrateControllerImpl::CreateRtcpBandwidthObserver() {
  return std::make_unique<RtcpBandwidthForwarder>(this);
}

void BitrateControllerImpl::SetStartBitrate(int start_bitrate_bps) {
  {
    rtc::CritScope cs(&lock_);
    estimation_->SetSendBitrate(start_bitrate_bps, clock_->TimeInMilliseconds());
  }
  MaybeTriggerOnNetworkChanged();
}

void BitrateControllerImpl::SetMinMaxBitrate(int min_bitrate_bps, int max_bitrate_bps) {
  {
    rtc::CritScope cs(&lock_);
    estimation_->SetMinMaxBitrate(min_bitrate_bps, max_bitrate_bps);
  }
  MaybeTriggerOnNetworkChanged();
}

void BitrateControllerImpl::SetBitrates(int start_bitrate_bps, int min_bitrate_bps, int max_bitrate_bps) {
  {
    rtc::CritScope cs(&lock_);
    estimation_->SetBitrates(start_bitrate_bps, min_bitrate_bps, max_bitrate_bps, clock_->TimeInMilliseconds());
  }
  MaybeTriggerOnNetworkChanged();
}

void BitrateControllerImpl::ResetBitrates(int bitrate_bps, int min_bitrate_bps, int max_bitrate_bps) {
  RTC_LOG(LS_VERBOSE) << "BitrateControllerImpl::ResetBitrates " << " bitrate_bps " << bitrate_bps
                      << " min_bitrate_bps " << min_bitrate_bps << " max_bitrate_bps " << max_bitrate_bps;
  {
    rtc::CritScope cs(&lock_);
    // Only the estimation is replaced. The reserved bitrate, the last REMB, the streams' sequence
    // numbers and the last reported figures stay, so the next receiver report still counts from
    // the previous one.
    estimation_ = CreateEstimation();
    estimation_->SetBitrates(bitrate_bps, min_bitrate_bps, max_bitrate_bps, clock_->TimeInMilliseconds());
  }
  MaybeTriggerOnNetworkChanged();
}

void BitrateControllerImpl::OnDelayEstimate(bool updated, bool probe, uint32_t target_bitrate_bps) {
  // Without an update even a probe flag is ignored.
  if (!updated) return;
  {
    rtc::CritScope cs(&lock_);
    const int64_t now_ms = clock_->TimeInMilliseconds();
    estimation_->UpdateDelayBasedEstimate(now_ms, target_bitrate_bps);
    // A probe result also becomes the current estimate, where a plain update is only handed in as
    // the delay-based figure.
    if (probe) estimation_->SetSendBitrate(static_cast<int>(target_bitrate_bps), now_ms);
  }
  MaybeTriggerOnNetworkChanged();
}

// Does not notify the observer, nor does SetLossRate: a change that results is reported by the
// next call that checks for one, such as Process.
void BitrateControllerImpl::SetLossFraction(uint8_t fraction_loss) {
  rtc::CritScope cs(&lock_);
  estimation_->SetLossFraction(fraction_loss, clock_->TimeInMilliseconds());
}

void BitrateControllerImpl::SetLossRate(float loss_rate) {
  rtc::CritScope cs(&lock_);
  estimation_->SetLossRate(loss_rate, clock_->TimeInMilliseconds());
}

void BitrateControllerImpl::SetReservedBitrate(uint32_t reserved_bitrate_bps) {
  {
    rtc::CritScope cs(&lock_);
    // The estimation never sees the reserve: with an estimate of 300000 and 100000 reserved,
    // 200000 is handed out while the estimate stays at 300000.
    reserved_bitrate_bps_ = reserved_bitrate_bps;
  }
  MaybeTriggerOnNetworkChanged();
}

void BitrateControllerImpl::OnRembEstimate(uint32_t bitrate_bps) {
  // This only logs; the value is still passed to the estimation and stored below.
  if (bitrate_bps == 0 || bitrate_bps == std::numeric_limits<uint32_t>::max())
    LogImplausibleFeedback(bitrate_bps == 0 ? "a REMB of 0" : "a REMB past 32 bits");
  {
    rtc::CritScope cs(&lock_);
    const int64_t now_ms = clock_->TimeInMilliseconds();
    estimation_->UpdateReceiverEstimate(now_ms, bitrate_bps);
    last_remb_bps_ = bitrate_bps;
    last_remb_time_ms_ = now_ms;
  }
  MaybeTriggerOnNetworkChanged();
}

// Joins the blocks into one loss fraction, weighting each stream by the packets it covered since
// its previous report. The flags and the loss are carried out of the lock scope, so that logging,
// the sink and the observer run without the lock.
void BitrateControllerImpl::OnReceiverReportBlocks(const ReportBlockList& report_blocks, int64_t rtt_ms,
                                                   int64_t now_ms) {
  if (report_blocks.empty()) return;
  float reported_loss = 0;
  bool backwards = false;
  bool all_lost = false;
  {
    rtc::CritScope cs(&lock_);
    int64_t total_packets = 0;
    int64_t lost_aggregate = 0;
    for (const RTCPReportBlock& block : report_blocks) {
      // The difference below is taken in 64 bits, so a lower number gives a negative count and not
      // a huge unsigned one: 900 after 1000 is -100.
      auto last = last_extended_sequence_numbers_.find(block.source_ssrc);
      // A stream seen for the first time has no earlier number to count from.
      int64_t packets = last == last_extended_sequence_numbers_.end()
                            ? 0
                            : static_cast<int64_t>(block.extended_highest_sequence_number) - last->second;
      last_extended_sequence_numbers_[block.source_ssrc] = block.extended_highest_sequence_number;
      // A number that goes back counts no packets, and the next report
      // counts from it: summed in, it cancelled the other streams' packets,
      // and a receiver whose numbers wrap at 16 bits (aiortc's do) would
      // have had its reports ignored at every wrap.
      if (packets < 0) {
        backwards = true;
        packets = 0;
      }
      // A first or repeated block covers no packets, so a 255 in it does not count as everything
      // lost.
      all_lost = all_lost || (packets > 0 && block.fraction_lost == 255);
      total_packets += packets;
      lost_aggregate += packets * block.fraction_lost;
    }
    // Adding half the total rounds to the nearest: 3 packets at 10 and 1 at 20 sum to 50, and (50
    // + 2) / 4 is 13. First reports have a total of 0, which must not be divided by.
    const int64_t fraction = total_packets == 0 ? 0 : (lost_aggregate + total_packets / 2) / total_packets;
    if (fraction > 255) return;
    reported_loss = static_cast<float>(fraction) / 255.0f;
    // Called with a total of 0 as well, so that the round-trip time of a first report gets
    // through.
    estimation_->UpdateReceiverBlock(static_cast<uint8_t>(fraction), rtt_ms, total_packets, now_ms);
  }
  if (backwards) LogImplausibleFeedback("a report block whose extended highest sequence number goes back");
  if (all_lost) LogImplausibleFeedback("a report block of every packet lost");
  if (loss_sink_) loss_sink_->OnBitrateControllerLoss(reported_loss);
  MaybeTriggerOnNetworkChanged();
}

// Works out the same bitrate as GetNetworkParameters but leaves the last reported figures alone,
// so asking here never uses up a change meant for the observer.
bool BitrateControllerImpl::AvailableBandwidth(uint32_t* bandwidth_bps) const {
  rtc::CritScope cs(&lock_);
  SendSideBandwidthEstimation::Estimate estimate = estimation_->CurrentEstimate();
  if (estimate.bitrate_bps < 1) return false;
  // The min keeps the unsigned subtraction from wrapping: 400000 reserved out of 300000 leaves 0,
  // which is then raised to the configured minimum.
  const uint32_t available = estimate.bitrate_bps - std::min(reserved_bitrate_bps_, estimate.bitrate_bps);
  *bandwidth_bps = std::max<uint32_t>(available, static_cast<uint32_t>(estimation_->min_bitrate_configured()));
  return true;
}

uint32_t BitrateControllerImpl::LastReceiverEstimateBps() {
  rtc::CritScope cs(&lock_);
  // Expiry happens on reading: at exactly 60000 ms the value still stands, at 60001 it is cleared.
  // The estimation is not touched.
  if (last_remb_bps_ != 0 && clock_->TimeInMilliseconds() - last_remb_time_ms_ > kReceiverEstimateMaxAgeMs)
    last_remb_bps_ = 0;
  return last_remb_bps_;
}

// Returning true uses up the change, so a direct caller takes it from the observer. The outputs
// are also filled when nothing changed, and left as they were when there is no estimate.
bool BitrateControllerImpl::GetNetworkParameters(uint32_t* bitrate_bps, uint8_t* fraction_loss, int64_t* rtt_ms) {
  rtc::CritScope cs(&lock_);
  SendSideBandwidthEstimation::Estimate estimate = estimation_->CurrentEstimate();
  if (estimate.bitrate_bps == 0) return false;
  const uint32_t available = estimate.bitrate_bps - std::min(reserved_bitrate_bps_, estimate.bitrate_bps);
  *bitrate_bps = std::max<uint32_t>(available, static_cast<uint32_t>(estimation_->min_bitrate_configured()));
  *fraction_loss = estimate.reported_fraction_loss;
  *rtt_ms = estimate.rtt_ms;
  // Compares compared_fraction_loss although reported_fraction_loss is handed out, so a new
  // reported loss alone is no change. The reserve is compared on its own because the minimum can
  // hide it: with an estimate of 300000 and a minimum of 30000, reserves of 290000 and 295000 both
  // give 30000.
  const bool changed = *bitrate_bps != last_bitrate_bps_ || estimate.compared_fraction_loss != last_fraction_loss_ ||
                       estimate.rtt_ms != last_rtt_ms_ || reserved_bitrate_bps_ != last_reserved_bitrate_bps_;
  if (changed) {
    last_bitrate_bps_ = *bitrate_bps;
    last_fraction_loss_ = estimate.compared_fraction_loss;
    last_rtt_ms_ = estimate.rtt_ms;
    last_reserved_bitrate_bps_ = reserved_bitrate_bps_;
  }
  return changed;
}

void BitrateControllerImpl::LogImplausibleFeedback(const char* what) {
  uint64_t passed_over = 0;
  // A line that is not due is only counted, and the count appears in the next one written.
  if (implausible_feedback_lines_.Due(&passed_over)) {
    RTC_LOG(LS_WARNING) << "Implausible congestion feedback: " << what << " (" << passed_over
                        << " more since the last line); the estimate stays within its limits.";
  }
}

void BitrateControllerImpl::MaybeTriggerOnNetworkChanged() {
  // Returning before GetNetworkParameters leaves the change in place for a caller that polls.
  if (!observer_) return;
  uint32_t bitrate_bps = 0;
  uint8_t fraction_loss = 0;
  int64_t rtt_ms = 0;
  if (GetNetworkParameters(&bitrate_bps, &fraction_loss, &rtt_ms))
    observer_->OnNetworkChanged(bitrate_bps, fraction_loss, rtt_ms);
}

void BitrateControllerImpl::OnTransportFeedback(const rtcp::TransportFeedback& feedback) {
  if (!loss_estimator_) return;
  std::vector<uint16_t> numbers;
  numbers.reserve(kMaxFeedbackPackets);
  for (const rtcp::TransportFeedback::ReceivedPacket& packet : feedback.GetReceivedPackets()) {
    numbers.push_back(packet.sequence_number());
    // Checked after the push, so the 600th number is still forwarded and those after it are left
    // out.
    if (numbers.size() == kMaxFeedbackPackets) {
      RTC_LOG(LS_ERROR) << "feedback count too large！";
      break;
    }
  }
  // This time comes from rtc::TimeMillis and not from clock_, so a test has to advance the fake
  // rtc clock as well as the simulated one.
  loss_estimator_->OnFeedback(numbers.data(), numbers.size(), rtc::TimeMillis());
}

}  // namespace webrtc
