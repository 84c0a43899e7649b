/*
 * Turns gaps in the received sequence numbers into retransmission requests and measures how late
 * the abandoned packets still arrive. Each newly received packet that skips numbers adds them to
 * the list with an estimated timestamp; each decode or empty pull shortens their time to play and
 * drops those whose turn has passed. Dropped numbers move to the expired list, where a later
 * arrival becomes a lag sample for the target lag. Positions are relative to the newest received
 * packet, so the list must be updated before that reference moves.
 */
#include "webrtc/modules/audio_coding/neteq/nack_tracker.h"

#include <algorithm>
#include <iterator>

#include "webrtc/modules/rtp_rtcp/include/last_round_trip_time.h"
#include "webrtc/modules/audio_coding/neteq/neteq_switches.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/sequence_number_order.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {

namespace {

// Compared with a strict greater-than, so a late packet reaches this age limit at 50 ms.
constexpr int64_t kNewRequestAgeMs = 49;
constexpr int64_t kMinRepeatIntervalMs = 50;
constexpr int64_t kPlayoutStepMs = 10;
constexpr int64_t kExpiredKeepMs = 1000;
// Used twice: as the longest time without a new lag before all are cleared, and, converted to
// packets, as the span of sequence numbers that lags are kept for.
constexpr int64_t kLagWindowMs = 20000;
// The lag window never spans half the sequence-number range, so that its
// packets stay in one wrap-aware order.
constexpr int64_t kMaxLagWindowPackets = 0x7FFF;
// Caps the expired list; lags are bounded by the packet window instead.
constexpr size_t kMaxLagEntries = 65536;

int64_t NowMs() {
  return Clock::GetRealTimeClock()->TimeInMilliseconds();
}

}  // namespace

// The constructor is private, which rules out std::make_unique here.
std::unique_ptr<NackTracker> NackTracker::Create(int nack_threshold_packets) {
  return std::unique_ptr<NackTracker>(new NackTracker(nack_threshold_packets));
}

NackTracker::NackTracker(int nack_threshold_packets)
    : nack_threshold_packets_(nack_threshold_packets) {}

NackTracker::~NackTracker() = default;

// Read afresh on each call, so the switch may change at run time; lag data left from an earlier
// "on" is dropped with the next received packet.
bool NackTracker::ArqLagOn() {
  return GetNetEqSwitches().enable_audio_arq_lag_opt.load(std::memory_order_relaxed) > 0;
}

// Adds or subtracts the 16-bit distance to the newest received packet. With 65535 newest and
// unwrapped as 65535, number 2 is 3 ahead and becomes 65538, while 65533 stays 65533.
int64_t NackTracker::Unwrap(uint16_t sequence_number) const {
  if (IsNewerSequenceNumber(sequence_number, sequence_num_last_received_rtp_))
    return unwrapped_last_received_ +
           static_cast<uint16_t>(sequence_number - sequence_num_last_received_rtp_);
  return unwrapped_last_received_ -
         static_cast<uint16_t>(sequence_num_last_received_rtp_ - sequence_number);
}

void NackTracker::UpdateSampleRate(int sample_rate_hz) {
  // Time to play divides by the rate in kHz: it never becomes 0.
  if (sample_rate_hz / 1000 <= 0) return;
  // Whole kHz only: 44100 Hz is kept as 44.
  sample_rate_khz_ = sample_rate_hz / 1000;
}

// Unsigned subtraction carries the difference across a timestamp wrap. At 8 kHz, 320 samples past
// the last decoded timestamp is 40 ms.
int64_t NackTracker::TimeToPlay(uint32_t timestamp) const {
  return static_cast<uint32_t>(timestamp - timestamp_last_decoded_rtp_) /
         static_cast<uint32_t>(sample_rate_khz_);
}

// Extrapolates from the newest received packet, assuming a constant packet length: with 160
// samples per packet, the second number after it lies 320 samples on.
uint32_t NackTracker::EstimateTimestamp(int64_t sequence_num) const {
  const uint16_t sequence_num_diff = static_cast<uint16_t>(sequence_num - unwrapped_last_received_);
  return timestamp_last_received_rtp_ +
         static_cast<uint32_t>(sequence_num_diff) * static_cast<uint32_t>(samples_per_packet_);
}

