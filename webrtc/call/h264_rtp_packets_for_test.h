#ifndef WEBRTC_CALL_H264_RTP_PACKETS_FOR_TEST_H_
#define WEBRTC_CALL_H264_RTP_PACKETS_FOR_TEST_H_

// Hand-made RTP packets for the video receive tests: plain packets, RTX
// copies (RFC 4588) and H.264 access units cut into single NAL unit and
// FU-A packets (RFC 6184).

#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <vector>

#include "webrtc/common_video/h264/h264_common.h"

namespace webrtc {

inline std::vector<uint8_t> MakeRtpPacket(uint32_t ssrc, int payload_type, uint16_t seq,
                                          uint32_t timestamp, bool marker,
                                          const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> packet = {0x80,
                                 static_cast<uint8_t>((marker ? 0x80 : 0) | payload_type),
                                 static_cast<uint8_t>(seq >> 8),
                                 static_cast<uint8_t>(seq),
                                 static_cast<uint8_t>(timestamp >> 24),
                                 static_cast<uint8_t>(timestamp >> 16),
                                 static_cast<uint8_t>(timestamp >> 8),
                                 static_cast<uint8_t>(timestamp),
                                 static_cast<uint8_t>(ssrc >> 24),
                                 static_cast<uint8_t>(ssrc >> 16),
                                 static_cast<uint8_t>(ssrc >> 8),
                                 static_cast<uint8_t>(ssrc)};
  packet.insert(packet.end(), payload.begin(), payload.end());
  return packet;
}

// The RTX copy of a 12-byte-header packet: the original sequence number
// leads the original payload.
inline std::vector<uint8_t> MakeRtxPacket(const std::vector<uint8_t>& original, uint32_t rtx_ssrc,
                                          int rtx_payload_type, uint16_t rtx_seq) {
  std::vector<uint8_t> payload = {original[2], original[3]};
  payload.insert(payload.end(), original.begin() + 12, original.end());
  const uint32_t timestamp = static_cast<uint32_t>(original[4]) << 24 | original[5] << 16 |
                             original[6] << 8 | original[7];
  return MakeRtpPacket(rtx_ssrc, rtx_payload_type, rtx_seq, timestamp, (original[1] & 0x80) != 0,
                       payload);
}

struct H264Nal {
  size_t offset = 0;  // Of the NAL header byte.
  size_t size = 0;
};

inline std::vector<H264Nal> SplitAnnexB(const std::vector<uint8_t>& stream) {
  std::vector<H264Nal> nals;
  for (const H264NaluIndex& index : H264FindNaluIndices(stream.data(), stream.size()))
    nals.push_back({index.payload_start_offset, index.payload_size});
  return nals;
}

class H264RtpPacketizer {
 public:
  H264RtpPacketizer(uint32_t ssrc, int payload_type, uint16_t first_seq)
      : ssrc_(ssrc), payload_type_(payload_type), seq_(first_seq) {}

  // One access unit; NAL units above `max_payload` bytes go as FU-A.
  std::vector<std::vector<uint8_t>> Packetize(const std::vector<uint8_t>& access_unit,
                                              uint32_t timestamp, size_t max_payload) {
    std::vector<std::vector<uint8_t>> packets;
    const std::vector<H264Nal> nals = SplitAnnexB(access_unit);
    for (size_t n = 0; n < nals.size(); ++n) {
      const uint8_t* nal = access_unit.data() + nals[n].offset;
      const size_t size = nals[n].size;
      const bool last_nal = n + 1 == nals.size();
      if (size <= max_payload) {
        packets.push_back(MakeRtpPacket(ssrc_, payload_type_, seq_++, timestamp, last_nal,
                                        std::vector<uint8_t>(nal, nal + size)));
        continue;
      }
      for (size_t offset = 1; offset < size; offset += max_payload - 2) {
        const size_t end = std::min(size, offset + max_payload - 2);
        const uint8_t start_bit = offset == 1 ? 0x80 : 0;
        const uint8_t end_bit = end == size ? 0x40 : 0;
        std::vector<uint8_t> payload = {static_cast<uint8_t>((nal[0] & 0xE0) | 28),
                                        static_cast<uint8_t>(start_bit | end_bit | (nal[0] & 0x1F))};
        payload.insert(payload.end(), nal + offset, nal + end);
        packets.push_back(MakeRtpPacket(ssrc_, payload_type_, seq_++, timestamp,
                                        last_nal && end == size, payload));
      }
    }
    return packets;
  }

 private:
  const uint32_t ssrc_;
  const int payload_type_;
  uint16_t seq_;
};

}  // namespace webrtc

#endif  // WEBRTC_CALL_H264_RTP_PACKETS_FOR_TEST_H_
