#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_FLEXFEC_RECEIVER_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_FLEXFEC_RECEIVER_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "webrtc/modules/rtp_rtcp/include/recovered_packet_receiver.h"
#include "webrtc/modules/rtp_rtcp/source/forward_error_correction.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_packet.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {

// The receive side of one FlexFEC stream: takes its FEC packets and the
// packets of the one media stream they protect, and hands each media
// packet it rebuilds to the recovered-packet receiver. No lock: one
// delivery thread.
class FlexfecReceiver {
 public:
  // Packet counts since construction.
  struct Counters {
    uint32_t num_packets = 0;
    uint32_t num_fec_packets = 0;
    uint32_t num_recovered_packets = 0;
  };

  FlexfecReceiver(uint32_t ssrc, uint32_t protected_media_ssrc,
                  RecoveredPacketReceiver* recovered_packet_receiver);
  ~FlexfecReceiver();
  FlexfecReceiver(const FlexfecReceiver&) = delete;
  FlexfecReceiver& operator=(const FlexfecReceiver&) = delete;

  // Queues `packet` for decoding; false (unchanged) for another SSRC, a
  // FlexFEC payload under 20 bytes or a packet over 1500 bytes.
  bool AddReceivedPacket(const rtp::Packet& packet);
  // Decodes what is queued and hands on every newly rebuilt packet.
  bool ProcessReceivedPackets();
  // What AddReceivedPacket then ProcessReceivedPackets do for one packet.
  void OnRtpPacket(const rtp::Packet& packet);

  Counters GetCounters() const { return counters_; }

 private:
  static constexpr size_t kMinFlexfecPayloadSize = 20;
  static constexpr int64_t kPacketLogIntervalMs = 10000;

  const uint32_t ssrc_;
  const uint32_t protected_media_ssrc_;
  const std::unique_ptr<ForwardErrorCorrection> erasure_code_;
  ForwardErrorCorrection::ReceivedPacketList received_packets_;
  ForwardErrorCorrection::RecoveredPacketList recovered_packets_;
  RecoveredPacketReceiver* const recovered_packet_receiver_;
  Clock* const clock_;
  int64_t last_recovered_packet_ms_ = -1;
  Counters counters_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_FLEXFEC_RECEIVER_H_
