#ifndef WEBRTC_PC_SRTPTESTUTIL_H_
#define WEBRTC_PC_SRTPTESTUTIL_H_

#include <stdint.h>

#include <vector>

#include "webrtc/rtc_base/srtpcryptosuite.h"

namespace cricket {

// Room after a packet for any tag (16) plus the SRTCP index word.
const int kTestPacketRoom = 32;

// A packet in a buffer with room for its tag.
struct TestPacket {
  std::vector<uint8_t> buffer;
  int length = 0;

  uint8_t* data() { return buffer.data(); }
  int capacity() const { return static_cast<int>(buffer.size()); }
  std::vector<uint8_t> bytes() const {
    return std::vector<uint8_t>(buffer.begin(), buffer.begin() + length);
  }
};

// Key and salt for `crypto_suite`, derived from `seed` (different seeds give
// different keys).
inline std::vector<uint8_t> TestKey(int crypto_suite, uint8_t seed) {
  int key_length = 0;
  int salt_length = 0;
  rtc::GetSrtpKeyAndSaltLengths(crypto_suite, &key_length, &salt_length);
  std::vector<uint8_t> key(key_length + salt_length);
  for (size_t i = 0; i < key.size(); ++i)
    key[i] = static_cast<uint8_t>(seed * 31 + i * 7 + 1);
  return key;
}

// An RTP packet (version 2, payload type 0) whose payload bytes are
// `fill`, `fill` + 1, ...
inline TestPacket MakeRtpPacket(uint16_t sequence_number, uint32_t ssrc,
                                int payload_length, uint8_t fill = 0x55,
                                uint32_t timestamp = 0) {
  TestPacket packet;
  packet.length = 12 + payload_length;
  packet.buffer.assign(packet.length + kTestPacketRoom, 0);
  uint8_t* p = packet.buffer.data();
  p[0] = 0x80;
  p[1] = 0x00;
  p[2] = sequence_number >> 8;
  p[3] = sequence_number & 0xff;
  for (int i = 0; i < 4; ++i) {
    p[4 + i] = static_cast<uint8_t>(timestamp >> (24 - 8 * i));
    p[8 + i] = static_cast<uint8_t>(ssrc >> (24 - 8 * i));
  }
  for (int i = 0; i < payload_length; ++i)
    p[12 + i] = static_cast<uint8_t>(fill + i);
  return packet;
}

// An RTCP sender report (28 bytes, no report blocks) from `ssrc`.
inline TestPacket MakeRtcpPacket(uint32_t ssrc) {
  TestPacket packet;
  packet.length = 28;
  packet.buffer.assign(packet.length + kTestPacketRoom, 0);
  uint8_t* p = packet.buffer.data();
  p[0] = 0x80;
  p[1] = 200;
  p[3] = 6;
  for (int i = 0; i < 4; ++i)
    p[4 + i] = static_cast<uint8_t>(ssrc >> (24 - 8 * i));
  for (int i = 8; i < 28; ++i)
    p[i] = static_cast<uint8_t>(i);
  return packet;
}

}  // namespace cricket

#endif  // WEBRTC_PC_SRTPTESTUTIL_H_
