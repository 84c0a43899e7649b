#ifndef WEBRTC_MODULES_RTP_RTCP_INCLUDE_ORVANE_AUDIO_RED_H_
#define WEBRTC_MODULES_RTP_RTCP_INCLUDE_ORVANE_AUDIO_RED_H_

#include <memory>
#include <vector>

#include "webrtc/modules/rtp_rtcp/source/rtp_packet_to_send.h"

namespace webrtc {

// The audio RED sender: turns every audio packet into a RED packet that
// carries copies of chosen older packets, and re-packs NACKed ones.
class OrvaneAudioRed {
 public:
  // Keeps a copy of the frame. True when `packet` has been turned into a RED
  // packet to send now (with its redundancy count); false when it could not
  // be (the packet is then not to be sent).
  virtual bool SendAudioRed(rtp::PacketToSend* packet) = 0;
  // The RED packets that answer a NACK of `packets`.
  virtual std::vector<std::unique_ptr<rtp::PacketToSend>> RepackForResend(
      std::vector<std::unique_ptr<rtp::PacketToSend>> packets) = 0;

 protected:
  virtual ~OrvaneAudioRed() = default;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_INCLUDE_ORVANE_AUDIO_RED_H_
