/*
 * Supplies the FEC tests with packets. FecPacketMaker builds RTP media packets, singly or as a
 * block, from one seeded generator. The free functions list sequence numbers, copy a packet's
 * bytes for comparison and wrap data as a received packet. A typical path is Consecutive to Block
 * to ReceivedMedia, with losses made by leaving packets out.
 */
#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_FEC_TEST_HELPER_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_FEC_TEST_HELPER_H_

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <vector>

#include "webrtc/modules/rtp_rtcp/source/forward_error_correction.h"
#include "webrtc/rtc_base/byte_io.h"
#include "webrtc/rtc_base/random.h"

namespace webrtc {
namespace test {

// Media and FEC packets for the XOR code's tests: seeded, so that a failing
// case can be replayed.
class FecPacketMaker {
 public:
  // Replay needs the same seed and the same calls in the same order, since each draw advances the
  // one generator.
  explicit FecPacketMaker(uint64_t seed) : random_(seed) {}

  // A version-2 RTP packet (payload type 96, marker as given) with
  // `payload_length` random payload bytes.
  std::unique_ptr<ForwardErrorCorrection::Packet> Media(uint32_t ssrc, uint16_t seq,
                                                         size_t payload_length,
                                                         bool marker = false) {
    std::unique_ptr<ForwardErrorCorrection::Packet> packet(new ForwardErrorCorrection::Packet());
    uint8_t* d = packet->data;
    d[0] = 0x80;
    d[1] = static_cast<uint8_t>((marker ? 0x80 : 0) | 96);
    ByteWriter<uint16_t>::WriteBigEndian(d + 2, seq);
    // The timestamp follows from the sequence number alone, so a packet made again with the same
    // number gets the same one: number 2 gives 96000. It falls back when the number wraps to 0.
    ByteWriter<uint32_t>::WriteBigEndian(d + 4, 90000u + 3000u * seq);
    ByteWriter<uint32_t>::WriteBigEndian(d + 8, ssrc);
    // The caller has to keep 12 + payload_length within the packet's data array; the length is not
    // checked here.
    for (size_t i = 0; i < payload_length; ++i) d[12 + i] = static_cast<uint8_t>(random_.Rand(255));
    packet->length = 12 + payload_length;
    return packet;
  }

  // A block of media packets numbered `seqs`, random payload lengths in
  // [min_payload, max_payload].
  ForwardErrorCorrection::PacketList Block(uint32_t ssrc, const std::vector<uint16_t>& seqs,
                                           size_t min_payload = 10, size_t max_payload = 300) {
    ForwardErrorCorrection::PacketList block;
    for (uint16_t seq : seqs) {
      // The length is drawn before the payload bytes of the same packet; swapping the two would
      // change what a seed produces.
      const size_t length = random_.Rand(static_cast<uint32_t>(min_payload),
                                         static_cast<uint32_t>(max_payload));
      // The block keeps the order of `seqs`, gaps and repeats included.
      block.push_back(Media(ssrc, seq, length));
    }
    return block;
  }

  // Hands out the generator itself, not a copy, so draws made through it shift the contents of
  // later packets.
  Random* random() { return &random_; }

 private:
  Random random_;
};

// The cast wraps at 16 bits: first 65534 and count 4 give 65534, 65535, 0, 1.
inline std::vector<uint16_t> Consecutive(uint16_t first, size_t count) {
  std::vector<uint16_t> seqs;
  for (size_t i = 0; i < count; ++i) seqs.push_back(static_cast<uint16_t>(first + i));
  return seqs;
}

// Stops at `length`, so leftovers in the rest of the buffer don't affect a comparison.
inline std::vector<uint8_t> Bytes(const ForwardErrorCorrection::Packet& packet) {
  return std::vector<uint8_t>(packet.data, packet.data + packet.length);
}

// A received packet sharing a copy of `length` bytes of `data`.
inline std::unique_ptr<ForwardErrorCorrection::ReceivedPacket> Received(uint32_t ssrc,
                                                                        uint16_t seq, bool is_fec,
                                                                        const uint8_t* data,
                                                                        size_t length) {
  std::unique_ptr<ForwardErrorCorrection::ReceivedPacket> received(
      new ForwardErrorCorrection::ReceivedPacket());
  received->ssrc = ssrc;
  received->seq_num = seq;
  received->is_fec = is_fec;
  received->pkt = new ForwardErrorCorrection::Packet();
  received->pkt->length = length;
  // A real copy, so code that rewrites the received packet in place leaves the source untouched.
  memcpy(received->pkt->data, data, length);
  return received;
}

// SSRC and sequence number are parsed from the packet's own header, so the fields can't disagree
// with the bytes.
inline std::unique_ptr<ForwardErrorCorrection::ReceivedPacket> ReceivedMedia(
    const ForwardErrorCorrection::Packet& media) {
  return Received(ForwardErrorCorrection::ParseSsrc(media.data),
                  ForwardErrorCorrection::ParseSequenceNumber(media.data), false, media.data,
                  media.length);
}

}  // namespace test
}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_FEC_TEST_HELPER_H_
