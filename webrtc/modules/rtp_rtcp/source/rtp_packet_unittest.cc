/*
 * Checks the packet class byte by byte against the RTP wire format, in both directions:
 * hand-written bytes are parsed, and packets built through the setters are compared with the
 * expected bytes. Several tests feed a built packet back into Parse, so the writer and the parser
 * must agree. The building tests also fix the order of calls: CSRCs come first, then extensions,
 * then the payload, then padding, and a call that comes too late is refused. Captured log lines
 * tell apart refusals that return the same value.
 */
#include "webrtc/modules/rtp_rtcp/source/rtp_packet.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_header_extension_map.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_header_extensions.h"
#include "webrtc/rtc_base/random.h"

namespace webrtc {
namespace rtp {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Fixed header: V=2 with `first_byte_flags`, PT 111, seq 0x1234, ts 0x01020304, SSRC 0x0A0B0C0D.
Bytes FixedHeader(uint8_t first_byte_flags = 0) {
  // The top two bits hold version 2. Of the flags, 0x20 announces padding, 0x10 an extension
  // block, and the low four bits count the CSRCs. 0x6F is payload type 111 with the marker bit
  // clear.
  return {static_cast<uint8_t>(0x80 | first_byte_flags), 0x6F, 0x12, 0x34, 0x01, 0x02,
          0x03, 0x04, 0x0A, 0x0B, 0x0C, 0x0D};
}

// One packet and what Parse must make of it. The sizes of a refused packet are those of the
// cleared one: 12, 0 and 0.
struct ParseCase {
  const char* name;
  Bytes bytes;
  bool parses;
  size_t headers_size;
  size_t payload_size;
  size_t padding_size;
  const char* log;  // A line the parse must log, or "".
};

TEST(RtpPacketTest, ParsesTheTableOfPackets) {
  // The last padding byte counts itself, so of 5 bytes ending in 3, two are payload. The two-byte
  // profile adds 4 header bytes and one word, 20 in all, though its elements are not read. In the
  // oversized case 0x10 is id 1 with one byte, while 0x23 is id 2 with 4 bytes where one is left.
  // The cut block promises two words and brings two bytes.
  const ParseCase cases[] = {
      {"plain 12 bytes", FixedHeader(), true, 12, 0, 0, ""},
      {"version 1", {0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false, 12, 0, 0, ""},
      {"version 3", {0xC0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false, 12, 0, 0, ""},
      {"11 bytes", {0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false, 12, 0, 0, ""},
      {"padding size zero", Concat({FixedHeader(0x20), {1, 2, 0}}), false, 12, 0, 0,
       "Padding was set, but padding size is zero"},
      {"padding beyond payload", Concat({FixedHeader(0x20), {1, 2, 9}}), false, 12, 0, 0, ""},
      {"padding of 3", Concat({FixedHeader(0x20), {7, 7, 0, 0, 3}}), true, 12, 2, 3, ""},
      {"two CSRCs", Concat({FixedHeader(0x02), {0, 0, 0, 1, 0, 0, 0, 2}, {9}}), true, 20, 1, 0, ""},
      {"CSRCs cut", Concat({FixedHeader(0x03), {0, 0, 0, 1, 0, 0, 0, 2}}), false, 12, 0, 0, ""},
      {"two-byte profile skipped",
       Concat({FixedHeader(0x10), {0x10, 0x00, 0x00, 0x01, 0x01, 0x01, 0xAA, 0x00}, {5, 6}}), true,
       20, 2, 0, "Unsupported rtp extension 4096"},
      {"extension block cut", Concat({FixedHeader(0x10), {0xBE, 0xDE, 0x00, 0x02, 0x10, 0xAA}}),
       false, 12, 0, 0, ""},
      {"extension header cut", Concat({FixedHeader(0x10), {0xBE, 0xDE}}), false, 12, 0, 0, ""},
      {"oversized element keeps the earlier",
       Concat({FixedHeader(0x10), {0xBE, 0xDE, 0x00, 0x01, 0x10, 0xAA, 0x23, 0x01}}), true, 20, 0,
       0, "Oversized rtp header extension."},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new sink for each case keeps lines of earlier cases out of the count.
    kiv_test::CapturingLogSink log;
    Packet packet;
    EXPECT_EQ(c.parses, packet.Parse(c.bytes.data(), c.bytes.size()));
    EXPECT_EQ(c.headers_size, packet.HeadersSize());
    EXPECT_EQ(c.payload_size, packet.PayloadSize());
    EXPECT_EQ(c.padding_size, packet.PaddingSize());
    if (*c.log) {
      EXPECT_EQ(1, log.CountExact(c.log));
    }
    if (c.parses) {
      EXPECT_EQ(0x1234, packet.SequenceNumber());
      EXPECT_EQ(0x01020304u, packet.Timestamp());
      EXPECT_EQ(0x0A0B0C0Du, packet.Ssrc());
      EXPECT_EQ(111, packet.PayloadType());
      EXPECT_EQ(c.bytes, Bytes(packet.Data(), packet.Data() + packet.Size()));
    } else {
      // A refused packet is left cleared.
      EXPECT_EQ(12u, packet.Size());
      // Only the version is set: no flags and no CSRCs.
      EXPECT_EQ(0x80, packet.Data()[0]);
      EXPECT_EQ(0, packet.SequenceNumber());
    }
  }
}

// The elements begin at byte 16, after the fixed header, the two marker bytes and the two length
// bytes. An element's first byte holds the id in the high half and the length minus one in the low
// half.
TEST(RtpPacketTest, FindsOneByteElementsAtTheirAbsoluteOffsets) {
  RtpHeaderExtensionMap map;
  map.RegisterByType(1, kRtpExtensionAudioLevel);
  map.RegisterByType(2, kRtpExtensionTransportSequenceNumber);
  map.RegisterByType(3, kRtpExtensionAbsoluteSendTime);
  struct Case {
    const char* name;
    Bytes block;  // After the fixed header, including BE DE and the length.
    size_t audio_level_offset;  // 0 = absent.
    uint8_t audio_level_byte;
    bool has_transport_sequence_number;
  };
  // A zero byte is padding, so the next element starts at 17 and its value is at 18. Id 15 at byte
  // 18 ends the reading, so the 0x21 element behind it is not found. With id 1 given twice, the
  // value at 19 replaces the one at 17.
  const Case cases[] = {
      {"padding then id 1", {0xBE, 0xDE, 0x00, 0x01, 0x00, 0x10, 0xAA, 0x00}, 18, 0xAA, false},
      {"id 15 stops", {0xBE, 0xDE, 0x00, 0x02, 0x10, 0x81, 0xF0, 0x21, 0x00, 0x07, 0, 0}, 17, 0x81,
       false},
      {"second of an id wins", {0xBE, 0xDE, 0x00, 0x01, 0x10, 0x01, 0x10, 0x02}, 19, 0x02, false},
      {"unmapped id is recorded but found by no type",
       {0xBE, 0xDE, 0x00, 0x02, 0x90, 0x55, 0x21, 0x12, 0x34, 0, 0, 0}, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The trailing 0xEE must come out as the payload, which shows that the block counts as header
    // for its full stated length even when reading stopped early.
    const Bytes bytes = Concat({FixedHeader(0x10), c.block, {0xEE}});
    Packet packet(&map);
    ASSERT_TRUE(packet.Parse(bytes.data(), bytes.size()));
    EXPECT_EQ(12 + c.block.size(), packet.HeadersSize());
    ASSERT_EQ(1u, packet.PayloadSize());
    EXPECT_EQ(0xEE, packet.Payload().data[0]);
    const Packet::View level = packet.FindExtensionEntry(kRtpExtensionAudioLevel);
    if (c.audio_level_offset == 0) {
      EXPECT_EQ(nullptr, level.data);
    } else {
      ASSERT_EQ(1u, level.size);
      EXPECT_EQ(c.audio_level_offset, static_cast<size_t>(level.data - packet.Data()));
      EXPECT_EQ(c.audio_level_byte, level.data[0]);
    }
    EXPECT_EQ(c.has_transport_sequence_number, packet.HasExtension<TransportSequenceNumber>());
  }
}

TEST(RtpPacketTest, ReservesExtensionsInTheOneByteForm) {
  kiv_test::CapturingLogSink log;
  Packet packet;
  uint8_t* value = packet.AllocateRawExtension(3, 3);
  ASSERT_NE(nullptr, value);
  value[0] = 0xA1;
  value[1] = 0xA2;
  value[2] = 0xA3;
  // 12 bytes of fixed header, 4 of block header and 1 of element header come before the value.
  EXPECT_EQ(17, value - packet.Data());
  // Version 2 and the extension bit, set by the first allocation.
  EXPECT_EQ(0x90, packet.Data()[0]);
  // 0x32 is id 3 with length 3, stored as 2. Header and value fill exactly one word, so the length
  // field is 1.
  EXPECT_EQ(Bytes({0xBE, 0xDE, 0x00, 0x01, 0x32, 0xA1, 0xA2, 0xA3}),
            Bytes(packet.Data() + 12, packet.Data() + packet.Size()));
  EXPECT_EQ(20u, packet.HeadersSize());
  // Asking again with the same length gives the existing place, while another length is refused.
  // The type in the log is 0 because the packet has no map.
  EXPECT_EQ(value, packet.AllocateRawExtension(3, 3));
  EXPECT_EQ(nullptr, packet.AllocateRawExtension(3, 2));
  EXPECT_EQ(1, log.CountExact("Length mismatch for extension id 3 type 0: expected 3. received 2"));

  // A second element pads the block to the next word with zeros.
  uint8_t* second = packet.AllocateRawExtension(5, 1);
  ASSERT_NE(nullptr, second);
  *second = 0x77;
  // The two elements take 4 + 2 = 6 bytes, so two zeros fill the second word and the length field
  // becomes 2.
  EXPECT_EQ(Bytes({0xBE, 0xDE, 0x00, 0x02, 0x32, 0xA1, 0xA2, 0xA3, 0x50, 0x77, 0x00, 0x00}),
            Bytes(packet.Data() + 12, packet.Data() + packet.Size()));

  ASSERT_NE(nullptr, packet.AllocatePayload(2));
  // A new element would have to move the payload that already follows the block.
  EXPECT_EQ(nullptr, packet.AllocateRawExtension(4, 1));
  EXPECT_TRUE(log.Contains("Can't add new extension id 4 after payload was set."));
  // The one-byte form has four bits for the id and four for the length minus one. 0 marks padding,
  // 16 does not fit as an id, and values end at 16 bytes.
  EXPECT_EQ(nullptr, packet.AllocateRawExtension(0, 1));
  EXPECT_EQ(nullptr, packet.AllocateRawExtension(16, 1));
  EXPECT_EQ(nullptr, packet.AllocateRawExtension(6, 17));
}

TEST(RtpPacketTest, RefusesExtensionsBeyondTheCapacityOrAfterPadding) {
  kiv_test::CapturingLogSink log;
  Packet small(nullptr, 20);
  EXPECT_NE(nullptr, small.AllocateRawExtension(1, 2));  // Ends at byte 19.
  // Another element of 1 + 4 bytes would end at byte 24, beyond the 20 of the buffer.
  EXPECT_EQ(nullptr, small.AllocateRawExtension(2, 4));
  EXPECT_TRUE(log.Contains("Extension cannot be registered: Not enough space left in buffer."));

  Random random(7);
  Packet padded;
  ASSERT_TRUE(padded.SetPadding(2, &random));
  EXPECT_EQ(nullptr, padded.AllocateRawExtension(1, 1));
  EXPECT_TRUE(log.Contains("Can't add new extension id 1 after padding was set."));
  EXPECT_EQ(nullptr, padded.SetPayloadSize(3));
}

TEST(RtpPacketTest, PadsWithGeneratorBytesAndTheCount) {
  Random random(42);
  // Same seed as the first generator, so it foretells the padding bytes. It must be drawn from
  // once per byte, in the same order.
  Random reference(42);
  Packet packet;
  ASSERT_NE(nullptr, packet.AllocatePayload(5));
  ASSERT_TRUE(packet.SetPadding(4, &random));
  // 12 bytes of header, 5 of payload and 4 of padding. Bytes 17 to 19 are random and byte 20 holds
  // the count, which includes itself.
  ASSERT_EQ(21u, packet.Size());
  EXPECT_EQ(0xA0, packet.Data()[0]);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(static_cast<uint8_t>(reference.Rand(0xFFFFFFFFu)), packet.Data()[17 + i]);
  }
  EXPECT_EQ(4, packet.Data()[20]);

  Packet parsed;
  ASSERT_TRUE(parsed.Parse(packet.Data(), packet.Size()));
  EXPECT_EQ(4u, parsed.PaddingSize());
  EXPECT_EQ(5u, parsed.PayloadSize());

  // Padding of zero takes the earlier padding back: the bit is cleared and the size returns to 12
  // + 5.
  ASSERT_TRUE(packet.SetPadding(0, &random));
  EXPECT_EQ(0x80, packet.Data()[0]);
  EXPECT_EQ(17u, packet.Size());

  kiv_test::CapturingLogSink log;
  // Header and payload use 17 of 20 bytes, which leaves 3 for padding. A payload of 9 would need
  // 21.
  Packet tight(nullptr, 20);
  ASSERT_NE(nullptr, tight.AllocatePayload(5));
  EXPECT_FALSE(tight.SetPadding(4, &random));
  EXPECT_EQ(1, log.CountExact("Cannot set padding size 4, only 3 bytes left in buffer."));
  EXPECT_EQ(nullptr, tight.SetPayloadSize(9));
  EXPECT_EQ(1, log.CountExact("Cannot set payload, not enough space in buffer."));
}

// Marker and payload type share the second byte, so they are set in turn to show that neither
// disturbs the other. Going from 0x7F to 96 also shows that old bits are cleared. The result is
// 0x80 + 0x60 = 0xE0.
TEST(RtpPacketTest, WritesFixedFieldsInPlace) {
  Packet packet;
  packet.SetMarker(true);
  packet.SetPayloadType(0x7F);
  packet.SetMarker(false);
  packet.SetPayloadType(96);
  packet.SetMarker(true);
  packet.SetSequenceNumber(0xBEEF);
  packet.SetTimestamp(0x11223344);
  packet.SetSsrc(0x55667788);
  EXPECT_EQ(Bytes({0x80, 0xE0, 0xBE, 0xEF, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}),
            Bytes(packet.Data(), packet.Data() + packet.Size()));
  EXPECT_TRUE(packet.Marker());
  EXPECT_EQ(96, packet.PayloadType());
}

TEST(RtpPacketTest, SetsCsrcsOnlyOnABareHeader) {
  kiv_test::CapturingLogSink log;
  Packet packet;
  ASSERT_TRUE(packet.SetCsrcs({1, 0x01020304}));
  // The low four bits hold the number of CSRCs, which is why 15 is the most a packet can carry.
  EXPECT_EQ(0x82, packet.Data()[0]);
  EXPECT_EQ(20u, packet.HeadersSize());
  EXPECT_EQ(std::vector<uint32_t>({1, 0x01020304}), packet.Csrcs());
  EXPECT_FALSE(packet.SetCsrcs(std::vector<uint32_t>(16, 7)));
  // Replaces the two earlier entries rather than adding to them: 12 + 15 * 4 = 72.
  ASSERT_TRUE(packet.SetCsrcs(std::vector<uint32_t>(15, 7)));
  EXPECT_EQ(72u, packet.HeadersSize());

  ASSERT_NE(nullptr, packet.AllocateRawExtension(1, 1));
  EXPECT_EQ(0xBE, packet.Data()[72]);  // The block follows the CSRCs.
  // Refused without touching the list, since the extension block already sits behind the CSRCs.
  EXPECT_FALSE(packet.SetCsrcs({9}));
  EXPECT_EQ(15u, packet.Csrcs().size());

  Packet with_payload;
  with_payload.AllocatePayload(1);
  EXPECT_FALSE(with_payload.SetCsrcs({9}));
  EXPECT_EQ(12u, with_payload.HeadersSize());
}

TEST(RtpPacketTest, CopiesKeepTheirBytesWhenTheOtherWrites) {
  RtpHeaderExtensionMap map;
  map.Register<TransportSequenceNumber>(4);
  Packet original(&map);
  original.SetSequenceNumber(1);
  ASSERT_TRUE(original.SetExtension<TransportSequenceNumber>(uint16_t{10}));
  original.AllocatePayload(3)[0] = 0x33;
  Packet copy = original;
  EXPECT_EQ(original.Data(), copy.Data());  // Shared until written.

  // The first write gives the copy a buffer of its own, so pointers into the shared buffer taken
  // before it must not be used for the copy.
  copy.SetSequenceNumber(2);
  ASSERT_TRUE(copy.SetExtension<TransportSequenceNumber>(uint16_t{20}));
  EXPECT_NE(original.Data(), copy.Data());
  uint16_t value = 0;
  ASSERT_TRUE(original.GetExtension<TransportSequenceNumber>(&value));
  EXPECT_EQ(10, value);
  EXPECT_EQ(1, original.SequenceNumber());
  // The low byte of the sequence number, read from the buffer itself and not through the accessor.
  EXPECT_EQ(1, original.Data()[3]);
  ASSERT_TRUE(copy.GetExtension<TransportSequenceNumber>(&value));
  EXPECT_EQ(20, value);
  // The new buffer keeps the full capacity, so a copy has as much room as its source.
  EXPECT_EQ(original.Capacity(), copy.Capacity());
}

TEST(RtpPacketTest, CopiesAHeaderWithoutPayloadOrPadding) {
  RtpHeaderExtensionMap map;
  map.Register<AbsoluteSendTime>(2);
  Packet source(&map);
  source.SetSsrc(0x1234);
  source.SetTimestamp(99);
  ASSERT_TRUE(source.SetExtension<AbsoluteSendTime>(uint32_t{0x123456}));
  source.AllocatePayload(10);
  Random random(1);
  ASSERT_TRUE(source.SetPadding(3, &random));

  Packet target(&map);
  target.CopyHeaderFrom(source);
  EXPECT_EQ(source.HeadersSize(), target.Size());
  EXPECT_EQ(0u, target.PaddingSize());
  // A padding bit copied along would make a parser take the last payload byte as a padding count.
  EXPECT_EQ(0, target.Data()[0] & 0x20);
  uint32_t send_time = 0;
  ASSERT_TRUE(target.GetExtension<AbsoluteSendTime>(&send_time));
  EXPECT_EQ(0x123456u, send_time);
  // The copied header does not count as having a payload, so one can still be added.
  EXPECT_NE(nullptr, target.AllocatePayload(4));
  Packet reparsed;
  EXPECT_TRUE(reparsed.Parse(target.Data(), target.Size()));
  EXPECT_EQ(4u, reparsed.PayloadSize());
}

// A type may be mapped to several ids, but reading and writing by type use the first one, here 2.
// A value stored under id 6 is not reached that way.
TEST(RtpPacketTest, FindsTheFirstIdOfATypeOnly) {
  RtpHeaderExtensionMap map;
  ASSERT_TRUE(map.RegisterByType(2, kRtpExtensionAudioLevel));
  ASSERT_TRUE(map.RegisterByType(6, kRtpExtensionAudioLevel));  // Both ids parse as audio level.
  Packet packet(&map);
  ASSERT_NE(nullptr, packet.AllocateRawExtension(6, 1));
  // Id 2 comes first and holds nothing, so the type reads as absent.
  EXPECT_EQ(nullptr, packet.FindExtensionEntry(kRtpExtensionAudioLevel).data);
  // Adds a second element under id 2 and leaves the one under id 6 alone.
  ASSERT_TRUE(packet.SetExtension<AudioLevel>(true, uint8_t{5}));
  bool voice = false;
  uint8_t level = 0;
  ASSERT_TRUE(packet.GetExtension<AudioLevel>(&voice, &level));
  EXPECT_EQ(5, level);
  // Elements lie in the order in which they were added, not by id. Each takes two bytes, so the
  // headers are at 16 and 18.
  EXPECT_EQ(0x60, packet.Data()[16]);  // Id 6 first, id 2 second.
  EXPECT_EQ(0x20, packet.Data()[18]);
}

TEST(RtpPacketTest, ClearKeepsTheExtensionTypes) {
  RtpHeaderExtensionMap map;
  map.Register<TransportSequenceNumber>(1);
  Packet packet(&map);
  packet.SetSequenceNumber(5);
  packet.ReserveExtension<TransportSequenceNumber>();
  packet.AllocatePayload(7);
  // Drops the element, the payload and the fields but keeps the map, so the last line can write
  // the extension again without registering it.
  packet.Clear();
  EXPECT_EQ(12u, packet.Size());
  EXPECT_EQ(0, packet.SequenceNumber());
  EXPECT_FALSE(packet.HasExtension<TransportSequenceNumber>());
  EXPECT_TRUE(packet.SetExtension<TransportSequenceNumber>(uint16_t{3}));
}

TEST(RtpPacketTest, LearnsExtensionTypesAfterParsing) {
  RtpHeaderExtensionMap map;
  map.Register<TransportSequenceNumber>(7);
  Packet sent(&map);
  ASSERT_TRUE(sent.SetExtension<TransportSequenceNumber>(uint16_t{0x4242}));
  Packet received;  // No map: the element is kept, but no type finds it.
  ASSERT_TRUE(received.Parse(sent.Data(), sent.Size()));
  EXPECT_FALSE(received.HasExtension<TransportSequenceNumber>());
  // Gives types to the elements recorded by Parse, so the packet need not be parsed again once the
  // map is known.
  received.IdentifyExtensions(map);
  uint16_t value = 0;
  ASSERT_TRUE(received.GetExtension<TransportSequenceNumber>(&value));
  EXPECT_EQ(0x4242, value);
}

}  // namespace
}  // namespace rtp
}  // namespace webrtc