void NackTracker::UpdateLastReceivedPacket(uint16_t sequence_number, uint32_t timestamp) {
  const int64_t now_ms = NowMs();
  if (!any_rtp_received_) {
    sequence_num_last_received_rtp_ = sequence_number;
    unwrapped_last_received_ = sequence_number;
    timestamp_last_received_rtp_ = timestamp;
    any_rtp_received_ = true;
    // Until something is decoded, playout is taken to start at this packet, which gives TimeToPlay
    // a base. The decoded flag stays false, so the first decode is accepted whatever its number.
    if (!any_rtp_decoded_) {
      unwrapped_last_decoded_ = unwrapped_last_received_;
      timestamp_last_decoded_rtp_ = timestamp;
    }
    return;
  }
  // A repeat of the newest packet would make the sequence distance below 0, and the packet length
  // is divided by it.
  if (sequence_number == sequence_num_last_received_rtp_) return;

  const int64_t unwrapped = Unwrap(sequence_number);
  const auto nack_it = nack_list_.find(unwrapped);
  if (nack_it != nack_list_.end()) {
    // Zero means the packet was late but never counted as missing, so it has no delay to record.
    if (nack_it->second.missing_since_ms > 0)
      max_delay_ =
          std::max(max_delay_, static_cast<int>(now_ms - nack_it->second.missing_since_ms));
    nack_list_.erase(nack_it);
  }

  if (!ArqLagOn()) {
    expired_list_.clear();
    ClearLags();
  } else {
    const auto expired_it = expired_list_.find(unwrapped);
    if (expired_it != expired_list_.end()) {
      // The lag runs from the moment the packet was given up, not from when it was first missed.
      ArqLagUpdate(unwrapped, static_cast<int>(now_ms - expired_it->second), now_ms);
      expired_list_.erase(expired_it);
    }
    while (!expired_list_.empty() && now_ms - expired_list_.begin()->second > kExpiredKeepMs)
      expired_list_.erase(expired_list_.begin());
    if (now_ms - last_lag_update_ms_ > kLagWindowMs) ClearLags();
  }

  if (unwrapped < unwrapped_last_received_) return;  // Late: nothing more to learn.

  // Two packets with one timestamp would make this 0, and the lag window
  // divides by it: the previous value stays.
  const uint32_t samples_per_packet =
      static_cast<uint32_t>(timestamp - timestamp_last_received_rtp_) /
      static_cast<uint16_t>(sequence_number - sequence_num_last_received_rtp_);
  // The upper bound keeps the value positive as an int. A step of 320 samples over two packets
  // gives 160.
  if (samples_per_packet > 0 && samples_per_packet <= 0x7FFFFFFF)
    samples_per_packet_ = static_cast<int>(samples_per_packet);

  // Must run before the three assignments below: the gap starts after the previous newest packet,
  // and timestamps are extrapolated from it.
  UpdateList(unwrapped, now_ms);

  sequence_num_last_received_rtp_ = sequence_number;
  unwrapped_last_received_ = unwrapped;
  timestamp_last_received_rtp_ = timestamp;
  LimitNackListSize();
}

void NackTracker::UpdateList(int64_t sequence_number, int64_t now_ms) {
  // With a threshold of 2 and packet 15 arriving, the limit is 13: 12 is missing, 13 merely late.
  // The list is ordered, so the loop can stop at the first entry that is not older.
  const int64_t missing_limit = sequence_number - nack_threshold_packets_;
  for (auto& entry : nack_list_) {
    if (entry.first >= missing_limit) break;
    if (!entry.second.is_missing) {
      entry.second.is_missing = true;
      entry.second.missing_since_ms = now_ms;
    }
  }
  // Only numbers the size limit keeps are created: a jump of many packets
  // costs no more than a full list.
  const int64_t oldest_kept = sequence_number - static_cast<int64_t>(max_nack_list_size_) - 1;
  // With a list size of 500, a jump from 0 to 30000 creates 29499 to 29999, 501 entries.
  for (int64_t n = std::max(unwrapped_last_received_ + 1, oldest_kept); n < sequence_number; ++n) {
    if (nack_list_.count(n)) continue;
    const bool is_missing = n < missing_limit;
    const uint32_t estimated_timestamp = EstimateTimestamp(n);
    nack_list_.emplace(n, NackElement{TimeToPlay(estimated_timestamp), estimated_timestamp,
                                      is_missing, is_missing ? now_ms : 0, now_ms, 0});
  }
}

