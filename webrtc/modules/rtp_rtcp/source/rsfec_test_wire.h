#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RSFEC_TEST_WIRE_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RSFEC_TEST_WIRE_H_

// What an RS-FEC sender puts on the wire, for the RS-FEC tests: media
// packets numbered as the packetizer does, each handed to the generator,
// and the RED packets that come back with their own sequence numbers after
// the media packet and the sequence number base rewritten to (own number -
// base).

#include <stdint.h>

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/rtp_rtcp/source/rsfec_generator.h"
#include "webrtc/modules/rtp_rtcp/source/rsfec_test_packets.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_utility.h"

namespace webrtc {
namespace rsfec_test {

constexpr size_t kWireHeaderSize = 24;

struct WirePacket {
  std::vector<uint8_t> bytes;
  bool is_red;
};

inline std::vector<WirePacket> Send(float loss, int frames, int packets_per_frame,
                                    uint16_t first_sequence_number) {
  RsfecGenerator generator(true, {});
  generator.SetPayloadTypes(kRedPayloadType, kFecPayloadType);
  generator.RegisterRtpHeaderExtension(kRtpExtensionPictureId, kPictureIdExtensionId);
  RsfecVideoHeader header;
  header.codec = RsfecVideoHeader::kH264;
  header.tid = 0;
  NetworkParameters network;
  network.bitrate_bps = 800000;
  network.congestion_loss = static_cast<uint8_t>(loss * 256);
  std::vector<WirePacket> wire;
  uint16_t sequence_number = first_sequence_number;
  for (int f = 0; f < frames; ++f) {
    for (int i = 0; i < packets_per_frame; ++i) {
      MediaFields fields{sequence_number++};
      fields.timestamp = 90000 + f * 3000;
      fields.marker = i == packets_per_frame - 1;
      fields.payload_size = 300 + (f * 37 + i * 101) % 900;
      const std::vector<uint8_t> media = MediaPacket(fields);
      auto red = generator.GenerateFecAsyncMaybeWithEncoded(
          media.data(), media.size() - kWireHeaderSize, kWireHeaderSize, &header, 1.0f,
          packets_per_frame, network, RsfecGenerateTask::kDeltaFrame);
      wire.push_back({media, false});
      for (const auto& packet : red) {
        std::vector<uint8_t> bytes(packet->data(), packet->data() + packet->length());
        const uint16_t own = sequence_number++;
        ByteWriter<uint16_t>::WriteBigEndian(&bytes[2], own);
        uint8_t* base = &bytes[kWireHeaderSize + 3];
        ByteWriter<uint16_t>::WriteBigEndian(
            base, static_cast<uint16_t>(own - ByteReader<uint16_t>::ReadBigEndian(base)));
        wire.push_back({bytes, true});
      }
    }
    // Deterministic timing: the frame's blocks are done before the next.
    generator.WaitForPostedTasksForTesting();
  }
  return wire;
}

// A packet wrapped in RED as an RS-FEC sender sends it: the RED payload
// type, one block header of `block_payload_type`, the payload.
inline std::vector<uint8_t> RedOf(const std::vector<uint8_t>& packet, uint8_t block_payload_type,
                                  size_t header_size = kWireHeaderSize) {
  std::vector<uint8_t> red(packet.begin(), packet.begin() + header_size);
  red[1] = static_cast<uint8_t>((packet[1] & 0x80) | kRedPayloadType);
  red.push_back(block_payload_type);
  red.insert(red.end(), packet.begin() + header_size, packet.end());
  return red;
}

// The receiver's unwrapping of a RED packet with an RS-FEC block into the
// plain FEC packet the decoder takes: RS-FEC payload type, the block's last
// media sequence number, the absolute base.
inline std::vector<uint8_t> UnwrapRed(const std::vector<uint8_t>& red) {
  EXPECT_EQ(kFecPayloadType, red[kWireHeaderSize]);
  std::vector<uint8_t> fec(red.begin(), red.begin() + kWireHeaderSize);
  fec.insert(fec.end(), red.begin() + kWireHeaderSize + 1, red.end());
  fec[1] = kFecPayloadType;
  RtpUtility::RsfecHeader header;
  EXPECT_TRUE(RtpUtility::ParseRsfecHeader(&fec[kWireHeaderSize], fec.data() + fec.size(), &header));
  const uint16_t own = ByteReader<uint16_t>::ReadBigEndian(&fec[2]);
  const uint16_t base = static_cast<uint16_t>(own - header.seq_base);
  ByteWriter<uint16_t>::WriteBigEndian(&fec[kWireHeaderSize + 2], base);
  const int mask_size = (header.flags & RtpUtility::RsfecHeader::kLongMaskBit) ? 48 : 2;
  ByteWriter<uint16_t>::WriteBigEndian(
      &fec[2], RsForwardErrorCorrection::SeqEnd(base, header.mask, mask_size));
  return fec;
}

}  // namespace rsfec_test
}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RSFEC_TEST_WIRE_H_
