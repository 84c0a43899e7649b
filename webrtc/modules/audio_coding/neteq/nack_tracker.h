#ifndef WEBRTC_MODULES_AUDIO_CODING_NETEQ_NACK_TRACKER_H_
#define WEBRTC_MODULES_AUDIO_CODING_NETEQ_NACK_TRACKER_H_

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace webrtc {

// Keeps the audio packets that have not arrived, how long each still has
// before it plays, and which to request again (ARQ) and when. While the
// enable_audio_arq_lag_opt switch is on it also measures how late given-up
// packets still arrive (the ARQ lag) over the last 20 s of packets; its top
// 10 % is the target lag NetEq adds as extra delay.
//
// Sequence numbers are kept unwrapped (64-bit, relative to the newest
// received one), so the lists stay ordered whatever a peer sends. Clock
// times are the process-wide real-time clock's milliseconds.
class NackTracker {
 public:
  static constexpr size_t kNackListSizeLimitLocal = 500;

  static std::unique_ptr<NackTracker> Create(int nack_threshold_packets);
  NackTracker(const NackTracker&) = delete;
  NackTracker& operator=(const NackTracker&) = delete;
  ~NackTracker();

  // A rate below 1000 Hz keeps the previous one.
  void UpdateSampleRate(int sample_rate_hz);
  // Every packet inserted into NetEq.
  void UpdateLastReceivedPacket(uint16_t sequence_number, uint32_t timestamp);
  // The first packet extracted in a pull, or the last one again for a pull
  // without a new packet.
  void UpdateLastDecodedPacket(uint16_t sequence_number, uint32_t timestamp);
  // The sequence numbers to request now; marks them requested.
  std::vector<uint16_t> GetNackList(int64_t round_trip_time_ms);
  // 1..500; anything else ends the process.
  void SetMaxNackListSize(size_t max_nack_list_size);
  void Reset();
  // The ARQ target lag in ms, 0 when none.
  int target_lag() const { return target_lag_; }

  size_t nack_list_size() const { return nack_list_.size(); }
  size_t lag_list_size() const { return lag_list_.size(); }
  size_t lag_values_size() const { return lag_values_.size(); }
  size_t expired_list_size() const { return expired_list_.size(); }
  int samples_per_packet() const { return samples_per_packet_; }

 private:
  struct NackElement {
    int64_t time_to_play_ms;
    uint32_t estimated_timestamp;
    bool is_missing;
    int64_t missing_since_ms;
    int64_t created_ms;
    int64_t last_request_ms;
  };
  using NackList = std::map<int64_t, NackElement>;

  explicit NackTracker(int nack_threshold_packets);

  int64_t Unwrap(uint16_t sequence_number) const;
  static uint16_t Wrap(int64_t unwrapped) { return static_cast<uint16_t>(unwrapped); }
  int64_t TimeToPlay(uint32_t timestamp) const;
  uint32_t EstimateTimestamp(int64_t sequence_num) const;
  void UpdateList(int64_t sequence_number, int64_t now_ms);
  void LimitNackListSize();
  void ArqLagUpdate(int64_t sequence_number, int lag_ms, int64_t now_ms);
  void ClearLags();
  void RecordExpired(int64_t sequence_number, int64_t now_ms);
  static bool ArqLagOn();

  const int nack_threshold_packets_;
  uint16_t sequence_num_last_received_rtp_ = 0;
  int64_t unwrapped_last_received_ = 0;
  uint32_t timestamp_last_received_rtp_ = 0;
  bool any_rtp_received_ = false;
  int64_t unwrapped_last_decoded_ = 0;
  uint32_t timestamp_last_decoded_rtp_ = 0;
  bool any_rtp_decoded_ = false;
  int sample_rate_khz_ = 48;
  int samples_per_packet_ = 960;
  NackList nack_list_;
  std::map<int64_t, int64_t> expired_list_;
  std::map<int64_t, int> lag_list_;
  std::multiset<int> lag_values_;
  int target_lag_ = 0;
  int max_delay_ = 0;
  int64_t last_lag_update_ms_ = 0;
  size_t max_nack_list_size_ = kNackListSizeLimitLocal;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_NETEQ_NACK_TRACKER_H_
