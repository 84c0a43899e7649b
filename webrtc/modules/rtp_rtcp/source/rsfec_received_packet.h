#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RSFEC_RECEIVED_PACKET_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RSFEC_RECEIVED_PACKET_H_

#include <stdint.h>

#include "webrtc/modules/rtp_rtcp/include/rtp_header_info.h"
#include "webrtc/modules/rtp_rtcp/source/rsfec_packet.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_utility.h"

namespace webrtc {

// A media or FEC packet kept by the RS-FEC decoder, with its parsed headers
// and a copy of its bytes that lives as long as the record.
struct RsfecReceivedPacket {
  // Copies `length` bytes (at most IP_PACKET_SIZE) of `bytes`.
  RsfecReceivedPacket(const RtpHeaderInfo& rtp_header, const RtpUtility::RsfecHeader& fec_header,
                      const uint8_t* bytes, size_t length, bool is_fec);
  ~RsfecReceivedPacket();
  RsfecReceivedPacket(const RsfecReceivedPacket&) = delete;
  RsfecReceivedPacket& operator=(const RsfecReceivedPacket&) = delete;

  uint16_t key;  // FEC index for an FEC packet, sequence number for media.
  int64_t arrival_time_ms;
  RtpHeaderInfo rtp_header;
  RtpUtility::RsfecHeader fec_header;  // All zero for media.
  bool is_fec;
  RsfecPacket* pkt;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RSFEC_RECEIVED_PACKET_H_