void NackTracker::LimitNackListSize() {
  if (nack_list_.empty()) return;
  const int64_t limit = unwrapped_last_received_ - static_cast<int64_t>(max_nack_list_size_) - 1;
  nack_list_.erase(nack_list_.begin(), nack_list_.lower_bound(limit));
}

// Leaves the expired list alone, so packets already given up can still yield a lag afterwards.
void NackTracker::ClearLags() {
  lag_list_.clear();
  lag_values_.clear();
  target_lag_ = 0;
  max_delay_ = 0;
}

void NackTracker::ArqLagUpdate(int64_t sequence_number, int lag_ms, int64_t now_ms) {
  // A second lag for one packet replaces the first in both containers, so
  // that they always hold the same values.
  const auto existing = lag_list_.find(sequence_number);
  if (existing != lag_list_.end()) {
    // Erasing by iterator removes one value; erasing by key would also remove equal lags that
    // belong to other packets.
    lag_values_.erase(lag_values_.find(existing->second));
    existing->second = lag_ms;
  } else {
    lag_list_.emplace(sequence_number, lag_ms);
  }
  lag_values_.insert(lag_ms);

  // At 8 kHz with 160 samples per packet this is 8 * 20000 / 160 = 1000 packets. If the highest
  // lag entry is 1300, entry 100 leaves and 700 stays.
  const int64_t window_packets = std::min<int64_t>(
      int64_t{sample_rate_khz_} * kLagWindowMs / samples_per_packet_, kMaxLagWindowPackets);
  const int64_t window_start = std::prev(lag_list_.end())->first - window_packets;
  while (!lag_list_.empty() && lag_list_.begin()->first < window_start) {
    lag_values_.erase(lag_values_.find(lag_list_.begin()->second));
    lag_list_.erase(lag_list_.begin());
  }

  float discard = 0.0f;
  const size_t count = lag_values_.size();
  if (count > 0) {
    const int64_t span = std::prev(lag_list_.end())->first - lag_list_.begin()->first + 1;
    // Share of the covered sequence numbers that have a lag; it only feeds the log line.
    discard = static_cast<float>(count) / static_cast<float>(span);
    const size_t k = static_cast<size_t>(static_cast<float>(count) * 0.1f);
    // Counts down from the largest value, skipping the top tenth rounded down. Ten lags of 10 to
    // 100 ms skip one and give 90; nine lags skip none and give the largest.
    target_lag_ = *std::next(lag_values_.rbegin(), static_cast<std::ptrdiff_t>(k));
  } else {
    target_lag_ = 0;
  }
  last_lag_update_ms_ = now_ms;
  RTC_LOG(LS_VERBOSE) << "<<<<<<<<<< ARQLAG: cur_lag=" << lag_ms << ", tar_lag=" << target_lag_
                      << ", lagsize=" << lag_list_.size()
                      << ", rtt=" << LastRoundTripTimeMs.load(std::memory_order_relaxed)
                      << ", discard=" << discard << ", maxdelay=" << max_delay_;
}

void NackTracker::RecordExpired(int64_t sequence_number, int64_t now_ms) {
  if (!ArqLagOn()) return;
  expired_list_[sequence_number] = now_ms;
  // One entry per sequence number at most, whatever a peer's numbering.
  if (expired_list_.size() > kMaxLagEntries) expired_list_.erase(expired_list_.begin());
}

