#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_PACKET_HISTORY_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_PACKET_HISTORY_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "webrtc/modules/rtp_rtcp/source/rtp_packet_to_send.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/thread_annotations.h"

namespace webrtc {

class Clock;

// Copies of the recently sent packets of one stream, in a ring that grows
// while its packets still wait in the pacer: the pacer takes them from
// here, NACKs resend them and padding picks them as redundant payloads.
// Resends of one packet are spaced by a minimum time, and a third resend is
// refused while the uplink is low-bandwidth. A NACK for a packet stored more
// than 700 ms ago raises a late-request flag. Thread safe.
class RtpPacketHistory {
 public:
  static constexpr size_t kMaxCapacity = 9600;
  // Best-fit requests below this size are not answered.
  static constexpr size_t kMinPacketRequestBytes = 50;

  // `clock` is borrowed and must outlive the history.
  explicit RtpPacketHistory(Clock* clock);
  ~RtpPacketHistory();
  RtpPacketHistory(const RtpPacketHistory&) = delete;
  RtpPacketHistory& operator=(const RtpPacketHistory&) = delete;

  // Enabling (again) starts an empty ring of `number_to_store` slots;
  // disabling drops every packet.
  void SetStorePacketsStatus(bool enable, uint16_t number_to_store);
  bool StorePackets() const;
  // Keeps a copy; `sent` false means it waits in the pacer. Dropped when
  // not storing. A packet without capture time takes the current time.
  void PutRtpPacket(std::unique_ptr<rtp::PacketToSend> packet, int storage_type, bool sent);
  // A copy of the stored packet, marked sent now, or null: not stored, or
  // refused by the resend rules (`min_elapsed_time_ms` > 0 is a NACK).
  std::unique_ptr<rtp::PacketToSend> GetPacketAndSetSendTime(uint16_t sequence_number,
                                                             int64_t min_elapsed_time_ms,
                                                             bool retransmit);
  // A copy of the stored packet whose size is closest to `packet_length`
  // (the first on ties); null below 50 bytes, when empty or not storing.
  std::unique_ptr<rtp::PacketToSend> GetBestFittingPacket(size_t packet_length) const;
  // Whether a late NACK came since the last call; clears the flag.
  bool NackResponseTimedOut();

  // The number of slots, for tests and statistics.
  size_t Capacity() const;

 private:
  struct StoredPacket {
    uint16_t sequence_number = 0;
    int64_t send_time_ms = 0;  // 0: stored, still waiting in the pacer.
    int storage_type = 0;
    bool has_been_retransmitted = false;
    int resend_count = 0;
    int64_t stored_at_ms = 0;
    std::unique_ptr<rtp::PacketToSend> packet;
  };

  void Allocate(size_t number_to_store) RTC_EXCLUSIVE_LOCKS_REQUIRED(critsect_);
  void Free() RTC_EXCLUSIVE_LOCKS_REQUIRED(critsect_);
  bool FindSeqNum(uint16_t sequence_number, size_t* index) const
      RTC_EXCLUSIVE_LOCKS_REQUIRED(critsect_);
  bool ScanForSeqNum(uint16_t sequence_number, size_t* index) const
      RTC_EXCLUSIVE_LOCKS_REQUIRED(critsect_);
  // Whether the resend rules refuse handing out `slot` now.
  bool RefusesResend(StoredPacket* slot, uint16_t sequence_number, int64_t min_elapsed_time_ms,
                     bool retransmit, int64_t now_ms) RTC_EXCLUSIVE_LOCKS_REQUIRED(critsect_);

  Clock* const clock_;
  rtc::CriticalSection critsect_;
  bool store_ RTC_GUARDED_BY(critsect_) = false;
  std::vector<StoredPacket> stored_packets_ RTC_GUARDED_BY(critsect_);
  size_t prev_index_ RTC_GUARDED_BY(critsect_) = 0;
  int64_t nack_reference_ms_ RTC_GUARDED_BY(critsect_) = 0;  // 0: unset.
  bool nack_response_timed_out_ RTC_GUARDED_BY(critsect_) = false;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_PACKET_HISTORY_H_
