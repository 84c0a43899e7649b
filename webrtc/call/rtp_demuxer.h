#ifndef WEBRTC_CALL_RTP_DEMUXER_H_
#define WEBRTC_CALL_RTP_DEMUXER_H_

#include <stdint.h>

#include <map>

#include "webrtc/call/rtp_packet_sink_interface.h"

namespace webrtc {

// Maps SSRCs to the sinks registered for them and hands each packet to all
// of its SSRC's sinks. One SSRC may have several sinks and one sink several
// SSRCs; each (SSRC, sink) pair is held once. No lock: the receiver
// controller serialises access. Sinks are bound by SSRC only: nothing in
// this system registers by RTP stream id.
class RtpDemuxer {
 public:
  RtpDemuxer() = default;
  RtpDemuxer(const RtpDemuxer&) = delete;
  RtpDemuxer& operator=(const RtpDemuxer&) = delete;

  // Records the pair unless it is held already; new pairs come after the
  // SSRC's earlier sinks.
  void AddSink(uint32_t ssrc, RtpPacketSink* sink);
  // Removes every registration of `sink`; true when there was one.
  bool RemoveSink(const RtpPacketSink* sink);
  // Gives the packet to every sink of its SSRC in registration order; true
  // when there was one.
  bool OnRtpPacket(const rtp::ReceivedPacket& packet);

 private:
  std::multimap<uint32_t, RtpPacketSink*> ssrc_sinks_;
};

}  // namespace webrtc

#endif  // WEBRTC_CALL_RTP_DEMUXER_H_
