/*
 * Builds the decoder's record of one packet: picks its key by kind, stamps the arrival time and
 * copies the bytes into a new RsfecPacket, whose one reference the record holds until it is
 * destroyed.
 */
#include "webrtc/modules/rtp_rtcp/source/rsfec_received_packet.h"

#include "webrtc/rtc_base/timeutils.h"

namespace webrtc {

RsfecReceivedPacket::RsfecReceivedPacket(const RtpHeaderInfo& rtp_header,
                                         const RtpUtility::RsfecHeader& fec_header,
                                         const uint8_t* bytes, size_t length, bool is_fec)
    : key(is_fec ? fec_header.fec_index : rtp_header.sequence_number),
      arrival_time_ms(rtc::TimeMillis()),
      rtp_header(rtp_header),
      fec_header(fec_header),
      is_fec(is_fec),
      pkt(new RsfecPacket()) {
  pkt->Assign(bytes, length);
  pkt->AddRef();
}

RsfecReceivedPacket::~RsfecReceivedPacket() {
  pkt->Release();
}

}  // namespace webrtc
