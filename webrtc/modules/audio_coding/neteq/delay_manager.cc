/*
 * Turns the sequence number, timestamp and waiting time of arriving packets into a target buffer
 * level. Update drives the work in a fixed order: it measures the interval in packets, feeds the
 * cumulative sum, then the histogram, takes a target from the histogram's tail and the peaks, and
 * last raises and clamps it. The sum comes first because it may index the histogram. The
 * stopwatch, sequence number and timestamp stored by one call are the reference for the next.
 */
#include "webrtc/modules/audio_coding/neteq/delay_manager.h"

#include <algorithm>
#include <limits>

#include "webrtc/modules/audio_coding/neteq/neteq_switches.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/sequence_number_order.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {

namespace {

constexpr int kLimitProbability = 53687091;          // 1/20 in Q30.
constexpr int kLimitProbabilityStreaming = 536871;   // 1/2000 in Q30.
constexpr int kMaxCumulativeSumMs = 1000;
constexpr int kArqMaxTargetMs = 600;
constexpr int64_t kCumulativeSumShortWindowMs = 30000;
constexpr int64_t kCumulativeSumLongWindowMs = 600000;

int SaturateToInt(int64_t value) {
  return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(),
                                              std::numeric_limits<int>::max()));
}

int64_t NowMs() {
  return Clock::GetRealTimeClock()->TimeInMilliseconds();
}


}  // namespace

DelayManager::DelayManager(size_t max_packets_in_buffer, DelayPeakDetector* peak_detector,
                           const TickTimer* tick_timer)
    : max_packets_in_buffer_(max_packets_in_buffer),
      iat_vector_(kIatVectorSize, 0),
      tick_timer_(tick_timer),
      peak_detector_(peak_detector),
      cumsum_max_30s_(kCumulativeSumShortWindowMs),
      cumsum_max_600s_(kCumulativeSumLongWindowMs) {
  // Reset uses both borrowed pointers, so neither may be null. A virtual call made during
  // construction runs this class's version, not an override.
  Reset();
}

DelayManager::~DelayManager() = default;

