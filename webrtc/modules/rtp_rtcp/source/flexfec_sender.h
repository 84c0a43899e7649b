#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_FLEXFEC_SENDER_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_FLEXFEC_SENDER_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <utility>
#include <vector>

#include "webrtc/api/rtpparameters.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_state_record.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_header_extension_map.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_packet_to_send.h"
#include "webrtc/modules/rtp_rtcp/source/ulpfec_generator.h"
#include "webrtc/rtc_base/random.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {

// Protects one media SSRC with FlexFEC: feeds its packets to a generator
// over the FlexFEC form and turns the FEC packets into RTP packets of the
// FlexFEC stream (own SSRC, sequence numbers and 90 kHz timestamps).
// Only the bandwidth-estimation header extensions are carried. No lock:
// the video sender serialises the calls.
class FlexfecSender {
 public:
  // Continues `rtp_state` when given, else starts at a random timestamp
  // offset and a random sequence number in [1, 32767].
  FlexfecSender(int payload_type, uint32_t ssrc, uint32_t protected_media_ssrc,
                const std::vector<RtpExtension>& rtp_header_extensions,
                const std::vector<std::pair<RTPExtensionType, size_t>>& extension_sizes,
                const RtpStateRecord* rtp_state, Clock* clock);
  ~FlexfecSender();
  FlexfecSender(const FlexfecSender&) = delete;
  FlexfecSender& operator=(const FlexfecSender&) = delete;

  uint32_t ssrc() const { return ssrc_; }
  void SetFecParameters(const FecProtectionParams& params);
  // Adds a packet of the protected stream; false when the encoder refused.
  bool AddRtpPacketAndGenerateFec(const rtp::Packet& packet);
  bool FecAvailable() const { return ulpfec_generator_.FecAvailable(); }
  // The FlexFEC packets ready now, each once.
  std::vector<std::unique_ptr<rtp::PacketToSend>> GetFecPackets();
  // The bytes a FlexFEC packet adds: its extensions and the largest header.
  size_t MaxPacketOverhead() const;
  RtpStateRecord GetRtpState() const;

 private:
  static constexpr int64_t kPacketLogIntervalMs = 10000;

  Clock* const clock_;
  Random random_;
  int64_t last_generated_packet_ms_ = -1;
  const int payload_type_;
  const uint32_t timestamp_offset_;
  const uint32_t ssrc_;
  uint16_t seq_num_;
  UlpfecGenerator ulpfec_generator_;
  RtpHeaderExtensionMap rtp_header_extension_map_;
  size_t header_extensions_size_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_FLEXFEC_SENDER_H_
