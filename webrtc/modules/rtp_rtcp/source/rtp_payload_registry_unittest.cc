/*
 * Exercises the registry through its public calls, with small builders for codecs and for complete
 * RTX packets. Packets are built byte by byte, parsed by the real header parser and passed to
 * RestoreRtxPacket, whose output is compared with the expected bytes. Log sinks count the lines a
 * call writes, since refusals and throttling are partly visible only there. Each test makes its
 * own registry, so registrations, RTX settings and log throttling do not carry over from one to
 * the next.
 */
#include "webrtc/modules/rtp_rtcp/source/rtp_payload_registry.h"

#include <string.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_parser.h"
#include "webrtc/rtc_base/byte_io.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace webrtc {
namespace {

// The two SSRCs have no byte in common, so a byte left over from the RTX one would show in a
// restored packet.
constexpr uint32_t kRtxSsrc = 0x0A0B0C0D;
constexpr uint32_t kMediaSsrc = 0x01020304;

CodecInst Audio(int payload_type, const char* name, int frequency, size_t channels) {
  CodecInst ci = {};
  ci.pltype = payload_type;
  // The structure was zeroed and the copy stops one byte short, so the name stays terminated.
  strncpy(ci.plname, name, sizeof(ci.plname) - 1);
  ci.plfreq = frequency;
  ci.channels = channels;
  // Not zero, so that a test can see the registry storing 0 instead.
  ci.rate = 64000;
  return ci;
}

VideoCodecSettings Video(int payload_type, VideoCodecType type, const char* name,
                         uint8_t packetization_mode = 0) {
  VideoCodecSettings settings;
  settings.codec_type = type;
  settings.payload_type = static_cast<uint8_t>(payload_type);
  strncpy(settings.payload_name, name, sizeof(settings.payload_name) - 1);
  // Set for any codec type; the registry reads it only for H.264.
  settings.codec_specific.H264.packetization_mode = packetization_mode;
  return settings;
}

// An RTX packet: 12-byte header (+ CSRCs), the original sequence number,
// `payload_size` payload bytes and `padding` padding bytes.
std::vector<uint8_t> RtxPacket(uint16_t rtx_seq, uint16_t original_seq, int payload_type,
                               bool marker, size_t payload_size, uint8_t padding = 0) {
  std::vector<uint8_t> p(12);
  // 0x80 is RTP version 2 without CSRCs, and 0xA0 adds the padding bit, so the header is 12 bytes
  // long either way.
  p[0] = padding ? 0xA0 : 0x80;
  p[1] = static_cast<uint8_t>((marker ? 0x80 : 0) | payload_type);
  ByteWriter<uint16_t>::WriteBigEndian(&p[2], rtx_seq);
  ByteWriter<uint32_t>::WriteBigEndian(&p[4], 160000);
  ByteWriter<uint32_t>::WriteBigEndian(&p[8], kRtxSsrc);
  // High byte first, at offsets 12 and 13: 7000 is 0x1B58 and gives 0x1B, 0x58.
  p.push_back(original_seq >> 8);
  p.push_back(original_seq & 0xFF);
  // Steps of 3 do not repeat a value within 256 bytes, so a payload shifted or cut in the wrong
  // place cannot compare equal.
  for (size_t i = 0; i < payload_size; ++i) p.push_back(static_cast<uint8_t>(i * 3 + 1));
  // RTP keeps the padding length in the last byte: a padding of 4 gives 0, 0, 0, 4.
  for (uint8_t i = 0; i < padding; ++i) p.push_back(i + 1 == padding ? padding : 0);
  return p;
}

RtpHeaderInfo Parse(const std::vector<uint8_t>& packet) {
  RtpHeaderInfo header;
  // A failed parse marks the test as failed but does not stop it; the header is returned all the
  // same.
  EXPECT_TRUE(RtpHeaderParser::Create()->Parse(packet.data(), packet.size(), &header));
  return header;
}

TEST(RtpPayloadRegistryTest, RefusesPayloadTypesThatLookLikeRtcp) {
  RTPPayloadRegistry registry;
  // The single value 64, then both ends and a middle value of the range 72 to 79.
  for (int payload_type : {64, 72, 75, 79}) {
    kiv_test::CapturingLogSink log(rtc::LS_ERROR);
    // Starts as true to prove that a refusal clears it.
    bool created = true;
    EXPECT_EQ(-1, registry.RegisterReceivePayload(Audio(payload_type, "PCMU", 8000, 1), &created));
    EXPECT_FALSE(created);
    EXPECT_EQ(-1, registry.RegisterReceivePayload(Video(payload_type, kVideoCodecVP8, "VP8")));
    // One line from the audio overload and one from the video overload; the sink is new in each
    // round, so the count starts from zero.
    EXPECT_EQ(2, log.CountExact("Can't register invalid receiver payload type: " +
                                std::to_string(payload_type)));
  }
  bool created = false;
  // 71 and 80 are the nearest neighbours of the refused range and must be accepted.
  EXPECT_EQ(0, registry.RegisterReceivePayload(Audio(71, "PCMU", 8000, 1), &created));
  EXPECT_EQ(0, registry.RegisterReceivePayload(Video(80, kVideoCodecVP8, "VP8")));
}

TEST(RtpPayloadRegistryTest, AudioRegistrationCreatesMovesAndRefuses) {
  RTPPayloadRegistry registry;
  bool created = false;
  ASSERT_EQ(0, registry.RegisterReceivePayload(Audio(0, "PCMU", 8000, 1), &created));
  EXPECT_TRUE(created);
  // A value other than the initial -1, so that keeping it and resetting it can be told apart
  // below.
  registry.set_last_received_payload_type(0);
  // Identical again: nothing created, the received state kept.
  ASSERT_EQ(0, registry.RegisterReceivePayload(Audio(0, "pcmu", 8000, 1), &created));
  EXPECT_FALSE(created);
  EXPECT_EQ(0, registry.last_received_payload_type());
  // Another codec on a taken type is refused.
  kiv_test::CapturingLogSink log(rtc::LS_ERROR);
  // Only the name differs here, which is enough to make it another codec.
  EXPECT_EQ(-1, registry.RegisterReceivePayload(Audio(0, "PCMA", 8000, 1), &created));
  EXPECT_EQ(1, log.CountExact("Payload type already registered: 0"));
  // The same codec under another type moves there.
  ASSERT_EQ(0, registry.RegisterReceivePayload(Audio(98, "PCMU", 8000, 1), &created));
  EXPECT_TRUE(created);
  // A move leaves nothing behind under the old number.
  EXPECT_FALSE(registry.PayloadTypeToPayload(0));
  // The move added an entry, which resets the value noted above.
  EXPECT_EQ(-1, registry.last_received_payload_type());
  int8_t found = 0;
  // The 0 in the query is not a filter: the entry is found by name, frequency and channels under
  // 98.
  EXPECT_EQ(0, registry.FindReceivePayloadType(Audio(0, "PCMU", 8000, 1), &found));
  EXPECT_EQ(98, found);
  // The same name at another frequency is no match.
  EXPECT_EQ(-1, registry.FindReceivePayloadType(Audio(0, "PCMU", 16000, 1), &found));
  EXPECT_EQ(8000, registry.GetPayloadTypeFrequency(98));
  // The codec was registered with a rate of 64000.
  EXPECT_EQ(0, registry.PayloadTypeToPayload(98)->type_specific.audio.rate);
  PayloadUnion details;
  ASSERT_TRUE(registry.PayloadDetails(98, &details));
  EXPECT_EQ(8000, details.audio.frequency);
  EXPECT_FALSE(registry.PayloadDetails(99, &details));
  EXPECT_EQ(-1, registry.GetPayloadTypeFrequency(99));
}

TEST(RtpPayloadRegistryTest, VideoRegistrationMapsCodecKinds) {
  struct Case {
    VideoCodecSettings codec;
    RtpVideoCodecTypes kind;
  };
  const Case cases[] = {
      {Video(96, kVideoCodecVP8, "VP8"), kRtpVideoVp8},
      {Video(97, kVideoCodecVP9, "VP9"), kRtpVideoVp9},
      {Video(98, kVideoCodecH264, "H264", 1), kRtpVideoH264},
      {Video(99, kVideoCodecRED, "red"), kRtpVideoNone},
      {Video(100, kVideoCodecULPFEC, "ulpfec"), kRtpVideoNone},
      {Video(101, kVideoCodecRSFEC, "rsfec"), kRtpVideoNone},
      {Video(102, kVideoCodecI420, "I420"), kRtpVideoGeneric},
  };
  // One registry takes all the cases, so they need distinct payload types, and the lookups after
  // the loop can search the whole table.
  RTPPayloadRegistry registry;
  for (const Case& c : cases) {
    ASSERT_EQ(0, registry.RegisterReceivePayload(c.codec));
    const std::optional<RtpPayload> payload = registry.PayloadTypeToPayload(c.codec.payload_type);
    ASSERT_TRUE(payload);
    EXPECT_FALSE(payload->audio);
    EXPECT_EQ(c.kind, payload->type_specific.video.video_codec_type) << c.codec.payload_name;
    // RED and the FEC types have no video kind but still run on the video clock.
    EXPECT_EQ(90000, registry.GetPayloadTypeFrequency(c.codec.payload_type));
  }
  EXPECT_EQ(99, registry.PayloadTypeForName("RED"));
  EXPECT_EQ(101, registry.PayloadTypeForName("rsfec"));
  EXPECT_EQ(-1, registry.PayloadTypeForName("flexfec"));
  // H.264 is the same codec only with the same packetization mode.
  EXPECT_EQ(0, registry.RegisterReceivePayload(Video(98, kVideoCodecH264, "H264", 1)));
  // Type 98 is held by mode 1, so mode 0 counts as a different codec on a taken number.
  EXPECT_EQ(-1, registry.RegisterReceivePayload(Video(98, kVideoCodecH264, "H264", 0)));
  int8_t found = 0;
  // The queried payload type 0 plays no part; the mode alone makes the difference between this
  // call and the next.
  EXPECT_EQ(-1, registry.FindReceivePayloadType(Video(0, kVideoCodecH264, "H264", 0), &found));
  EXPECT_EQ(0, registry.FindReceivePayloadType(Video(0, kVideoCodecH264, "h264", 1), &found));
  EXPECT_EQ(98, found);
  RtpHeaderInfo header;
  header.payload_type = 99;
  EXPECT_TRUE(registry.IsRed(header));
  // RTX was not set up in this registry, so the answer comes from the RED entry alone.
  EXPECT_TRUE(registry.IsEncapsulated(header));
  header.payload_type = 96;
  EXPECT_FALSE(registry.IsEncapsulated(header));
}

// A peer's SDP reaches the registry; formats the conversion cannot take are
// skipped with a line instead of ending the process.
TEST(RtpPayloadRegistryTest, AudioReceivePayloadsSkipFormatsOutsideTheTable) {
  RTPPayloadRegistry registry;
  kiv_test::CapturingLogSink log(rtc::LS_ERROR);
  // The first call sets up entries that the second one must remove.
  EXPECT_EQ(0, registry.SetAudioReceivePayloads({{111, {"opus", 48000, 2, {{"stereo", "1"}}}},
                                                 {9, {"G722", 8000, 1}},
                                                 {0, {"PCMU", 8000, 1}}}));
  EXPECT_EQ(2u, registry.PayloadTypeToPayload(111)->type_specific.audio.channels);
  // G.722 is announced in SDP with a clock of 8000 although it samples at 16000, and the table
  // holds the converted value.
  EXPECT_EQ(16000, registry.GetPayloadTypeFrequency(9));
  EXPECT_EQ(0u, log.lines().size());
  // Four entries are refused for one reason each: opus with one channel, opus with a stereo value
  // of 2, G722 at 16000, and G722 with three channels. Only PCMU gets in.
  EXPECT_EQ(-1, registry.SetAudioReceivePayloads({{111, {"opus", 48000, 1}},
                                                  {112, {"opus", 48000, 2, {{"stereo", "2"}}}},
                                                  {9, {"g722", 16000, 1}},
                                                  {10, {"g722", 8000, 3}},
                                                  {0, {"PCMU", 8000, 1}}}));
  EXPECT_EQ(4, log.Count("Unsupported audio receive format for payload type "));
  // 111 and 9 were valid after the first call; they are gone because the table is replaced, not
  // merged.
  EXPECT_FALSE(registry.PayloadTypeToPayload(111));
  EXPECT_FALSE(registry.PayloadTypeToPayload(9));
  EXPECT_TRUE(registry.PayloadTypeToPayload(0));
}

TEST(RtpPayloadRegistryTest, RtxMappingKeepsTheFirstAssociation) {
  RTPPayloadRegistry registry;
  EXPECT_FALSE(registry.RtxEnabled());
  kiv_test::CapturingLogSink log(rtc::LS_ERROR);
  // A refused type must not switch RTX on as a side effect.
  registry.SetRtxPayloadType(-1, 0);
  EXPECT_EQ(1, log.CountExact("Invalid RTX payload type: -1"));
  EXPECT_FALSE(registry.RtxEnabled());
  registry.SetRtxSsrc(kRtxSsrc);
  registry.SetRtxPayloadType(97, 0);
  // The second association for 97 is ignored, so the restored packet must carry type 0 and not 8.
  registry.SetRtxPayloadType(97, 8);
  std::vector<uint8_t> rtx = RtxPacket(500, 7000, 97, false, 160);
  std::vector<uint8_t> restored(1500);
  size_t length = rtx.size();
  ASSERT_TRUE(registry.RestoreRtxPacket(restored.data(), restored.size(), rtx.data(), &length,
                                        kMediaSsrc, Parse(rtx)));
  // The whole byte is compared: marker clear and media type 0.
  EXPECT_EQ(0, restored[1]);
}

TEST(RtpPayloadRegistryTest, RestoredPacketIsTheOriginal) {
  struct Case {
    bool marker;
    uint8_t padding;
    size_t payload_size;
  };
  // Covers the marker, padding that has to survive, and an empty payload, where a 14-byte RTX
  // packet shrinks to a bare 12-byte header.
  const Case cases[] = {{false, 0, 160}, {true, 0, 160}, {true, 4, 20}, {false, 0, 0}};
  for (const Case& c : cases) {
    // New for each case because the throttling of the restore line belongs to the registry; with a
    // shared one the later cases would log nothing.
    RTPPayloadRegistry registry;
    registry.SetRtxSsrc(kRtxSsrc);
    registry.SetRtxPayloadType(97, 0);
    // 0xFFFE is 65534 in the log line, near the top of the 16-bit range and with two different
    // bytes.
    const std::vector<uint8_t> rtx = RtxPacket(500, 0xFFFE, 97, c.marker, c.payload_size, c.padding);
    const RtpHeaderInfo header = Parse(rtx);
    EXPECT_TRUE(registry.IsRtx(header));
    // The filler makes a position inside the result that was not written stand out.
    std::vector<uint8_t> restored(1500, 0xEE);
    size_t length = rtx.size();
    kiv_test::CapturingLogSink log(rtc::LS_INFO);
    ASSERT_TRUE(registry.RestoreRtxPacket(restored.data(), restored.size(), rtx.data(), &length,
                                          kMediaSsrc, header));
    EXPECT_EQ(1, log.CountExact(" restore seq_num 500 -> orig_seq_num 65534 ssrc " +
                                std::to_string(kRtxSsrc) + " -> orig_ssrc " +
                                std::to_string(kMediaSsrc)));
    ASSERT_EQ(rtx.size() - 2, length);
    std::vector<uint8_t> expected(rtx.begin(), rtx.begin() + 12);
    // The payload starts at byte 14 of the RTX packet, behind the header and the two sequence
    // number bytes.
    expected.insert(expected.end(), rtx.begin() + 14, rtx.end());
    // Media type 0, so only the marker bit can be set.
    expected[1] = c.marker ? 0x80 : 0x00;
    ByteWriter<uint16_t>::WriteBigEndian(&expected[2], 0xFFFE);
    ByteWriter<uint32_t>::WriteBigEndian(&expected[8], kMediaSsrc);
    EXPECT_EQ(expected, std::vector<uint8_t>(restored.begin(), restored.begin() + length));
    const RtpHeaderInfo original = Parse(expected);
    // Parsing the result again shows that the padding bit and the count in the last byte still
    // agree.
    EXPECT_EQ(c.padding, original.padding_length);
    EXPECT_EQ(c.marker, original.marker);
  }
}

// A sender may pad with old packets over RTX hundreds of times a second: one
// line an interval, saying how many it passed over.
TEST(RtpPayloadRegistryTest, RestoredPacketsLogOneLineAnInterval) {
  rtc::ScopedFakeClock clock;
  clock.AdvanceTimeMillis(1000);
  RTPPayloadRegistry registry;
  registry.SetRtxSsrc(kRtxSsrc);
  registry.SetRtxPayloadType(97, 0);
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  std::vector<uint8_t> restored(1500);
  // 250 packets 100 ms apart span 25 seconds. With an interval of 10000 ms, a line is due at
  // packets 0, 100 and 200.
  for (int i = 0; i < 250; ++i) {
    // The loop index serves as the RTX sequence number, so a log line tells which packet wrote it.
    const std::vector<uint8_t> rtx = RtxPacket(static_cast<uint16_t>(i), 7000, 97, false, 160);
    size_t length = rtx.size();
    ASSERT_TRUE(registry.RestoreRtxPacket(restored.data(), restored.size(), rtx.data(), &length,
                                          kMediaSsrc, Parse(rtx)));
    clock.AdvanceTimeMillis(100);
  }
  const std::string tail = " -> orig_seq_num 7000 ssrc " + std::to_string(kRtxSsrc) +
                           " -> orig_ssrc " + std::to_string(kMediaSsrc);
  // The 49 packets after number 200 are passed over without a line of their own.
  EXPECT_EQ(3, log.Count(" restore seq_num "));
  EXPECT_EQ(1, log.CountExact(" restore seq_num 0" + tail));
  // Packets 1 to 99 were passed over, hence 99; the count starts again after each line.
  EXPECT_EQ(1, log.CountExact(" restore seq_num 100" + tail + " (99 more since the last line)"));
  EXPECT_EQ(1, log.CountExact(" restore seq_num 200" + tail + " (99 more since the last line)"));
}

TEST(RtpPayloadRegistryTest, RtxThatCannotBeRestoredIsRefused) {
  RTPPayloadRegistry registry;
  registry.SetRtxSsrc(kRtxSsrc);
  registry.SetRtxPayloadType(97, 0);
  std::vector<uint8_t> restored(1500);
  // Header and padding with one byte of payload: no original number.
  std::vector<uint8_t> short_rtx = RtxPacket(1, 2, 97, false, 0, 4);
  // Removes one of the two sequence number bytes: 12 + 1 + 4 = 17 bytes, where header, padding and
  // number need 18.
  short_rtx.erase(short_rtx.begin() + 13);
  size_t length = short_rtx.size();
  EXPECT_FALSE(registry.RestoreRtxPacket(restored.data(), restored.size(), short_rtx.data(),
                                         &length, kMediaSsrc, Parse(short_rtx)));
  // A packet refused for its size leaves the length untouched.
  EXPECT_EQ(short_rtx.size(), length);
  // A room smaller than the original.
  const std::vector<uint8_t> rtx = RtxPacket(1, 2, 97, false, 100);
  length = rtx.size();
  // The RTX packet has 114 bytes and its original 112, so a stated room of 111 is one byte short.
  // The limit is the capacity passed in, not the size of the vector.
  EXPECT_FALSE(registry.RestoreRtxPacket(restored.data(), rtx.size() - 3, rtx.data(), &length,
                                         kMediaSsrc, Parse(rtx)));
  // Unmapped types: one warning per type, however many packets.
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  // 98 comes back after 99, which shows that the registry remembers each warned type and not just
  // the last one.
  for (int payload_type : {98, 98, 99, 98}) {
    const std::vector<uint8_t> unmapped = RtxPacket(3, 4, payload_type, false, 50);
    // Set again in every round, because the call shortens it before it looks up the mapping.
    length = unmapped.size();
    EXPECT_FALSE(registry.RestoreRtxPacket(restored.data(), restored.size(), unmapped.data(),
                                           &length, kMediaSsrc, Parse(unmapped)));
  }
  EXPECT_EQ(1, log.CountExact("No RTX associated payload type mapping was available; not able to "
                              "restore original packet from RTX packet with payload type: 98. "
                              "Suppressing further warnings for this payload type."));
  // One line for 98 and one for 99.
  EXPECT_EQ(2u, log.lines().size());
}

TEST(RtpPayloadRegistryTest, IncomingAndMediaPayloadTypesAreNoted) {
  RTPPayloadRegistry registry;
  registry.SetRtxSsrc(kRtxSsrc);
  RtpHeaderInfo header;
  header.ssrc = kMediaSsrc;
  header.payload_type = 96;
  registry.NoteIncomingPayloadType(header);
  // A packet on the RTX SSRC must not replace the noted type, so 96 stays although 97 came later.
  header.ssrc = kRtxSsrc;
  header.payload_type = 97;
  registry.NoteIncomingPayloadType(header);
  EXPECT_EQ(96, registry.incoming_payload_type());
  // The first call differs from the initial -1 and reports a change; only the repeat returns true.
  EXPECT_FALSE(registry.NoteMediaPayloadType(96));
  EXPECT_TRUE(registry.NoteMediaPayloadType(96));
  EXPECT_FALSE(registry.NoteMediaPayloadType(100));
  EXPECT_EQ(100, registry.last_received_media_payload_type());
}

}  // namespace
}  // namespace webrtc