int DelayManager::Update(uint16_t sequence_number, uint32_t timestamp, int sample_rate_hz) {
  if (sample_rate_hz <= 0) return -1;
  // The first packet has no predecessor to measure against, so it only sets the reference.
  if (!first_packet_received_) {
    packet_iat_stopwatch_ = tick_timer_->GetNewStopwatch();
    last_seq_no_ = sequence_number;
    last_timestamp_ = timestamp;
    first_packet_received_ = true;
    return 0;
  }

  int packet_len_ms;
  if (!IsNewerTimestamp(timestamp, last_timestamp_) ||
      !IsNewerSequenceNumber(sequence_number, last_seq_no_)) {
    // Reordered or repeated: the stored length.
    packet_len_ms = packet_len_ms_;
  } else {
    const uint32_t timestamp_diff = timestamp - last_timestamp_;
    const uint16_t sequence_diff = sequence_number - last_seq_no_;
    // The gap may span lost packets: 320 samples over 2 sequence numbers is 160 each, or 20 ms at
    // 8000 Hz. The divisor is nonzero because the sequence number was found to be newer.
    const int64_t packet_len_samples = timestamp_diff / sequence_diff;
    packet_len_ms = SaturateToInt(packet_len_samples * 1000 / sample_rate_hz);
  }

  // A zero length, stored or measured, would divide by zero below, so such a packet only moves the
  // reference.
  if (packet_len_ms > 0) {
    const int64_t elapsed_ms = static_cast<int64_t>(std::min<uint64_t>(
        packet_iat_stopwatch_->ElapsedMs(), std::numeric_limits<int>::max()));
    int iat_packets = static_cast<int>(elapsed_ms / packet_len_ms);
    if (IsNewerSequenceNumber(sequence_number, last_seq_no_ + 1)) {
      // Packets in between were lost: they arrived "early" by as many.
      iat_packets -= static_cast<uint16_t>(sequence_number - last_seq_no_ - 1);
    } else if (!IsNewerSequenceNumber(sequence_number, last_seq_no_)) {
      // A late packet counts its distance behind the next expected number: 9 after 10 adds 2. The
      // 16-bit cast keeps this right across the wrap.
      iat_packets += static_cast<uint16_t>(last_seq_no_ + 1 - sequence_number);
    }

    UpdateCumulativeSum(iat_packets, packet_len_ms);

    const int optimize = GetNetEqSwitches().enable_neteq_optimize.load(std::memory_order_relaxed);
    last_iat_packets_ = std::max(iat_packets, 0);
    int histogram_index = last_iat_packets_;
    if (optimize == 2 || optimize == 3) histogram_index = iat_cumulative_sum_ >> 8;
    histogram_index = std::min(histogram_index, kIatVectorSize - 1);

    UpdateHistogram(static_cast<size_t>(histogram_index));
    target_level_ = CalculateTargetLevel(histogram_index);

    const int limit_ms = (optimize == 1 || optimize == 3) ? 400 : 200;
    // Below the cap, the windowed maximum can lift the target: at 20 ms and 200 ms the cap is
    // 2560, ten packets. Streaming mode enters at any target, so there the cap also pulls higher
    // ones down.
    if (streaming_mode_ || int64_t{target_level_ >> 8} * packet_len_ms < limit_ms) {
      target_level_ = std::min(std::max(target_level_, max_iat_cumulative_sum_),
                               limit_ms * 256 / packet_len_ms);
    }

    if (GetNetEqSwitches().enable_audio_arq_lag_opt.load(std::memory_order_relaxed) > 0) {
      int64_t target_ms = (int64_t{target_level_} * packet_len_ms) >> 8;
      if (target_ms <= kArqMaxTargetMs - 1)
        target_ms = std::min<int64_t>(target_ms + extra_delay_ms_, kArqMaxTargetMs);
      // Whole packets only.
      target_level_ = SaturateToInt((target_ms / packet_len_ms) << 8);
    }

    LimitTargetLevel();
  }

  packet_iat_stopwatch_ = tick_timer_->GetNewStopwatch();
  // Late packets become the reference too: after 12 then 11, packet 13 counts as having one lost
  // before it.
  last_seq_no_ = sequence_number;
  last_timestamp_ = timestamp;
  return 0;
}

// Adds the interval's excess over one packet and lets the sum drift down slowly. In a steady
// stream 768 drops to 766 and the floor of 256 + 512 restores it. The cap is applied last, so it
// wins over the floor: 12800 for 20 ms packets.
void DelayManager::UpdateCumulativeSum(int iat_packets, int packet_len_ms) {
  // In 64 bits: a peer's stall can make the inter-arrival time huge.
  int64_t sum = int64_t{iat_cumulative_sum_} + int64_t{iat_packets} * 256 - 256;
  const int64_t sum_packets = sum >> 8;
  const int drift = sum_packets < 10 ? 2 : sum_packets < 20 ? 4 : sum_packets < 40 ? 8 : 20;
  sum -= drift;
  sum = std::max(sum, int64_t{iat_packets} * 256 + 512);
  // The floor itself is negative once iat_packets is below -2, and the sum must not be, since it
  // can become a histogram index.
  sum = std::max<int64_t>(sum, 0);
  sum = std::min<int64_t>(sum, kMaxCumulativeSumMs * 256 / packet_len_ms);
  iat_cumulative_sum_ = static_cast<int>(sum);

  const int64_t now_ms = NowMs();
  // Both windows are fed in either mode, so a change of streaming_mode_ finds its history ready.
  cumsum_max_30s_.Update(iat_cumulative_sum_, now_ms);
  cumsum_max_600s_.Update(iat_cumulative_sum_, now_ms);
  const WindowedMaxFilter<int64_t>& filter = streaming_mode_ ? cumsum_max_600s_ : cumsum_max_30s_;
  max_iat_cumulative_sum_ = SaturateToInt(filter.GetBest());
}

