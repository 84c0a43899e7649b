#include "webrtc/modules/rtp_rtcp/source/ulpfec_generator_state.h"

#include "webrtc/rtc_base/byte_io.h"

namespace webrtc {

std::vector<std::unique_ptr<FecRedPacket>> TakeUlpfecPacketsAsRed(UlpfecGeneratorState* state,
                                                                  int red_payload_type,
                                                                  int ulpfec_payload_type,
                                                                  uint16_t first_seq_num,
                                                                  size_t rtp_header_length) {
  std::vector<std::unique_ptr<FecRedPacket>> red_packets;
  red_packets.reserve(state->generated_fec_packets.size());
  const bool have_header = !state->media_packets.empty() && rtp_header_length >= 4 &&
                           state->media_packets.back().size() >= rtp_header_length;
  uint16_t sequence_number = first_seq_num;
  for (const std::vector<uint8_t>& fec : state->generated_fec_packets) {
    if (!have_header)
      break;
    std::unique_ptr<FecRedPacket> red(new FecRedPacket(fec.size() + rtp_header_length + 1));
    red->CreateHeader(state->media_packets.back().data(), rtp_header_length, red_payload_type,
                      ulpfec_payload_type);
    ByteWriter<uint16_t>::WriteBigEndian(red->data() + 2, sequence_number++);
    red->ClearMarkerBit();
    red->AssignPayload(fec.data(), fec.size());
    red_packets.push_back(std::move(red));
  }
  state->media_packets.clear();
  state->generated_fec_packets.clear();
  state->num_protected_frames = 0;
  return red_packets;
}

}  // namespace webrtc
