#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_ULPFEC_GENERATOR_STATE_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_ULPFEC_GENERATOR_STATE_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "webrtc/modules/rtp_rtcp/source/fec_red_packet.h"

namespace webrtc {

// What the ULPFEC generator keeps between the media packets it protects and
// the moment the video sender takes its FEC packets.
struct UlpfecGeneratorState {
  // The protected media packets; the last one supplies the RTP header of
  // the RED packets.
  std::vector<std::vector<uint8_t>> media_packets;
  std::vector<std::vector<uint8_t>> generated_fec_packets;
  int num_protected_frames = 0;
};

// Wraps every generated FEC packet in RED under the last media packet's
// first `rtp_header_length` bytes, numbered from `first_seq_num` on, marker
// cleared, then resets the state. Without a media packet to take the header
// from (or one shorter than the header) nothing is wrapped; the state is
// reset all the same.
std::vector<std::unique_ptr<FecRedPacket>> TakeUlpfecPacketsAsRed(UlpfecGeneratorState* state,
                                                                  int red_payload_type,
                                                                  int ulpfec_payload_type,
                                                                  uint16_t first_seq_num,
                                                                  size_t rtp_header_length);

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_ULPFEC_GENERATOR_STATE_H_