// Fades all bins by iat_factor_ and gives the lost weight to the new sample's bin. The index must
// lie within the vector; Update clamps it.
void DelayManager::UpdateHistogram(size_t iat_packets) {
  int64_t vector_sum = 0;
  for (int& bin : iat_vector_) {
    bin = static_cast<int>((int64_t{bin} * iat_factor_) >> 15);
    vector_sum += bin;
  }
  iat_vector_[iat_packets] += (32768 - iat_factor_) << 15;
  vector_sum += int64_t{32768 - iat_factor_} << 15;

  // Rounding leaves the sum off 1.0 (Q30); take the excess from the bins in
  // small steps, from the lowest bin up.
  int64_t excess = vector_sum - (int64_t{1} << 30);
  for (size_t i = 0; excess != 0 && i < iat_vector_.size(); ++i) {
    // A bin gives or takes at most a sixteenth of itself: with an excess of 40, a bin of 320
    // absorbs 20 and the rest moves on.
    const int64_t correction = std::min<int64_t>(excess > 0 ? excess : -excess, iat_vector_[i] >> 4);
    if (excess > 0) {
      iat_vector_[i] -= static_cast<int>(correction);
      excess -= correction;
    } else {
      iat_vector_[i] += static_cast<int>(correction);
      excess += correction;
    }
  }

  const int optimize = GetNetEqSwitches().enable_neteq_optimize.load(std::memory_order_relaxed);
  const int factor_limit = (optimize == 0 || optimize == 1) ? 32745 : 32702;
  // Closes about a quarter of the gap per packet, so early samples weigh more: 0, 8187, 14327
  // towards 32745. The added 3 lets a rising factor reach its limit exactly.
  iat_factor_ += (factor_limit - iat_factor_ + 3) >> 2;
}

void DelayManager::LimitTargetLevel() {
  // Taken before the clamps, so it reports the delay the estimate asked for, not the one granted.
  least_required_delay_ms_ = SaturateToInt((int64_t{target_level_} * packet_len_ms_) >> 8);
  if (packet_len_ms_ > 0) {
    if (minimum_delay_ms_ > 0)
      target_level_ = std::max(target_level_, minimum_delay_ms_ * 256 / packet_len_ms_);
    if (maximum_delay_ms_ > 0)
      target_level_ = std::min(target_level_, maximum_delay_ms_ * 256 / packet_len_ms_);
  }
  // Later limits win: the buffer share overrides a minimum delay, and the one-packet floor
  // overrides everything.
  target_level_ = std::min<int64_t>(target_level_, max_packets_in_buffer_ * 256 * 3 / 4);
  target_level_ = std::max(target_level_, 256);
}

// Finds the smallest level from 1 up whose remaining tail is within the limit; the starting
// histogram gives 4. This is no plain query: it stores the levels and feeds the peak detector.
int DelayManager::CalculateTargetLevel(int iat_packets) {
  const int limit_probability = streaming_mode_ ? kLimitProbabilityStreaming : kLimitProbability;
  int64_t sum = (int64_t{1} << 30) - iat_vector_[0];
  int index = 1;
  sum -= iat_vector_[index];
  while (sum > limit_probability && index < kIatVectorSize - 1) {
    ++index;
    sum -= iat_vector_[index];
  }
  base_target_level_ = index;
  if (peak_detector_->Update(iat_packets, index))
    index = std::max(index, peak_detector_->MaxPeakHeight());
  target_level_ = std::max(index, 1) << 8;
  return target_level_;
}

int DelayManager::SetPacketAudioLength(int length_ms) {
  if (length_ms <= 0) {
    RTC_LOG(LS_ERROR) << "SetPacketAudioLength: length_ms = " << length_ms;
    return -1;
  }
  packet_len_ms_ = length_ms;
  peak_detector_->SetPacketAudioLength(length_ms);
  packet_iat_stopwatch_ = tick_timer_->GetNewStopwatch();
  last_pack_cng_or_dtmf_ = 1;
  return 0;
}

