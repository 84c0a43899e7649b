/*
 * Turns send and arrival times into a receive bitrate estimate by two paths that meet in
 * remote_rate_. Large early packets are kept as probes, and an evenly spaced run of them can set
 * the estimate directly. Packets also pass through grouping, the Kalman filter and the overuse
 * detector, whose verdict drives the AIMD update. An update is due after a successful probe, when
 * the report interval has passed, or when overuse calls for a permitted cut. The rate window
 * belongs to the packet thread; the rest of the changing estimate state is under lock_.
 */
#include "webrtc/modules/remote_bitrate_estimator/remote_bitrate_estimator_abs_send_time.h"

#include <math.h>

#include <algorithm>
#include <limits>

#include "webrtc/modules/remote_bitrate_estimator/remote_bitrate_observer.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_info.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/metrics.h"

namespace webrtc {
namespace {

// The 24-bit absolute send time (6.18 fixed point seconds) shifted into 32
// bits: 2^26 ticks per second.
constexpr int kAbsSendTimeFraction = 18;
// Fills 32 bits, so the 64 s wrap of the send time falls on the uint32_t wrap and unsigned
// differences stay right across it.
constexpr int kAbsSendTimeInterArrivalUpshift = 8;
constexpr int kInterArrivalShift = kAbsSendTimeFraction + kAbsSendTimeInterArrivalUpshift;
constexpr double kTimestampToMs = 1000.0 / static_cast<double>(1 << kInterArrivalShift);
// 5 ms in shifted ticks.
constexpr uint32_t kTimestampGroupLengthTicks = (5 << kInterArrivalShift) / 1000;

constexpr int64_t kStreamTimeOutMs = 2000;
constexpr size_t kMinProbePacketSize = 200;
constexpr int64_t kInitialProbingIntervalMs = 2000;
constexpr size_t kMaxProbePackets = 15;
// Counts deltas, not packets: four deltas take five consecutive probes.
constexpr int kMinClusterSize = 4;
constexpr float kClusterSendDeltaBoundMs = 2.5f;
// Probes may arrive at most 2 ms further apart than sent, on average, but up to 5 ms closer
// together.
constexpr float kMaxRecvExcessMs = 2.0f;
constexpr float kMaxSendExcessMs = 5.0f;
constexpr int kBweTypeAbsSendTime = 2;
constexpr int kBweTypeCount = 4;
// A hostile sender could make every packet a probe that never forms a good
// cluster; the list is scanned per probe, so it is held to this length.
constexpr size_t kMaxStoredProbes = 1000;

// size × 8000 / delta as a signed 32-bit rate, the largest value when beyond.
int BitrateBps(size_t mean_size, float mean_delta_ms) {
  // 1000 bytes every 5 ms give 1,600,000 bps. The negated test below also catches infinity and
  // NaN, which a zero delta produces, before the cast to int.
  const double bps = static_cast<double>(mean_size) * 8000.0 / mean_delta_ms;
  if (!(bps < static_cast<double>(std::numeric_limits<int>::max()))) return std::numeric_limits<int>::max();
  return static_cast<int>(bps);
}

}  // namespace

int RemoteBitrateEstimatorAbsSendTime::Cluster::SendBitrateBps() const { return BitrateBps(mean_size, send_mean_ms); }

int RemoteBitrateEstimatorAbsSendTime::Cluster::RecvBitrateBps() const { return BitrateBps(mean_size, recv_mean_ms); }

// The slower side counts: sent at 4 Mbps but received at 3 Mbps is a 3 Mbps probe.
int RemoteBitrateEstimatorAbsSendTime::Cluster::ProbeBitrateBps() const {
  return std::min(SendBitrateBps(), RecvBitrateBps());
}

// inter_arrival_ and estimator_ are still null here; the first packet creates them through
// TimeoutStreams, which finds no streams.
RemoteBitrateEstimatorAbsSendTime::RemoteBitrateEstimatorAbsSendTime(
    RemoteBitrateObserver* observer, const Clock* clock, const std::atomic<int>* audio_bw_adaptation)
    : clock_(clock), observer_(observer), remote_rate_(0, audio_bw_adaptation) {
  RTC_LOG(LS_INFO) << "RemoteBitrateEstimatorAbsSendTime: Instantiating.";
}

RemoteBitrateEstimatorAbsSendTime::~RemoteBitrateEstimatorAbsSendTime() = default;

void RemoteBitrateEstimatorAbsSendTime::IncomingPacket(int64_t arrival_time_ms, size_t payload_size,
                                                       const RtpHeaderInfo& header) {
  if (!header.has_absolute_send_time) {
    RTC_LOG(LS_WARNING) << "RemoteBitrateEstimatorAbsSendTimeImpl: Incoming packet is missing absolute send time "
                           "extension!";
    return;
  }
  IncomingPacketInfo(arrival_time_ms, header.absolute_send_time, payload_size, header.ssrc);
}

void RemoteBitrateEstimatorAbsSendTime::IncomingPacketInfo(int64_t arrival_time_ms, uint32_t send_time_24bits,
                                                           size_t payload_size, uint32_t ssrc) {
  // A larger value would lose its high bits in the shift below, so it is fatal instead.
  RTC_CHECK_LT(send_time_24bits, (1ul << 24));
  if (!first_packet_recorded_) {
    first_packet_recorded_ = true;
    RTC_HISTOGRAM_ENUMERATION("WebRTC.BWE.Types", kBweTypeAbsSendTime, kBweTypeCount);
  }
  const uint32_t timestamp = send_time_24bits << kAbsSendTimeInterArrivalUpshift;
  // Truncated to whole milliseconds, 0 to 63999: 1002 ms arrives as 262668 units and reads back as
  // 1001.
  const int64_t send_time_ms = static_cast<int64_t>(timestamp * kTimestampToMs);
  const int64_t now_ms = clock_->TimeInMilliseconds();

  // A rate measured again after a gap starts from an empty window.
  if (incoming_bitrate_.Rate(arrival_time_ms)) {
    incoming_bitrate_initialized_ = true;
  } else if (incoming_bitrate_initialized_) {
    incoming_bitrate_.Reset();
    // Cleared so that the next packets, which may not give a rate yet either, fill the window
    // instead of emptying it again.
    incoming_bitrate_initialized_ = false;
  }
  incoming_bitrate_.Update(payload_size, arrival_time_ms);

  bool update_estimate = false;
  uint32_t target_bitrate_bps = 0;
  std::vector<uint32_t> ssrcs;
  {
    rtc::CritScope cs(&lock_);
    if (first_packet_time_ms_ == -1) first_packet_time_ms_ = now_ms;
    // Must come before the packet's own SSRC is stored: only an empty map makes it build the
    // grouping and filter, which are used below.
    TimeoutStreams(now_ms);
    ssrcs_[ssrc] = now_ms;

    // Probing lasts 2000 ms from the first packet, and longer for as long as there is no valid
    // estimate.
    if (payload_size > kMinProbePacketSize &&
        (!remote_rate_.ValidEstimate() || now_ms - first_packet_time_ms_ < kInitialProbingIntervalMs)) {
      update_estimate = OnProbe(send_time_ms, arrival_time_ms, payload_size, now_ms);
    }

    uint32_t ts_delta = 0;
    int64_t t_delta = 0;
    int size_delta = 0;
    if (inter_arrival_->ComputeDeltas(timestamp, arrival_time_ms, now_ms, payload_size, &ts_delta, &t_delta,
                                      &size_delta)) {
      const double ts_delta_ms = (1000.0 * ts_delta) / (1 << kInterArrivalShift);
      // The filter is given the verdict from before this delta; Detect then judges the new offset.
      // When no deltas come out, both keep their state.
      estimator_->Update(t_delta, ts_delta_ms, size_delta, detector_.State());
      detector_.Detect(estimator_->offset(), ts_delta_ms, estimator_->num_of_deltas(), arrival_time_ms);
    }

    if (!update_estimate) {
      // Without a valid estimate last_update_ms_ stays -1, so each packet tries an update until
      // one succeeds.
      if (last_update_ms_ == -1 || now_ms - last_update_ms_ > remote_rate_.ReportIntervalMs()) {
        update_estimate = true;
      } else if (detector_.State() == BandwidthUsage::kBwOverusing) {
        // Overuse need not wait for the interval, but a cut needs a measured rate to work from.
        const std::optional<uint32_t> incoming_rate = incoming_bitrate_.Rate(arrival_time_ms);
        if (incoming_rate && remote_rate_.ReductionAllowed(now_ms, *incoming_rate)) update_estimate = true;
      }
    }

    if (update_estimate) {
      const std::optional<uint32_t> incoming_rate = incoming_bitrate_.Rate(arrival_time_ms);
      const RateControlSignal input(detector_.State(), incoming_rate, incoming_rate, estimator_->var_noise());
      // Runs after a successful probe too, so the reported rate can differ from the one the probe
      // set.
      target_bitrate_bps = remote_rate_.Update(&input, now_ms);
      update_estimate = remote_rate_.ValidEstimate();
      ssrcs = Ssrcs();
      if (update_estimate) last_update_ms_ = now_ms;
    }
  }
  // Works on local copies outside the lock scope, so a slow observer does not block callers such
  // as LatestEstimate.
  if (update_estimate && observer_) observer_->OnReceiveBitrateChanged(ssrcs, target_bitrate_bps);
}

bool RemoteBitrateEstimatorAbsSendTime::OnProbe(int64_t send_time_ms, int64_t arrival_time_ms, size_t payload_size,
                                                int64_t now_ms) {
  // Limits the log lines only; the counter is never reset, while probing itself goes on.
  if (total_probes_received_ < kMaxProbePackets) {
    int64_t send_delta_ms = -1;
    int64_t recv_delta_ms = -1;
    if (!probes_.empty()) {
      send_delta_ms = send_time_ms - probes_.back().send_time_ms;
      recv_delta_ms = arrival_time_ms - probes_.back().recv_time_ms;
    }
    RTC_LOG(LS_INFO) << "Probe packet received: send time=" << send_time_ms << " ms, recv time=" << arrival_time_ms
                     << " ms, send delta=" << send_delta_ms << " ms, recv delta=" << recv_delta_ms << " ms.";
  }
  if (probes_.size() >= kMaxStoredProbes) probes_.pop_front();
  probes_.push_back({send_time_ms, arrival_time_ms, payload_size});
  ++total_probes_received_;

  const std::vector<Cluster> clusters = ComputeClusters();
  if (clusters.empty()) {
    // Without a cluster the list is a sliding window: the 15th probe comes in and the oldest goes
    // out.
    if (probes_.size() >= kMaxProbePackets) probes_.pop_front();
    return false;
  }
  const Cluster* best = FindBestProbe(clusters);
  if (best) {
    const int probe_bitrate_bps = best->ProbeBitrateBps();
    if (IsBitrateImproving(probe_bitrate_bps)) {
      RTC_LOG(LS_INFO) << "Probe successful, sent at " << best->SendBitrateBps() << " bps, received at "
                       << best->RecvBitrateBps() << " bps. Mean send delta: " << best->send_mean_ms
                       << " ms, mean recv delta: " << best->recv_mean_ms << " ms, num probes: " << best->count;
      remote_rate_.SetEstimate(probe_bitrate_bps, now_ms);
      // The probes are kept, so a later, faster cluster can still raise the estimate.
      return true;
    }
  }
  // Enough clusters seen without a better one: start over.
  if (clusters.size() >= 3) probes_.clear();
  return false;
}

// Splits the probes into runs of similar send spacing. While a run is open its mean fields hold
// sums; closing it divides them by the count, and runs of fewer than four deltas are dropped.
std::vector<RemoteBitrateEstimatorAbsSendTime::Cluster> RemoteBitrateEstimatorAbsSendTime::ComputeClusters() const {
  std::vector<Cluster> clusters;
  auto close = [&clusters](Cluster* cluster) {
    if (cluster->count >= kMinClusterSize) {
      cluster->send_mean_ms /= static_cast<float>(cluster->count);
      cluster->recv_mean_ms /= static_cast<float>(cluster->count);
      cluster->mean_size /= cluster->count;
      clusters.push_back(*cluster);
    }
    *cluster = Cluster();
  };
  Cluster current;
  for (size_t i = 1; i < probes_.size(); ++i) {
    const int64_t send_delta_ms = probes_[i].send_time_ms - probes_[i - 1].send_time_ms;
    const int64_t recv_delta_ms = probes_[i].recv_time_ms - probes_[i - 1].recv_time_ms;
    // Compared with the running mean, not the previous delta. After four deltas of 20 ms, one of
    // 10 ms is 10 off, so it closes that run and starts the next. Receive spacing plays no part.
    if (current.count > 0 &&
        !(fabsf(static_cast<float>(send_delta_ms) - current.send_mean_ms / static_cast<float>(current.count)) <
          kClusterSendDeltaBoundMs)) {
      close(&current);
    }
    // Counted in the cluster that takes the pair, so a cluster never has more
    // deltas above the minimum than deltas.
    if (send_delta_ms >= 1 && recv_delta_ms >= 1) ++current.num_above_min_delta;
    current.send_mean_ms += static_cast<float>(send_delta_ms);
    current.recv_mean_ms += static_cast<float>(recv_delta_ms);
    // The later packet's size goes with each delta, so the very first probe's size is not counted.
    current.mean_size += probes_[i].payload_size;
    ++current.count;
  }
  // No later delta closes the last run; without this a fresh cluster would go unseen until the
  // spacing changed.
  close(&current);
  return clusters;
}

const RemoteBitrateEstimatorAbsSendTime::Cluster* RemoteBitrateEstimatorAbsSendTime::FindBestProbe(
    const std::vector<Cluster>& clusters) const {
  int highest_probe_bitrate_bps = 0;
  const Cluster* best = nullptr;
  for (const Cluster& cluster : clusters) {
    // Skipped rather than failed: no meaningful rate comes from a zero or negative mean, and later
    // clusters still get their turn.
    if (!(cluster.send_mean_ms > 0.0f) || !(cluster.recv_mean_ms > 0.0f)) continue;
    // More than half the deltas must reach 1 ms on both sides. Sent 10 ms apart and received after
    // 10, 10, 10 and 0 ms, 1000-byte probes pass: 3 of 4 count, the means are 10 and 7.5, and the
    // rate is 800 kbps.
    if (2 * cluster.num_above_min_delta > cluster.count &&
        cluster.recv_mean_ms - cluster.send_mean_ms <= kMaxRecvExcessMs &&
        cluster.send_mean_ms - cluster.recv_mean_ms <= kMaxSendExcessMs) {
      const int probe_bitrate_bps = cluster.ProbeBitrateBps();
      if (probe_bitrate_bps > highest_probe_bitrate_bps) {
        highest_probe_bitrate_bps = probe_bitrate_bps;
        best = &cluster;
      }
    } else {
      RTC_LOG(LS_INFO) << "Probe failed, sent at " << cluster.SendBitrateBps() << " bps, received at "
                       << cluster.RecvBitrateBps() << " bps. Mean send delta: " << cluster.send_mean_ms
                       << " ms, mean recv delta: " << cluster.recv_mean_ms << " ms, num probes: " << cluster.count;
      // The first failed cluster ends the search, but a best one found before it is still
      // returned. That pointer is into the caller's vector.
      break;
    }
  }
  return best;
}

bool RemoteBitrateEstimatorAbsSendTime::IsBitrateImproving(int probe_bitrate_bps) const {
  if (!remote_rate_.ValidEstimate()) return probe_bitrate_bps > 0;
  // Strictly above, so a stored cluster that set the current estimate does not win again on the
  // next probe.
  return static_cast<int64_t>(probe_bitrate_bps) > static_cast<int64_t>(remote_rate_.LatestEstimate());
}

void RemoteBitrateEstimatorAbsSendTime::TimeoutStreams(int64_t now_ms) {
  for (auto it = ssrcs_.begin(); it != ssrcs_.end();) {
    // A stream silent for exactly 2000 ms stays; at 2001 it goes.
    it = now_ms - it->second > kStreamTimeOutMs ? ssrcs_.erase(it) : std::next(it);
  }
  if (ssrcs_.empty()) {
    // Every stream is gone: grouping and filter start over; the detector keeps its threshold.
    inter_arrival_ = std::make_unique<InterArrival>(kTimestampGroupLengthTicks, kTimestampToMs, true);
    estimator_ = std::make_unique<OveruseEstimator>();
  }
}

std::vector<uint32_t> RemoteBitrateEstimatorAbsSendTime::Ssrcs() const {
  std::vector<uint32_t> ssrcs;
  ssrcs.reserve(ssrcs_.size());
  // Ascending SSRC order, from the map.
  for (const auto& entry : ssrcs_) ssrcs.push_back(entry.first);
  return ssrcs;
}

void RemoteBitrateEstimatorAbsSendTime::OnRttUpdate(int64_t avg_rtt_ms, int64_t /*max_rtt_ms*/) {
  rtc::CritScope cs(&lock_);
  remote_rate_.SetRtt(avg_rtt_ms);
}

void RemoteBitrateEstimatorAbsSendTime::RemoveStream(uint32_t ssrc) {
  rtc::CritScope cs(&lock_);
  // If this was the last stream, the next packet restarts grouping and filter; the rate estimate
  // survives.
  ssrcs_.erase(ssrc);
}

// On false the outputs are untouched. Silent streams expire only when another packet arrives, so
// they can still be listed here; with none left, the call succeeds with an empty list and 0.
bool RemoteBitrateEstimatorAbsSendTime::LatestEstimate(std::vector<uint32_t>* ssrcs, uint32_t* bitrate_bps) const {
  rtc::CritScope cs(&lock_);
  if (!remote_rate_.ValidEstimate()) return false;
  *ssrcs = Ssrcs();
  *bitrate_bps = ssrcs_.empty() ? 0 : remote_rate_.LatestEstimate();
  return true;
}

void RemoteBitrateEstimatorAbsSendTime::SetMinBitrate(int min_bitrate_bps) {
  rtc::CritScope cs(&lock_);
  // Held in remote_rate_, which TimeoutStreams does not rebuild, so the floor outlasts the
  // streams.
  remote_rate_.SetMinBitrate(min_bitrate_bps);
}

}  // namespace webrtc
