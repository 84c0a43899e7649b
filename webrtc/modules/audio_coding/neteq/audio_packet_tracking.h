#ifndef WEBRTC_MODULES_AUDIO_CODING_NETEQ_AUDIO_PACKET_TRACKING_H_
#define WEBRTC_MODULES_AUDIO_CODING_NETEQ_AUDIO_PACKET_TRACKING_H_

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <string>

#include "webrtc/modules/rtp_rtcp/include/rtp_header_info.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {

// Records, for one received stream, which sequence numbers reached NetEq,
// which carried the audio ranking flag and which were decoded, in blocks of
// 64, and logs per-block loss, rank and discard counts as "AudioPacketTracking"
// lines: at most every 15 s while packets are decoded, for blocks at least
// 128 packets behind the last decoded one, and everything when destroyed.
// It only logs. Thread-safe.
class AudioPacketTracking {
 public:
  // Blocks kept per map at most; older ones are dropped unreported.
  static constexpr size_t kMaxBlocks = 1024;

  // `clock` (NetEq's) is borrowed and outlives the tracker.
  AudioPacketTracking(uint32_t ssrc, Clock* clock);
  AudioPacketTracking(const AudioPacketTracking&) = delete;
  AudioPacketTracking& operator=(const AudioPacketTracking&) = delete;
  // Reports every block.
  ~AudioPacketTracking();

  // Every packet NetEq is given, before it checks anything. `recovered`
  // marks a packet restored by loss protection: the missing packets right
  // before it count as covered.
  void OnPacketReceived(const RtpHeaderInfo& header, bool recovered = false);
  // Every non-comfort-noise packet the decode loop takes.
  void OnPacketDecoded(uint16_t sequence_number);
  // Logs the blocks decoded more than `lag` packets ago, and the summary.
  void Report(uint32_t lag);

  size_t received_blocks() const;

 private:
  using BlockMap = std::map<int64_t, uint64_t>;

  int64_t UnwrapBlock(uint16_t block) const RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  void Mark(uint16_t sequence_number, uint64_t bit_value, BlockMap* map)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  void MarkBlock(int64_t block_key, uint64_t mask, BlockMap* map)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  void FillCoveredBefore(uint16_t sequence_number) RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  void WriteBlock(uint16_t block, uint64_t received, uint64_t covered, uint64_t rank_flagged,
                  uint64_t decoded, std::string* text) RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  static void Trim(BlockMap* map);

  mutable rtc::Mutex mutex_;
  BlockMap received_ RTC_GUARDED_BY(mutex_);
  BlockMap rank_flagged_ RTC_GUARDED_BY(mutex_);
  BlockMap decoded_ RTC_GUARDED_BY(mutex_);
  BlockMap covered_ RTC_GUARDED_BY(mutex_);
  const uint32_t ssrc_;
  const uint32_t report_lag_ = 128;
  const int32_t report_interval_ms_ = 15000;
  Clock* const clock_;
  // The newest received block, unwrapped: the reference for every key.
  uint16_t newest_block_ RTC_GUARDED_BY(mutex_) = 0;
  int64_t newest_block_key_ RTC_GUARDED_BY(mutex_) = 0;
  uint16_t last_decoded_seq_ RTC_GUARDED_BY(mutex_) = 0;
  int64_t report_start_ms_ RTC_GUARDED_BY(mutex_) = 0;
  bool first_packet_ RTC_GUARDED_BY(mutex_) = true;
  uint32_t total_ RTC_GUARDED_BY(mutex_) = 0;
  uint32_t loss_ RTC_GUARDED_BY(mutex_) = 0;
  uint32_t rank_ RTC_GUARDED_BY(mutex_) = 0;
  uint32_t discard_ RTC_GUARDED_BY(mutex_) = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_NETEQ_AUDIO_PACKET_TRACKING_H_