void DelayManager::Reset() {
  // Until a length is set again, the millisecond limits are skipped. Streaming mode must also be
  // set again, while the configured delays and the last packet's reference survive.
  packet_len_ms_ = 0;
  streaming_mode_ = false;
  peak_detector_->Reset();
  // Starts as a falling geometric distribution (Q30): bin k = (16386 >> (k + 1)) << 16.
  for (int k = 0; k < kIatVectorSize; ++k) iat_vector_[k] = k + 1 < 15 ? (16386 >> (k + 1)) << 16 : 0;
  base_target_level_ = 4;
  target_level_ = base_target_level_ << 8;
  // With a zero factor, the next histogram update wipes the starting bins and gives its sample the
  // full weight.
  iat_factor_ = 0;
  packet_iat_stopwatch_ = tick_timer_->GetNewStopwatch();
  max_iat_stopwatch_ = tick_timer_->GetNewStopwatch();
  iat_cumulative_sum_ = 0;
  max_iat_cumulative_sum_ = 0;
  last_pack_cng_or_dtmf_ = 1;
}

// Takes the histogram's mean interval less one packet: weight split evenly between bins 1 and 2
// gives 1.5, or 500000 ppm.
double DelayManager::EstimatedClockDriftPpm() const {
  int64_t sum = 0;
  for (int k = 0; k < kIatVectorSize; ++k) sum += int64_t{k} * iat_vector_[k];
  return (static_cast<double>(sum) / (int64_t{1} << 30) - 1.0) * 1000000.0;
}

bool DelayManager::PeakFound() const {
  return peak_detector_->peak_found();
}

void DelayManager::ResetPacketIatCount() {
  packet_iat_stopwatch_ = tick_timer_->GetNewStopwatch();
}

void DelayManager::BufferLimits(int* lower_limit, int* higher_limit) const {
  if (!lower_limit || !higher_limit) {
    RTC_LOG(LS_ERROR) << "BufferLimits: NULL pointers supplied as input";
    return;
  }
  // The window is 20 ms in Q8 packets. With 20 ms packets and a target of 256, the limits are 192
  // and 448.
  const int window_20ms = packet_len_ms_ > 0 ? (20 << 8) / packet_len_ms_ : 0x7FFF;
  *lower_limit = target_level_ * 3 / 4;
  *higher_limit = std::max(target_level_, *lower_limit + window_20ms);
}

void DelayManager::LastDecodedWasCngOrDtmf(bool it_was) {
  // Ends at 1 for CNG or DTMF and at -1 for other audio after it. A 0 comes only from the setter
  // and holds until the next CNG or DTMF.
  if (it_was)
    last_pack_cng_or_dtmf_ = 1;
  else if (last_pack_cng_or_dtmf_ != 0)
    last_pack_cng_or_dtmf_ = -1;
}

bool DelayManager::SetMinimumDelay(int delay_ms) {
  // A refused value leaves the old minimum in place. With no packet length known, the buffer check
  // is skipped.
  if ((maximum_delay_ms_ > 0 && delay_ms > maximum_delay_ms_) ||
      (packet_len_ms_ > 0 &&
       int64_t{packet_len_ms_} * static_cast<int64_t>(max_packets_in_buffer_) * 3 / 4 < delay_ms)) {
    return false;
  }
  minimum_delay_ms_ = delay_ms;
  return true;
}

bool DelayManager::SetMaximumDelay(int delay_ms) {
  // Zero removes the limit and must be handled first, as the check below would refuse it whenever
  // a minimum or packet length is set.
  if (delay_ms == 0) {
    maximum_delay_ms_ = 0;
    return true;
  }
  if (delay_ms < minimum_delay_ms_ || delay_ms < packet_len_ms_) return false;
  maximum_delay_ms_ = delay_ms;
  return true;
}

}  // namespace webrtc
