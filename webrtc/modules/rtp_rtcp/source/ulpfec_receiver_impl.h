#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_ULPFEC_RECEIVER_IMPL_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_ULPFEC_RECEIVER_IMPL_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "webrtc/modules/rtp_rtcp/include/recovered_packet_receiver.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_info.h"
#include "webrtc/modules/rtp_rtcp/source/ulpfec_decoder.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/thread_annotations.h"

namespace webrtc {

struct FecPacketCounter {
  uint32_t num_packets = 0;
  uint32_t num_fec_packets = 0;
  uint32_t num_recovered_packets = 0;
  int64_t first_packet_time_ms = -1;
};

// Unwraps the RED (RFC 2198) packets of one video SSRC carrying media or
// ULPFEC (RFC 5109), feeds the ULPFEC decoder and hands every media packet,
// received or rebuilt, to the callback. The lock covers the lists and the
// counter and is never held during a callback.
class UlpfecReceiverImpl {
 public:
  static constexpr size_t kRedHeaderLength = 1;
  static constexpr size_t kRedBlockHeaderLength = 4;

  // The decoder comes from UlpfecDecoder::Create.
  static std::unique_ptr<UlpfecReceiverImpl> Create(uint32_t ssrc,
                                                    RecoveredPacketReceiver* callback);
  // With this decoder (not null).
  UlpfecReceiverImpl(uint32_t ssrc, RecoveredPacketReceiver* callback,
                     std::unique_ptr<UlpfecDecoder> decoder);
  ~UlpfecReceiverImpl();
  UlpfecReceiverImpl(const UlpfecReceiverImpl&) = delete;
  UlpfecReceiverImpl& operator=(const UlpfecReceiverImpl&) = delete;

  // 0 when the RED packet was taken apart, -1 (with a line) when refused.
  int32_t AddReceivedRedPacket(const RtpHeaderInfo& header, const uint8_t* incoming_rtp_packet,
                               size_t packet_length, uint8_t ulpfec_payload_type);
  // Hands on the first received packet when it is media, decodes, and hands
  // on every newly rebuilt packet. -1 when the decoder fails.
  int32_t ProcessReceivedFec();
  FecPacketCounter GetPacketCounter() const;

 private:
  const uint32_t ssrc_;
  RecoveredPacketReceiver* const recovered_packet_callback_;
  rtc::CriticalSection crit_sect_;
  const std::unique_ptr<UlpfecDecoder> fec_;
  UlpfecReceivedPacketList received_packets_ RTC_GUARDED_BY(crit_sect_);
  UlpfecRecoveredPacketList recovered_packets_ RTC_GUARDED_BY(crit_sect_);
  FecPacketCounter packet_counter_ RTC_GUARDED_BY(crit_sect_);
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_ULPFEC_RECEIVER_IMPL_H_