void NackTracker::UpdateLastDecodedPacket(uint16_t sequence_number, uint32_t timestamp) {
  const int64_t now_ms = NowMs();
  const int64_t unwrapped = Unwrap(sequence_number);
  if (!any_rtp_decoded_ || unwrapped > unwrapped_last_decoded_) {
    unwrapped_last_decoded_ = unwrapped;
    // Set before the times to play are recomputed below, since they are measured from it.
    timestamp_last_decoded_rtp_ = timestamp;
    while (!nack_list_.empty() && nack_list_.begin()->first < unwrapped) {
      RecordExpired(nack_list_.begin()->first, now_ms);
      nack_list_.erase(nack_list_.begin());
    }
    for (auto& entry : nack_list_)
      entry.second.time_to_play_ms = TimeToPlay(entry.second.estimated_timestamp);
  } else {
    // No new packet: 10 ms of playout passed.
    while (!nack_list_.empty() && nack_list_.begin()->second.time_to_play_ms <= kPlayoutStepMs) {
      // Entries with 10 ms or less left reach their turn within this step. One with 20 ms survives
      // the first empty pull and goes at the second.
      RecordExpired(nack_list_.begin()->first, now_ms);
      nack_list_.erase(nack_list_.begin());
    }
    for (auto& entry : nack_list_) entry.second.time_to_play_ms -= kPlayoutStepMs;
    // Moves the base along with the countdown, so entries created later are measured from the same
    // playout position; at 8 kHz the step is 80 samples.
    timestamp_last_decoded_rtp_ += static_cast<uint32_t>(sample_rate_khz_ * kPlayoutStepMs);
  }
  any_rtp_decoded_ = true;
}

std::vector<uint16_t> NackTracker::GetNackList(int64_t round_trip_time_ms) {
  const int64_t now_ms = NowMs();
  // A third of the round trip, but at least 50 ms: 300 gives 100, 90 gives 50.
  const int64_t repeat_interval_ms = round_trip_time_ms / 3 > kMinRepeatIntervalMs - 1
                                         ? round_trip_time_ms / 3
                                         : kMinRepeatIntervalMs;
  std::vector<uint16_t> sequence_numbers;
  for (auto& entry : nack_list_) {
    NackElement& element = entry.second;
    bool request = false;
    // Zero marks an element never requested. This first request ignores the time to play.
    if (element.last_request_ms == 0 &&
        (now_ms - element.created_ms > kNewRequestAgeMs || element.is_missing)) {
      request = true;
      // Repeats need more time to play than a round trip, so that the answer can still be used. A
      // late element never requested also gets here, with a last request time of 0, and is
      // requested at once if it has that much time left.
      RTC_LOG(LS_VERBOSE) << "#audio_full_link_nack first_nack_res_sn " << Wrap(entry.first);
    } else if (now_ms - element.last_request_ms > repeat_interval_ms &&
               element.time_to_play_ms > round_trip_time_ms) {
      request = true;
    }
    if (request) {
      element.last_request_ms = now_ms;
      sequence_numbers.push_back(Wrap(entry.first));
    }
  }
  return sequence_numbers;
}

void NackTracker::SetMaxNackListSize(size_t max_nack_list_size) {
  RTC_CHECK(max_nack_list_size > 0);
  RTC_CHECK(max_nack_list_size <= kNackListSizeLimitLocal);
  max_nack_list_size_ = max_nack_list_size;
  // Applies a smaller limit now instead of at the next received packet.
  LimitNackListSize();
}

// The threshold and the maximum list size survive. The sample rate returns to 48 kHz, so a caller
// using another rate must set it again.
void NackTracker::Reset() {
  nack_list_.clear();
  expired_list_.clear();
  lag_list_.clear();
  lag_values_.clear();
  sequence_num_last_received_rtp_ = 0;
  unwrapped_last_received_ = 0;
  timestamp_last_received_rtp_ = 0;
  any_rtp_received_ = false;
  unwrapped_last_decoded_ = 0;
  timestamp_last_decoded_rtp_ = 0;
  any_rtp_decoded_ = false;
  sample_rate_khz_ = 48;
  samples_per_packet_ = 960;
  target_lag_ = 0;
  max_delay_ = 0;
  last_lag_update_ms_ = 0;
}

}  // namespace webrtc
