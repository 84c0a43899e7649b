/*
 * Measures delivery rates from running totals of sent and acknowledged bytes. OnPacketSent stores
 * a snapshot of the totals with the packet; OnPacketAcknowledged compares that snapshot with the
 * state at acknowledgement and then removes the entry. Loss, eviction and DropOldPackets remove
 * entries without a sample. Entries are found by position, so gaps in the numbering are filled
 * with absent entries, and a non-empty queue keeps a present entry at its front.
 */
#include "webrtc/modules/congestion_controller/bbr/bandwidth_sampler.h"

#include <algorithm>

#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace {
constexpr char kTooManyTracked[] =
    "BandwidthSampler in-flight packet map has exceeded maximum number of tracked packets.";
}  // namespace

void BandwidthSampler::OnPacketSent(Timestamp send_time, int64_t packet_number, DataSize size,
                                    DataSize data_in_flight) {
  last_sent_packet_ = packet_number;
  total_data_sent_ += size;
  // Nothing in flight: this packet starts a fresh measurement interval.
  if (data_in_flight.IsZero()) {
    last_acked_packet_ack_time_ = send_time;
    last_acked_packet_sent_time_ = send_time;
    total_data_sent_at_last_acked_packet_ = total_data_sent_;
  }
  if (!queue_.empty() && packet_number > LastQueuedNumber() &&
      packet_number - LastQueuedNumber() > kMaxTrackedPackets) {
    RTC_LOG(LS_WARNING) << kTooManyTracked;
  }
  SentPacketState state;
  state.send_time = send_time;
  state.size = size;
  state.total_data_sent = total_data_sent_;
  state.total_data_sent_at_last_acked_packet = total_data_sent_at_last_acked_packet_;
  state.last_acked_packet_sent_time = last_acked_packet_sent_time_;
  state.last_acked_packet_ack_time = last_acked_packet_ack_time_;
  state.total_data_acked_at_the_last_acked_packet = total_data_acked_;
  state.is_app_limited = is_app_limited_;
  Insert(packet_number, state);
}

void BandwidthSampler::Insert(int64_t packet_number, const SentPacketState& state) {
  if (!queue_.empty()) {
    if (packet_number <= LastQueuedNumber()) return;
    // Keep the queue within kMaxTrackedPackets numbers: the oldest go as lost.
    while (!queue_.empty() && packet_number - first_number_ >= kMaxTrackedPackets) Remove(first_number_);
  }
  // A far jump has emptied the queue above, so numbering restarts at packet_number and the gap is
  // not filled.
  if (queue_.empty()) {
    first_number_ = packet_number;
  } else {
    while (LastQueuedNumber() + 1 < packet_number) queue_.push_back(Entry());
  }
  queue_.push_back(Entry{state, true});
  ++present_count_;
}

BandwidthSample BandwidthSampler::OnPacketAcknowledged(Timestamp ack_time, int64_t packet_number) {
  if (queue_.empty() || packet_number < first_number_ || packet_number > LastQueuedNumber()) return {};
  const Entry& entry = queue_[static_cast<size_t>(packet_number - first_number_)];
  if (!entry.present) return {};
  // Sampled first, as Remove may pop the element that `entry` refers to.
  const BandwidthSample sample = SampleFrom(ack_time, packet_number, entry.state);
  Remove(packet_number);
  return sample;
}

BandwidthSample BandwidthSampler::SampleFrom(Timestamp ack_time, int64_t packet_number,
                                             const SentPacketState& sent) {
  // These counters advance even when no sample results, and the ack rate below includes this
  // packet.
  total_data_acked_ += sent.size;
  total_data_sent_at_last_acked_packet_ = sent.total_data_sent;
  last_acked_packet_sent_time_ = sent.send_time;
  last_acked_packet_ack_time_ = ack_time;

  // Strictly above: packets sent before OnAppLimited, the last one included, do not end the phase.
  if (is_app_limited_ && packet_number > end_of_app_limited_phase_) is_app_limited_ = false;

  if (!sent.last_acked_packet_sent_time || !sent.last_acked_packet_ack_time) return {};

  DataRate send_rate = DataRate::PlusInfinity();
  // For equal send times the rate stays infinite, so the ack rate decides and nothing is divided
  // by zero.
  if (sent.send_time > *sent.last_acked_packet_sent_time) {
    send_rate = (sent.total_data_sent - sent.total_data_sent_at_last_acked_packet) /
                (sent.send_time - *sent.last_acked_packet_sent_time);
  }
  if (!(*sent.last_acked_packet_ack_time < ack_time)) {
    RTC_LOG(LS_WARNING) << "Time of the previously acked packet is larger than the time of the current packet.";
    return {};
  }
  // Say 1000-byte packets 1 and 2 go out at 0 and 10 ms, the first with nothing in flight, and are
  // acknowledged at 100 and 110 ms. Packet 2 has a send rate of 1000 B in 10 ms, 800 kbps, and an
  // ack rate of 2000 B in 110 ms, about 145 kbps; the smaller is reported.
  const DataRate ack_rate = (total_data_acked_ - sent.total_data_acked_at_the_last_acked_packet) /
                            (ack_time - *sent.last_acked_packet_ack_time);
  BandwidthSample sample;
  sample.bandwidth = std::min(send_rate, ack_rate);
  sample.rtt = ack_time - sent.send_time;
  sample.is_app_limited = sent.is_app_limited;
  return sample;
}

void BandwidthSampler::OnPacketLost(int64_t packet_number) { Remove(packet_number); }

void BandwidthSampler::Remove(int64_t packet_number) {
  if (queue_.empty() || packet_number < first_number_ || packet_number > LastQueuedNumber()) return;
  Entry& entry = queue_[static_cast<size_t>(packet_number - first_number_)];
  if (!entry.present) return;
  // An entry in the middle is just marked, since erasing it would shift the positions of those
  // behind it.
  entry.present = false;
  --present_count_;
  if (packet_number != first_number_) return;
  while (!queue_.empty() && !queue_.front().present) {
    queue_.pop_front();
    ++first_number_;
  }
  if (queue_.empty()) first_number_ = 0;
}

void BandwidthSampler::OnAppLimited() {
  is_app_limited_ = true;
  end_of_app_limited_phase_ = last_sent_packet_;
}

// The count guards the loop: an empty queue has first_number_ 0, where Remove does nothing, so a
// positive bound would keep it running.
void BandwidthSampler::DropOldPackets(int64_t least_unacked) {
  while (present_count_ > 0 && first_number_ < least_unacked) Remove(first_number_);
}

}  // namespace webrtc
