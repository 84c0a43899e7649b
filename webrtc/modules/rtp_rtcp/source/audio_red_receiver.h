#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_AUDIO_RED_RECEIVER_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_AUDIO_RED_RECEIVER_H_

#include <stddef.h>
#include <stdint.h>

#include <queue>
#include <vector>

#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/sequence_number_order.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {

// What the receiver saw since the last summary.
struct AudioRedReceiveSummary {
  int id = 0;
  uint16_t first_sequence_number = 0;
  uint16_t last_sequence_number = 0;
  uint32_t timestamp_span = 0;
  uint32_t average_payload_length = 0;
  uint32_t primary_blocks = 0;
  uint32_t records = 0;
  float loss_fraction = 0.0f;
};

// Splits the system's audio RED packets back into the RTP audio packets
// they carry, each delivered once (a table of the last 200 sequence
// numbers remembers what was), in sequence order. RS-FEC chunks are
// skipped. TakeRedPacket runs on the receive thread; the summary is
// locked, for the statistics thread.
class AudioRedReceiver {
 public:
  static constexpr size_t kTableSize = 200;
  static constexpr size_t kMaxPacketSize = 1500;

  // `clock` null: the real-time clock.
  explicit AudioRedReceiver(Clock* clock = nullptr);
  ~AudioRedReceiver();
  AudioRedReceiver(const AudioRedReceiver&) = delete;
  AudioRedReceiver& operator=(const AudioRedReceiver&) = delete;

  // Whether the payload type in byte 1 is not the RED one.
  static bool IsPlainPacket(const uint8_t* packet);
  // 0 with the new packets in ascending sequence order in `packets`, or -1
  // (logged) with `packets` empty and no state changed.
  int TakeRedPacket(const uint8_t* data, size_t length,
                    std::vector<std::vector<uint8_t>>* packets);
  // Drains the records since the last call; false, with only `id` set,
  // when there are none.
  bool GetReceiveSummary(AudioRedReceiveSummary* summary, int id);

 private:
  struct Record {
    uint16_t sequence_number = 0;
    uint16_t payload_length = 0;
    uint32_t timestamp = 0;
    bool primary = false;
  };
  struct NewerFirst {
    bool operator()(const Record& a, const Record& b) const {
      return IsNewerSequenceNumber(a.sequence_number, b.sequence_number);
    }
  };

  bool AlreadyDelivered(uint16_t sequence_number, uint32_t timestamp, size_t length) const;
  void PushSummary(const Record& record);

  Clock* const clock_;
  // Receive thread only.
  uint16_t delivered_sequence_[kTableSize] = {};
  uint16_t delivered_length_[kTableSize] = {};
  uint32_t delivered_timestamp_[kTableSize] = {};

  rtc::CriticalSection summary_lock_;
  // The oldest record on top.
  std::priority_queue<Record, std::vector<Record>, NewerFirst> summary_
      RTC_GUARDED_BY(summary_lock_);
  int64_t summary_start_ms_ RTC_GUARDED_BY(summary_lock_) = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_AUDIO_RED_RECEIVER_H_
