/*
 * Checks the raw header parser, the RTCP test, the RS-FEC reader and the small helpers, first on
 * handmade bytes and then against a second parser. The handmade cases wrap an extension block in a
 * fixed 12-byte header and look at the parsed fields and the logged warnings. The random test
 * builds packets with rtp::Packet, parses them both ways and requires equal headers, so a change
 * to one parser that the other lacks shows up there. A last test covers the separate
 * RtpHeaderParser class that owns its extension map.
 */
#include "webrtc/modules/rtp_rtcp/source/rtp_utility.h"

#include <string.h>

#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/modules/rtp_rtcp/include/receive_statistics.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_feedback.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_parser.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_header_extension_map.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_header_extensions.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_packet.h"
#include "webrtc/rtc_base/random.h"

namespace webrtc {
namespace {

using Bytes = std::vector<uint8_t>;

// Puts a valid RTP header in front of an extension block. 0x90 is version 2 with the extension
// bit, and the CSRC count goes into the low four bits. Each CSRC is four bytes of 0x11, so the
// block starts at 12 + 4 * csrc_count.
Bytes WithBlock(const Bytes& block, uint8_t csrc_count = 0) {
  Bytes bytes = {static_cast<uint8_t>(0x90 | csrc_count), 0x60, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3};
  bytes.insert(bytes.end(), 4 * csrc_count, 0x11);
  bytes.insert(bytes.end(), block.begin(), block.end());
  return bytes;
}

// Gives each type an id equal to its enum value, which is what the handmade blocks rely on: id 1
// is the transmission offset, 2 the audio level and 12 the picture id. Reordering the enum would
// change what those bytes mean.
RtpHeaderExtensionMap MapOfAllTypes() {
  RtpHeaderExtensionMap map;
  for (int type = 1; type < kRtpExtensionNumberOfExtensions; ++type)
    map.RegisterByType(type, static_cast<RTPExtensionType>(type));
  return map;
}

// The table covers acceptance and refusal only; the field values are checked afterwards on the
// plain 12-byte packet.
TEST(RtpUtilityTest, ParsesTheFixedHeaderAndRefusesWhatDoesNotFit) {
  struct Case {
    const char* name;
    Bytes bytes;
    bool parses;
  };
  // 0x80 is version 2 with no padding, extension or CSRCs. 0xE0 is the marker bit plus payload
  // type 0x60.
  const Bytes twelve = {0x80, 0xE0, 0x12, 0x34, 0, 0, 0, 9, 0xAA, 0xBB, 0xCC, 0xDD};
  // Three CSRCs need 12 + 3 * 4 = 24 bytes, so 20 bytes are too few and 24 just fit.
  Bytes cc3(20, 0);
  cc3[0] = 0x83;
  Bytes cc3_full(24, 0);
  cc3_full[0] = 0x83;
  Bytes padding_too_large = twelve;
  padding_too_large[0] |= 0x20;
  padding_too_large.push_back(2);  // 13 bytes, 2 of padding, header 12.
  Bytes padding_fits = padding_too_large;
  // One byte of padding after a 12-byte header fills the 13 bytes exactly.
  padding_fits.back() = 1;
  // The last case announces two words, 8 bytes, but only 4 follow the block header.
  const Case cases[] = {
      {"11 bytes", Bytes(twelve.begin(), twelve.end() - 1), false},
      {"12 bytes", twelve, true},
      {"version 1", {0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
      {"CC 3 in 20 bytes", cc3, false},
      {"CC 3 in 24 bytes", cc3_full, true},
      {"padding larger than the packet", padding_too_large, false},
      {"padding that fits", padding_fits, true},
      {"extension header cut", WithBlock({0xBE, 0xDE}), false},
      {"extension block cut", WithBlock({0xBE, 0xDE, 0x00, 0x02, 0x10, 0x00, 0, 0}), false},
  };
  for (const Case& c : cases) {
    RtpHeaderInfo header;
    EXPECT_EQ(c.parses, RtpUtility::RtpHeaderParser(c.bytes.data(), c.bytes.size()).Parse(&header))
        << c.name;
  }
  RtpHeaderInfo header;
  ASSERT_TRUE(RtpUtility::RtpHeaderParser(twelve.data(), twelve.size()).Parse(&header));
  EXPECT_TRUE(header.marker);
  EXPECT_EQ(0x60, header.payload_type);
  EXPECT_EQ(0x1234, header.sequence_number);
  EXPECT_EQ(9u, header.timestamp);
  EXPECT_EQ(0xAABBCCDDu, header.ssrc);
  EXPECT_EQ(12u, header.header_length);
  // -1 is the value of a playout delay that no extension has set.
  EXPECT_EQ(-1, header.playout_delay.min_ms);
  // The length of 12 must not matter when the start is null.
  EXPECT_FALSE(RtpUtility::RtpHeaderParser(nullptr, 12).Parse(&header));
}

// Shows that a bad element stops the walk but neither undoes the earlier elements nor fails the
// packet.
TEST(RtpUtilityTest, WalksOneByteElementsWithTheirWarnings) {
  struct Case {
    const char* name;
    Bytes block;
    const char* warning;  // Logged exactly, or "".
    bool has_transmission_time_offset;
    bool has_audio_level;
  };
  // In the picture id case 0x20 0x05 is a good audio level, then 0xC4 asks for id 12 with 5 bytes,
  // which the reader refuses. In the case after it, 0x13 asks for 4 bytes when 1 is left. The last
  // case starts with a padding byte, then 0x12 carries three bytes of offset and 0x20 one byte of
  // level.
  const Case cases[] = {
      {"toffset of length 1", {0xBE, 0xDE, 0x00, 0x01, 0x10, 0x01, 0x21, 0x80},
       "Incorrect transmission time offset len: 0", false, false},
      {"id 15 first", {0xBE, 0xDE, 0x00, 0x01, 0xF0, 0x12, 0x00, 0x00}, "", false, false},
      {"picture id of 5 bytes",
       {0xBE, 0xDE, 0x00, 0x02, 0x20, 0x05, 0xC4, 0, 0, 0, 0, 0},
       "Incorrect picture id len: 4", false, true},
      {"element past the block", {0xBE, 0xDE, 0x00, 0x01, 0x20, 0x05, 0x13, 0x00},
       "Incorrect one-byte extension len: 4, bytes left in buffer: 1", false, true},
      {"padding, toffset, audio level",
       {0xBE, 0xDE, 0x00, 0x02, 0x00, 0x12, 0x00, 0x00, 0x07, 0x20, 0x85, 0x00}, "", true, true},
  };
  const RtpHeaderExtensionMap map = MapOfAllTypes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew in each round, so the expected count of 1 belongs to this case alone.
    kiv_test::CapturingLogSink log;
    const Bytes bytes = WithBlock(c.block);
    RtpHeaderInfo header;
    ASSERT_TRUE(RtpUtility::RtpHeaderParser(bytes.data(), bytes.size()).Parse(&header, &map));
    // The packets end with their block, so the header length must be the whole size even where the
    // walk stopped early.
    EXPECT_EQ(bytes.size(), header.header_length);
    // An empty string means that the log is not checked, not that it must be empty: id 15 does log
    // a message, which is tested after the loop.
    if (*c.warning) {
      EXPECT_EQ(1, log.CountExact(c.warning));
    }
    EXPECT_EQ(c.has_transmission_time_offset, header.has_transmission_time_offset);
    EXPECT_EQ(c.has_audio_level, header.has_audio_level);
  }
  kiv_test::CapturingLogSink log;
  const Bytes fifteen = WithBlock({0xBE, 0xDE, 0x00, 0x01, 0xF0, 0x12, 0x00, 0x00});
  RtpHeaderInfo header;
  RtpUtility::RtpHeaderParser(fifteen.data(), fifteen.size()).Parse(&header, &map);
  EXPECT_TRUE(log.Contains("RTP extension header 15 encountered. Terminate parsing."));
}

// Profile 0x1000 is not the one-byte profile, so its elements are not read even with a full map,
// yet its length still counts.
TEST(RtpUtilityTest, SkipsOtherProfilesWhole) {
  const Bytes bytes = WithBlock({0x10, 0x00, 0x00, 0x01, 0x01, 0x01, 0x02, 0x00, 0xEE}, 1);
  const RtpHeaderExtensionMap map = MapOfAllTypes();
  RtpHeaderInfo header;
  ASSERT_TRUE(RtpUtility::RtpHeaderParser(bytes.data(), bytes.size()).Parse(&header, &map));
  // 12 fixed bytes, 4 of CSRC, 4 of block header and 4 of block data make 24; the final 0xEE is
  // payload.
  EXPECT_EQ(24u, header.header_length);
  EXPECT_EQ(1, header.num_csrcs);
  EXPECT_EQ(0x11111111u, header.arr_of_csrcs[0]);
  EXPECT_FALSE(header.has_transmission_time_offset);
}

// Runs the same bytes through both classes named RtpHeaderParser, the one in RtpUtility and the
// one directly in webrtc, which must agree.
TEST(RtpUtilityTest, TellsRtcpFromRtp) {
  const uint8_t types[] = {192, 195, 200, 201, 202, 203, 204, 205, 206, 207, 193, 194, 208, 96};
  for (uint8_t type : types) {
    const uint8_t packet[4] = {0x80, type, 0, 0};
    // The four excluded values are the two gaps inside the RTCP range, the first number past it
    // and a plain RTP payload type.
    const bool rtcp = type != 193 && type != 194 && type != 208 && type != 96;
    EXPECT_EQ(rtcp, RtpUtility::RtpHeaderParser(packet, 4).IsRtcp()) << int{type};
    EXPECT_EQ(rtcp, RtpHeaderParser::IsRtcp(packet, 4)) << int{type};
  }
  // The type is a valid 200, so only the length of 3 can cause the refusal.
  const uint8_t short_packet[3] = {0x80, 200, 0};
  EXPECT_FALSE(RtpUtility::RtpHeaderParser(short_packet, 3).IsRtcp());
  // 0x40 has version 1 in its top two bits.
  const uint8_t version1[4] = {0x40, 200, 0, 0};
  EXPECT_FALSE(RtpUtility::RtpHeaderParser(version1, 4).IsRtcp());
}

TEST(RtpUtilityTest, ReadsRsfecHeadersWithShortAndLongMasks) {
  uint8_t data[54];
  // Each byte is its offset plus one, so a parsed value tells where it was read from: seq_base
  // comes from offsets 2 and 3 and gives 0x0304.
  for (size_t i = 0; i < sizeof(data); ++i) data[i] = static_cast<uint8_t>(i + 1);
  data[5] = 0x40 | 0x05;  // Long mask, 5 sent.
  RtpUtility::RsfecHeader header;
  // The long form needs 6 + 48 = 54 bytes, so 53 is one too few.
  EXPECT_FALSE(RtpUtility::ParseRsfecHeader(data, data + 53, &header));
  ASSERT_TRUE(RtpUtility::ParseRsfecHeader(data, data + 54, &header));
  EXPECT_EQ(1, header.fec_count);
  EXPECT_EQ(2, header.fec_index);
  EXPECT_EQ(0x0304, header.seq_base);
  EXPECT_EQ(5, header.media_count);
  EXPECT_EQ(0x45, header.flags);
  EXPECT_EQ(7, header.mask[0]);
  // The last mask byte is at offset 6 + 47 = 53, which holds 54.
  EXPECT_EQ(54, header.mask[47]);

  kiv_test::CapturingLogSink log;
  data[5] = 0x03;  // Short mask, 3 sent.
  // The short form needs 6 + 2 = 8 bytes. The same struct is reused so that leftovers of the long
  // mask would show.
  EXPECT_FALSE(RtpUtility::ParseRsfecHeader(data, data + 7, &header));
  ASSERT_TRUE(RtpUtility::ParseRsfecHeader(data, data + 8, &header));
  EXPECT_EQ(7, header.mask[0]);
  EXPECT_EQ(8, header.mask[1]);
  EXPECT_EQ(0, header.mask[2]);  // Cleared, not left from the long read.
  // The numbers are the FEC count, the media count and the low six bits of the flags.
  EXPECT_EQ(1, log.CountExact("fec raw packet count:1|5|3"));
  EXPECT_FALSE(RtpUtility::ParseRsfecHeader(nullptr, data + 8, &header));
  // An end that lies before the start is refused, not taken as a huge length.
  EXPECT_FALSE(RtpUtility::ParseRsfecHeader(data + 8, data, &header));
}

// Covers rounding up, an exact multiple and zero.
TEST(RtpUtilityTest, AlignsAndComparesNames) {
  EXPECT_EQ(16u, RtpUtility::Word32Align(13));
  EXPECT_EQ(16u, RtpUtility::Word32Align(16));
  EXPECT_EQ(0u, RtpUtility::Word32Align(0));
  EXPECT_TRUE(RtpUtility::StringCompare("opus", "OPUS", 4));
  // Only the first four characters count, so the differing x and y do not matter.
  EXPECT_TRUE(RtpUtility::StringCompare("H264x", "h264y", 4));
  EXPECT_FALSE(RtpUtility::StringCompare("H264", "H265", 4));
  EXPECT_TRUE(RtpUtility::StringCompare("red", "RED", 30));  // Stops at the terminator.
}

TEST(RtpUtilityTest, NullObjectsDoNothingAndStay) {
  RtpReceiveStatistics* statistics = RtpUtility::NullObjectReceiveStatistics();
  ASSERT_NE(nullptr, statistics);
  // A second call must return the same object, not a new one.
  EXPECT_EQ(statistics, RtpUtility::NullObjectReceiveStatistics());
  statistics->IncomingPacket(RtpHeaderInfo(), 100, false);
  EXPECT_TRUE(statistics->GetActiveStatisticians().empty());
  EXPECT_EQ(nullptr, statistics->GetStatistician(0));
  ASSERT_NE(nullptr, RtpUtility::NullObjectRtpFeedback());
  EXPECT_EQ(0, RtpUtility::NullObjectRtpFeedback()->OnInitializeDecoder(0, "x", 0, 0, 0));
}

// Compares the values as well as their has_ flags, so for an absent extension both sides must
// leave the same default. payload_type_frequency is not compared.
void ExpectSameHeader(const RtpHeaderInfo& a, const RtpHeaderInfo& b) {
  EXPECT_EQ(a.marker, b.marker);
  EXPECT_EQ(a.payload_type, b.payload_type);
  EXPECT_EQ(a.sequence_number, b.sequence_number);
  EXPECT_EQ(a.timestamp, b.timestamp);
  EXPECT_EQ(a.ssrc, b.ssrc);
  // ASSERT leaves this helper when the counts differ, so the loop below does not read entries that
  // one side lacks. It does not end the calling test.
  ASSERT_EQ(a.num_csrcs, b.num_csrcs);
  for (int i = 0; i < a.num_csrcs; ++i) EXPECT_EQ(a.arr_of_csrcs[i], b.arr_of_csrcs[i]);
  EXPECT_EQ(a.padding_length, b.padding_length);
  EXPECT_EQ(a.header_length, b.header_length);
  EXPECT_EQ(a.has_transmission_time_offset, b.has_transmission_time_offset);
  EXPECT_EQ(a.transmission_time_offset, b.transmission_time_offset);
  EXPECT_EQ(a.has_absolute_send_time, b.has_absolute_send_time);
  EXPECT_EQ(a.absolute_send_time, b.absolute_send_time);
  EXPECT_EQ(a.has_transport_sequence_number, b.has_transport_sequence_number);
  EXPECT_EQ(a.transport_sequence_number, b.transport_sequence_number);
  EXPECT_EQ(a.has_audio_ranking_level, b.has_audio_ranking_level);
  EXPECT_EQ(a.audio_ranking_flag, b.audio_ranking_flag);
  EXPECT_EQ(a.audio_ranking_level, b.audio_ranking_level);
  EXPECT_EQ(a.has_audio_level, b.has_audio_level);
  EXPECT_EQ(a.voice_activity, b.voice_activity);
  EXPECT_EQ(a.audio_level, b.audio_level);
  EXPECT_EQ(a.has_video_rotation, b.has_video_rotation);
  EXPECT_EQ(a.video_rotation, b.video_rotation);
  EXPECT_EQ(a.has_video_content_type, b.has_video_content_type);
  EXPECT_EQ(a.video_content_type, b.video_content_type);
  EXPECT_EQ(a.has_video_timing, b.has_video_timing);
  EXPECT_TRUE(a.video_timing == b.video_timing);
  EXPECT_TRUE(a.playout_delay == b.playout_delay);
  EXPECT_EQ(a.has_picture_id, b.has_picture_id);
  EXPECT_TRUE(a.picture_id == b.picture_id);
  EXPECT_EQ(a.has_media_extension_data, b.has_media_extension_data);
  EXPECT_EQ(0, memcmp(a.media_extension_data, b.media_extension_data, 8));
  EXPECT_TRUE(a.stream_id == b.stream_id);
  EXPECT_TRUE(a.repaired_stream_id == b.repaired_stream_id);
}

// Builds a packet with a random subset of every extension type, with random
// values, CSRCs, payload and padding.
rtp::Packet RandomPacket(const RtpHeaderExtensionMap& map, Random* random) {
  rtp::Packet packet(&map);
  packet.SetMarker(random->Rand(1));
  packet.SetPayloadType(static_cast<uint8_t>(random->Rand(127)));
  packet.SetSequenceNumber(static_cast<uint16_t>(random->Rand(0xFFFF)));
  packet.SetTimestamp(random->Rand(0xFFFFFFFFu));
  packet.SetSsrc(random->Rand(0xFFFFFFFFu));
  std::vector<uint32_t> csrcs(random->Rand(3));
  for (uint32_t& csrc : csrcs) csrc = random->Rand(0xFFFFFFFFu);
  packet.SetCsrcs(csrcs);
  // A coin flip that also advances the generator, so adding or moving a call changes every later
  // value and packet.
  auto maybe = [random]() { return random->Rand(1) == 1; };
  // Shifts the draw from 0..0xFFFFFF down to -0x800000..0x7FFFFF, the range of a signed 24-bit
  // number.
  if (maybe()) packet.SetExtension<TransmissionOffset>(static_cast<int32_t>(random->Rand(0xFFFFFF)) - 0x800000);
  if (maybe()) packet.SetExtension<AudioLevel>(maybe(), static_cast<uint8_t>(random->Rand(127)));
  if (maybe()) packet.SetExtension<AbsoluteSendTime>(random->Rand(0xFFFFFF));
  if (maybe()) packet.SetExtension<VideoOrientation>(90 * static_cast<int>(random->Rand(3)));
  if (maybe()) packet.SetExtension<TransportSequenceNumber>(static_cast<uint16_t>(random->Rand(0xFFFF)));
  if (maybe()) {
    PlayoutDelay delay;
    delay.min_ms = 10 * static_cast<int>(random->Rand(100));
    // max_ms is built on top of min_ms so that it is never the smaller one: draws of 3 and 5 give
    // 30 and 80.
    delay.max_ms = delay.min_ms + 10 * static_cast<int>(random->Rand(100));
    packet.SetExtension<PlayoutDelayLimits>(delay);
  }
  if (maybe()) packet.SetExtension<VideoContentTypeExtension>(static_cast<uint8_t>(random->Rand(1)));
  if (maybe()) {
    VideoSendTiming timing;
    timing.encode_start_delta_ms = static_cast<uint16_t>(random->Rand(0xFFFF));
    timing.pacer_exit_delta_ms = static_cast<uint16_t>(random->Rand(0xFFFF));
    packet.SetExtension<VideoTimingExtension>(timing);
  }
  if (maybe()) packet.SetExtension<RtpStreamId>(std::string("r") + std::to_string(random->Rand(999)));
  if (maybe()) packet.SetExtension<RepairedRtpStreamId>(std::string("rr"));
  if (maybe()) packet.SetExtension<AudioRankingLevel>(maybe(), static_cast<uint8_t>(random->Rand(127)));
  if (maybe()) {
    PictureIdInfo info;
    info.picid = static_cast<uint16_t>(random->Rand(0x7FFF));
    info.has_tid = maybe();
    info.tid = static_cast<uint8_t>(random->Rand(3));
    info.has_rpicdelta = maybe();
    info.rpicdelta = static_cast<uint8_t>(random->Rand(15));
    info.has_real_seq_num = maybe();
    info.real_seq_num = info.has_real_seq_num ? static_cast<uint16_t>(random->Rand(0xFFFF)) : 0;
    info.d_bit = maybe();
    info.w_value = static_cast<uint8_t>(random->Rand(3));
    packet.SetExtension<PictureIdExtension>(info);
  }
  if (maybe()) {
    uint8_t data[8];
    for (uint8_t& byte : data) byte = static_cast<uint8_t>(random->Rand(255));
    packet.SetExtension<MediaExtensionData>(static_cast<const uint8_t*>(data));
  }
  // The payload may be empty; the loop then writes nothing. Header, extensions, payload and
  // padding are set in the order they have on the wire.
  uint8_t* payload = packet.AllocatePayload(random->Rand(200));
  for (size_t i = 0; i < packet.PayloadSize(); ++i) payload[i] = static_cast<uint8_t>(i);
  if (maybe()) packet.SetPadding(static_cast<uint8_t>(random->Rand(1, 255)), random);
  return packet;
}

// Uses rtp::Packet as the reference for well-formed input, where both parsers must give the same
// header.
TEST(RtpUtilityTest, AgreesWithThePacketOnWellFormedPackets) {
  const RtpHeaderExtensionMap map = MapOfAllTypes();
  // A fixed seed repeats the same packets on each run, so a failing index can be reproduced.
  Random random(0x5eed);
  for (int i = 0; i < 2000; ++i) {
    SCOPED_TRACE(i);
    const rtp::Packet built = RandomPacket(map, &random);
    rtp::Packet parsed(&map);
    ASSERT_TRUE(parsed.Parse(built.Data(), built.Size()));
    RtpHeaderInfo from_packet;
    // The header is compared twice: with what rtp::Packet reads back from the bytes, and further
    // down with what the building packet itself reports.
    parsed.GetHeader(&from_packet);
    RtpHeaderInfo from_utility;
    ASSERT_TRUE(RtpUtility::RtpHeaderParser(built.Data(), built.Size()).Parse(&from_utility, &map));
    ExpectSameHeader(from_packet, from_utility);
    RtpHeaderInfo from_built;
    built.GetHeader(&from_built);
    ExpectSameHeader(from_built, from_utility);
    // Stops at the first bad packet, including one where an ASSERT only left ExpectSameHeader.
    if (HasFailure()) break;
  }
}

// Tests the class directly in webrtc, which is given bindings one by one instead of a map with
// each call.
TEST(RtpHeaderParserTest, ParsesWithItsOwnMap) {
  std::unique_ptr<RtpHeaderParser> parser = RtpHeaderParser::Create();
  EXPECT_TRUE(parser->RegisterRtpHeaderExtension(kRtpExtensionPictureId, 12));
  // Id 12 is already bound to the picture id, so a second type may not take it.
  EXPECT_FALSE(parser->RegisterRtpHeaderExtension(kRtpExtensionAudioLevel, 12));
  EXPECT_EQ(12, parser->GetRegisteredId(kRtpExtensionPictureId));
  // 0 stands for not registered; it cannot clash with a real id, because id 0 marks padding.
  EXPECT_EQ(0, parser->GetRegisteredId(kRtpExtensionAudioLevel));

  // This map belongs to the packet being written and must use the same id 12 as the parser for the
  // element to be recognised.
  RtpHeaderExtensionMap map;
  map.RegisterByType(12, kRtpExtensionPictureId);
  rtp::Packet packet(&map);
  PictureIdInfo info;
  info.picid = 77;
  ASSERT_TRUE(packet.SetExtension<PictureIdExtension>(info));
  RtpHeaderInfo header;
  header.has_audio_level = true;  // Reset by Parse.
  ASSERT_TRUE(parser->Parse(packet.Data(), packet.Size(), &header));
  EXPECT_TRUE(header.has_picture_id);
  EXPECT_EQ(77, header.picture_id.picid);
  EXPECT_FALSE(header.has_audio_level);

  EXPECT_TRUE(parser->DeregisterRtpHeaderExtension(kRtpExtensionPictureId));
  // The same bytes still parse once the binding is gone; the element is now skipped. The header is
  // reused, so the flag set by the earlier Parse must also be cleared.
  ASSERT_TRUE(parser->Parse(packet.Data(), packet.Size(), &header));
  EXPECT_FALSE(header.has_picture_id);
}

}  // namespace
}  // namespace webrtc
