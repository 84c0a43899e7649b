#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_ORVANE_AUDIO_RED_IMPL_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_ORVANE_AUDIO_RED_IMPL_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "webrtc/modules/rtp_rtcp/include/orvane_audio_red.h"
#include "webrtc/modules/rtp_rtcp/include/red_level_source.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {

// The audio RED sender over a ring of the last 200 audio packets. Each
// packet becomes a RED packet carrying, ahead of its own payload, copies of
// the packets at the distances of its list (as many as the RED level
// allows, within a 1500-byte packet); a NACK's packets are re-packed the
// same way. The history is locked for every slot access; the RED payload
// is built in a fixed buffer, so sending allocates only the payload.
class OrvaneAudioRedImpl : public OrvaneAudioRed {
 public:
  static constexpr size_t kHistorySize = 200;
  static constexpr size_t kSlotSize = 504;

  // Distances: none in H5 mode; 1, 2, 4, 5, 7, 8, 10, 11, 13, 14, 15, 17,
  // 18, 19, 20 under `enable_audio_25k_3red_nack`; else 3, 6, 9, 12, 15.
  // `red_level` is borrowed; without one every packet goes alone (level 0).
  // `clock` null: the real-time clock.
  OrvaneAudioRedImpl(bool h5_compatible, bool enable_audio_25k_3red_nack,
                     const RedLevelSource* red_level, Clock* clock);
  ~OrvaneAudioRedImpl() override;
  OrvaneAudioRedImpl(const OrvaneAudioRedImpl&) = delete;
  OrvaneAudioRedImpl& operator=(const OrvaneAudioRedImpl&) = delete;

  bool SendAudioRed(rtp::PacketToSend* packet) override;
  // Packs the NACKed packets newest first, older ones riding as redundancy
  // while the budget allows; one that cannot ride goes as its own primary.
  std::vector<std::unique_ptr<rtp::PacketToSend>> RepackForResend(
      std::vector<std::unique_ptr<rtp::PacketToSend>> packets) override;

  const std::vector<int>& distances() const { return distances_; }

 private:
  struct Slot {
    uint8_t bytes[kSlotSize];
    size_t stored_length = 0;  // 0: empty.
    uint8_t payload_type = 0;
    size_t header_size = 0;
    size_t payload_size = 0;  // Padding included.
    uint16_t sequence_number = 0;
    uint32_t timestamp = 0;
  };
  enum class BlockResult { kBuilt, kOverBudget, kRefused };

  // Appends a redundant block of `older` for `primary` at `buffer` +
  // `*used`.
  BlockResult BuildRedundantBlock(const Slot& older, const Slot& primary, uint8_t* buffer,
                                  size_t* used) const;
  // Appends a primary block of `payload`.
  static void AppendPrimaryBlock(uint8_t payload_type, const uint8_t* payload, size_t size,
                                 uint8_t* buffer, size_t* used);
  // Replaces the payload of `packet` by the RED payload; false (logged)
  // when it does not fit.
  static bool SetRedPayload(rtp::PacketToSend* packet, const uint8_t* buffer, size_t size);
  const Slot* FindSlot(uint16_t sequence_number) const RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  void UpdateSendStatistics(const rtp::PacketToSend& packet) RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  int RedLevel() const;

  const std::vector<int> distances_;
  const RedLevelSource* const red_level_;
  Clock* const clock_;

  rtc::CriticalSection lock_;
  Slot history_[kHistorySize] RTC_GUARDED_BY(lock_);
  size_t write_index_ RTC_GUARDED_BY(lock_) = 0;
  uint8_t red_buffer_[1500] RTC_GUARDED_BY(lock_);

  // The period's send statistics, on the encoder's thread.
  struct SendStats {
    bool started = false;
    uint16_t first_sequence = 0;
    uint32_t first_timestamp = 0;
    uint16_t last_sequence = 0;
    uint32_t last_timestamp = 0;
    uint32_t packets_given = 0;
    uint32_t red_packets = 0;
    uint32_t red_bytes = 0;
    int64_t period_start_ms = 0;
  } stats_ RTC_GUARDED_BY(lock_);
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_ORVANE_AUDIO_RED_IMPL_H_
