#ifndef WEBRTC_AUDIO_PACKET_LOSS_TRACKER_TWCC_PACKET_LOSS_TRACKER_IMPL_H_
#define WEBRTC_AUDIO_PACKET_LOSS_TRACKER_TWCC_PACKET_LOSS_TRACKER_IMPL_H_

#include <stdint.h>

#include <map>
#include <optional>
#include <vector>

#include "webrtc/modules/congestion_controller/twcc_packet_loss_tracker.h"

namespace webrtc {

// Loss figures over a window of recently sent packets: the share of lost
// packets among the acknowledged ones, and among pairs of adjacent
// acknowledged packets the share where a lost packet is followed by a
// received one (a loss one packet of redundancy could repair). Sequence
// numbers wrap, so the window is circular over the map: the oldest packet
// is `oldest_`, the next is its successor in key order, wrapping from the
// last key to the first. No lock: the owner serialises calls.
class TwccPacketLossTrackerImpl : public TwccPacketLossTracker {
 public:
  // Rates are reported from `min_acked_packets` acknowledged packets and
  // from `min_acked_pairs` acknowledged pairs; the window spans at most
  // `max_window_ms` of send times.
  TwccPacketLossTrackerImpl(int64_t max_window_ms, int64_t min_acked_packets,
                            int64_t min_acked_pairs);
  TwccPacketLossTrackerImpl(const TwccPacketLossTrackerImpl&) = delete;
  TwccPacketLossTrackerImpl& operator=(const TwccPacketLossTrackerImpl&) = delete;

  // A number already in the window, or one not ahead of the newest packet,
  // empties the window first (the numbers wrapped while the stream was idle).
  void OnPacketAdded(uint16_t sequence_number, int64_t send_time_ms) override;
  // Records of packets not in the window are ignored; a lost packet may
  // later be found received, a received one stays received.
  void OnFeedbackRecords(const std::vector<SentPacketFeedback>& records) override;
  std::optional<float> WindowLossRate() const override;
  std::optional<float> RecoverableLossRate() const override;

  // For tests: the packets in the window.
  size_t WindowSize() const { return window_.size(); }

 private:
  enum class Status { kUnacked, kReceived, kLost };
  struct PacketStatus {
    int64_t send_time_ms;
    Status status;
  };
  using Window = std::map<uint16_t, PacketStatus>;

  void Reset();
  void SetPacketStatus(Window::iterator entry, Status status);
  // Adds (+1) or removes (-1) the pairs `entry` forms with its neighbours.
  void CountPairs(Window::const_iterator entry, int delta);
  void DropOldestPacket();
  Window::const_iterator Next(Window::const_iterator it) const;
  Window::const_iterator Previous(Window::const_iterator it) const;

  const int64_t max_window_ms_;
  const uint64_t min_acked_packets_;
  const uint64_t min_acked_pairs_;

  Window window_;
  Window::iterator oldest_ = window_.end();
  uint64_t received_packets_ = 0;
  uint64_t lost_packets_ = 0;
  uint64_t acked_pairs_ = 0;
  uint64_t recoverable_losses_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_AUDIO_PACKET_LOSS_TRACKER_TWCC_PACKET_LOSS_TRACKER_IMPL_H_
