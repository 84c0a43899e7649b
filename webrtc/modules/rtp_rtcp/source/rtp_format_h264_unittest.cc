/*
 * Checks the H.264 RTP packetizer and depacketizer byte for byte. On the sending side, Packetize
 * lays NAL units end to end, plans the packets and drains them, and the tests compare the payloads
 * with ones built by hand in StapA and FuA. On the receiving side, a fixture parses such payloads
 * and looks at the frame type, flags, unit records and bytes. The parameter-set answers are
 * scripted through ScriptedH264Readers, so the bodies made by Nalu need not be real H.264. The
 * last test joins both sides and expects the units back unchanged.
 */
#include "webrtc/modules/rtp_rtcp/source/rtp_format_h264.h"

#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_fragmentation_header.h"
#include "webrtc/modules/rtp_rtcp/source/h264_test_readers.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_format_test_helper.h"
#include "webrtc/system_wrappers/include/metrics.h"

namespace webrtc {
namespace {

using ParseResult = SpsVuiRewriter::ParseResult;

// The low five bits are the NAL unit type and the two bits above them the NRI: 0x67 is NRI 3 with
// type 7 (SPS). The next three are types 8 (PPS), 5 (IDR slice) and 1 (non-IDR slice).
constexpr uint8_t kSpsHeader = 0x67;
constexpr uint8_t kPpsHeader = 0x68;
constexpr uint8_t kIdrHeader = 0x65;
constexpr uint8_t kSliceHeader = 0x41;

// A NAL unit of `size` bytes with its header byte first.
std::vector<uint8_t> Nalu(uint8_t header, size_t size) {
  // The body counts on from the header value, so Nalu(0x67, 3) is 67 68 69. The size must be at
  // least 1 because the header is written by index.
  std::vector<uint8_t> nalu = CountingBytes(size, header);
  nalu[0] = header;
  return nalu;
}

// An access unit of NAL units laid end to end, with its fragmentation.
struct AccessUnit {
  explicit AccessUnit(const std::vector<std::vector<uint8_t>>& nalus) {
    fragmentation.VerifyAndAllocateFragmentationHeader(nalus.size());
    for (size_t i = 0; i < nalus.size(); ++i) {
      // Taken before the unit is appended, so it points at the unit's first byte: sizes 20, 8 and
      // 100 give offsets 0, 20 and 28.
      fragmentation.fragmentation_offset[i] = bytes.size();
      fragmentation.fragmentation_length[i] = nalus[i].size();
      bytes.insert(bytes.end(), nalus[i].begin(), nalus[i].end());
    }
  }
  std::vector<uint8_t> bytes;
  RTPFragmentationHeader fragmentation;
};

struct Packetized {
  size_t planned = 0;
  std::vector<WrittenPayload> packets;
};

// Runs one frame through a fresh packetizer. `unit` lives until the packets are taken, and
// TakeAllPackets copies their bytes, so the result outlives both.
Packetized Packetize(const std::vector<std::vector<uint8_t>>& nalus, size_t max_payload_len, size_t reduction,
                     const H264ParameterSetReaders& readers,
                     H264PacketizationMode mode = H264PacketizationMode::NonInterleaved) {
  AccessUnit unit(nalus);
  RtpPacketizerH264 packetizer(max_payload_len, reduction, mode, readers);
  Packetized result;
  result.planned = packetizer.SetPayloadData(unit.bytes.data(), unit.bytes.size(), &unit.fragmentation);
  result.packets = TakeAllPackets(&packetizer);
  return result;
}

// Builds the expected aggregation packet: the header byte, then each unit behind its 16-bit
// big-endian length, 00 14 for 20 bytes.
std::vector<uint8_t> StapA(uint8_t header, const std::vector<std::vector<uint8_t>>& nalus) {
  std::vector<uint8_t> payload = {header};
  for (const std::vector<uint8_t>& nalu : nalus) {
    payload.push_back(static_cast<uint8_t>(nalu.size() >> 8));
    payload.push_back(static_cast<uint8_t>(nalu.size()));
    payload.insert(payload.end(), nalu.begin(), nalu.end());
  }
  return payload;
}

// Builds the expected fragment with bytes [from, to) of `nalu`. `from` is 1 for the first
// fragment, because the NAL header is not sent as such but spread over the two FU bytes. For a
// 0x65 unit the first of these is 7C and the second 85 at the start, 05 in the middle and 45 at
// the end.
std::vector<uint8_t> FuA(const std::vector<uint8_t>& nalu, size_t from, size_t to) {
  std::vector<uint8_t> payload = {static_cast<uint8_t>((nalu[0] & 0xE0) | 28),
                                  static_cast<uint8_t>((from == 1 ? 0x80 : 0) | (to == nalu.size() ? 0x40 : 0) |
                                                       (nalu[0] & 0x1F))};
  payload.insert(payload.end(), nalu.begin() + from, nalu.begin() + to);
  return payload;
}

class RtpPacketizerH264Test : public ::testing::Test {
 protected:
  ScriptedH264Readers readers_;
};

TEST_F(RtpPacketizerH264Test, PlansThePacketsOfEachLayout) {
  const std::vector<uint8_t> sps = Nalu(kSpsHeader, 20);
  const std::vector<uint8_t> pps = Nalu(kPpsHeader, 8);
  const std::vector<uint8_t> idr900 = Nalu(kIdrHeader, 900);
  // All three units together would take 33 + 2 + 1190 = 1225 bytes, over 1200, so the SPS and PPS
  // share a packet without the slice. The slice would fit alone, yet it is expected in fragments
  // of 594 and 595 bytes.
  const std::vector<uint8_t> idr1190 = Nalu(kIdrHeader, 1190);
  const std::vector<uint8_t> slice301 = Nalu(kSliceHeader, 301);
  // A reduction of 1 makes this count as 301, so it is split. The 299 bytes after the header plus
  // the 1 reserved give two shares of 150, and the last gives up a byte: 150 and 149.
  const std::vector<uint8_t> slice300 = Nalu(kSliceHeader, 300);
  const std::vector<uint8_t> slice200 = Nalu(kSliceHeader, 200);
  const std::vector<uint8_t> slice1100 = Nalu(kSliceHeader, 1100);
  struct Case {
    const char* name;
    std::vector<std::vector<uint8_t>> nalus;
    size_t reduction;
    std::vector<std::vector<uint8_t>> payloads;
  } cases[] = {
      {"key frame in one STAP-A", {sps, pps, idr900}, 0, {StapA(0x78, {sps, pps, idr900})}},
      {"large slice after the parameter sets",
       {sps, pps, idr1190},
       0,
       {StapA(0x78, {sps, pps}), FuA(idr1190, 1, 595), FuA(idr1190, 595, 1190)}},
      {"301 bytes in two fragments", {slice301}, 0, {FuA(slice301, 1, 151), FuA(slice301, 151, 301)}},
      {"300 bytes alone", {slice300}, 0, {slice300}},
      {"300 bytes counting the reduction", {slice300}, 1, {FuA(slice300, 1, 151), FuA(slice300, 151, 300)}},
      {"short then long",
       {slice200, slice1100},
       0,
       {slice200, FuA(slice1100, 1, 550), FuA(slice1100, 550, 1100)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Packetized result = Packetize(c.nalus, 1200, c.reduction, readers_);
    EXPECT_EQ(c.payloads.size(), result.planned);
    // This has to stop the test on a mismatch, since the loop below indexes the packets by the
    // expected count.
    ASSERT_EQ(c.payloads.size(), result.packets.size());
    for (size_t i = 0; i < c.payloads.size(); ++i) {
      EXPECT_EQ(c.payloads[i], result.packets[i].bytes) << i;
      EXPECT_EQ(i + 1 == c.payloads.size(), result.packets[i].marker) << i;
    }
  }
  // The Part's sizes, spelled out.
  EXPECT_EQ(935u, StapA(0x78, {sps, pps, idr900}).size());
  EXPECT_EQ(33u, StapA(0x78, {sps, pps}).size());
}

// 0x78 is NRI 3 with type 24. The SPS stands between units of lower NRI, so copying the NRI of the
// first or last unit would fail here.
TEST_F(RtpPacketizerH264Test, StapAHeaderTakesTheLargestNri) {
  const std::vector<uint8_t> sei = Nalu(0x06, 10);  // NRI 0.
  const std::vector<uint8_t> sps = Nalu(kSpsHeader, 20);  // NRI 3.
  const std::vector<uint8_t> slice = Nalu(0x21, 30);  // NRI 1.
  const Packetized result = Packetize({sei, sps, slice}, 1200, 0, readers_);
  ASSERT_EQ(1u, result.packets.size());
  EXPECT_EQ(0x78, result.packets[0].bytes[0]);
}

TEST_F(RtpPacketizerH264Test, RewrittenSpsReplacesTheInputAndEachResultIsCounted) {
  metrics::Enable();
  const std::vector<uint8_t> sps = Nalu(kSpsHeader, 20);
  const std::vector<uint8_t> pps = Nalu(kPpsHeader, 8);
  const std::vector<uint8_t> idr = Nalu(kIdrHeader, 100);
  readers_.rewritten_sps_body = CountingBytes(25, 0xA0);
  const struct {
    ParseResult result;
    int sample;
  } cases[] = {{ParseResult::kFailure, 7},
               {ParseResult::kPocOk, 4},
               {ParseResult::kVuiOk, 5},
               {ParseResult::kVuiRewritten, 6}};
  for (const auto& c : cases) {
    // Drops the counts of the previous case, so the total of one sample below belongs to this
    // case.
    metrics::Reset();
    readers_.sps_result = c.result;
    readers_.sps_bodies.clear();
    const Packetized result = Packetize({sps, pps, idr}, 1200, 0, readers_);
    EXPECT_EQ(1, metrics::NumEvents("WebRTC.Video.H264.SpsValid", c.sample)) << c.sample;
    EXPECT_EQ(1, metrics::NumSamples("WebRTC.Video.H264.SpsValid"));
    ASSERT_EQ(1u, readers_.sps_bodies.size());
    // The SPS reader gets the body without the NAL header byte, and its rewritten body lacks one
    // too, hence the kSpsHeader put in front below.
    EXPECT_EQ(std::vector<uint8_t>(sps.begin() + 1, sps.end()), readers_.sps_bodies[0]);
    std::vector<uint8_t> sent_sps = sps;
    // The rewritten SPS has 1 + 25 = 26 bytes instead of 20, so its length field in the STAP-A
    // must change with it.
    if (c.result == ParseResult::kVuiRewritten) {
      sent_sps = {kSpsHeader};
      sent_sps.insert(sent_sps.end(), readers_.rewritten_sps_body.begin(), readers_.rewritten_sps_body.end());
    }
    ASSERT_EQ(1u, result.packets.size());
    EXPECT_EQ(StapA(0x78, {sent_sps, pps, idr}), result.packets[0].bytes) << c.sample;
  }
}

TEST_F(RtpPacketizerH264Test, SingleNalUnitModeSendsEachUnitAlone) {
  const std::vector<uint8_t> sps = Nalu(kSpsHeader, 20);
  const std::vector<uint8_t> pps = Nalu(kPpsHeader, 8);
  // Exactly the maximum, which still fits; with a reduction of 1 the same unit is refused in the
  // next test.
  const std::vector<uint8_t> idr = Nalu(kIdrHeader, 1000);
  const Packetized result = Packetize({sps, pps, idr}, 1000, 0, readers_, H264PacketizationMode::SingleNalUnit);
  ASSERT_EQ(3u, result.packets.size());
  EXPECT_EQ(sps, result.packets[0].bytes);
  EXPECT_EQ(pps, result.packets[1].bytes);
  EXPECT_EQ(idr, result.packets[2].bytes);
  EXPECT_TRUE(result.packets[2].marker);
}

// A refusal covers the whole frame: nothing is planned or written, even when a unit such as the
// SPS before the empty one could be sent.
TEST_F(RtpPacketizerH264Test, RefusesFramesItCannotCarry) {
  const std::vector<uint8_t> idr = Nalu(kIdrHeader, 1000);
  // The first case leaves 1000 - 1 = 999 bytes for a unit of 1000. In the last, 200 bytes is too
  // short to be fragmented, so a maximum of 100 leaves no way to send it.
  struct Case {
    const char* name;
    size_t max_payload_len;
    size_t reduction;
    H264PacketizationMode mode;
    std::vector<std::vector<uint8_t>> nalus;
  } cases[] = {
      {"unit over the single NAL unit room", 1000, 1, H264PacketizationMode::SingleNalUnit, {idr}},
      {"empty unit", 1200, 0, H264PacketizationMode::NonInterleaved, {Nalu(kSpsHeader, 20), {}}},
      {"short unit over a tiny maximum", 100, 0, H264PacketizationMode::NonInterleaved, {Nalu(kSliceHeader, 200)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kiv_test::CapturingLogSink log(rtc::LS_ERROR);
    const Packetized result = Packetize(c.nalus, c.max_payload_len, c.reduction, readers_, c.mode);
    EXPECT_EQ(0u, result.planned);
    EXPECT_TRUE(result.packets.empty());
    EXPECT_EQ(1, log.Count("RtpPacketizerH264 refuses the frame"));
  }
  // A unit reaching past the frame's bytes.
  AccessUnit unit({Nalu(kSliceHeader, 50)});
  unit.fragmentation.fragmentation_length[0] = 51;
  RtpPacketizerH264 packetizer(1200, 0, H264PacketizationMode::NonInterleaved, readers_);
  EXPECT_EQ(0u, packetizer.SetPayloadData(unit.bytes.data(), unit.bytes.size(), &unit.fragmentation));
  EXPECT_TRUE(TakeAllPackets(&packetizer).empty());
}

// Equal limits already fail, as the comparison is strict: 100 bytes reserved out of 100 leave none
// for payload.
TEST(RtpPacketizerH264DeathTest, ConstructionChecksItsLimits) {
  EXPECT_DEATH(RtpPacketizerH264(100, 100, H264PacketizationMode::NonInterleaved),
               "max_payload_len > last_packet_reduction_len");
}

// Feeds payloads to one depacketizer and keeps the latest result. `readers_` is declared first so
// that it is constructed before the depacketizer that receives it.
class RtpDepacketizerH264Test : public ::testing::Test {
 protected:
  RtpDepacketizerH264Test() : depacketizer_(readers_) {}

  bool Parse(const std::vector<uint8_t>& payload) {
    // A fresh result keeps a field that Parse leaves alone from passing with the previous call's
    // value.
    parsed_ = RtpDepacketizer::ParsedPayload();
    return depacketizer_.Parse(&parsed_, payload.data(), payload.size());
  }
  // `parsed_` holds a pointer and a length, not the bytes, so call this while the vector given to
  // Parse is still alive.
  std::vector<uint8_t> Payload() const {
    return std::vector<uint8_t>(parsed_.payload, parsed_.payload + parsed_.payload_length);
  }
  const RTPVideoHeaderH264& h264() const { return parsed_.video.h264; }

  ScriptedH264Readers readers_;
  RtpDepacketizerH264 depacketizer_;
  RtpDepacketizer::ParsedPayload parsed_;
};

// For a non-IDR slice the frame-begin flag follows the first-macroblock reader, provided the PPS
// id could be read. An IDR slice sent alone leaves the flag unset.
TEST_F(RtpDepacketizerH264Test, SingleSlicesMarkTheFrameStartByTheirFirstMacroblock) {
  const std::vector<uint8_t> idr = Nalu(kIdrHeader, 30);
  ASSERT_TRUE(Parse(idr));
  EXPECT_EQ(ReceivedFrameType::kVideoFrameKey, parsed_.frame_type);
  EXPECT_TRUE(parsed_.video.is_first_packet_in_frame);
  EXPECT_FALSE(h264().frame_begin_flag);
  EXPECT_EQ(kH264SingleNalu, h264().packetization_type);
  EXPECT_EQ(idr, Payload());
  EXPECT_TRUE(readers_.first_mb_questions.empty());  // IDR slices never ask.

  const std::vector<uint8_t> slice = Nalu(kSliceHeader, 30);
  readers_.slice_pps_id = 3;
  for (bool first_mb : {true, false}) {
    readers_.first_mb = first_mb;
    ASSERT_TRUE(Parse(slice));
    EXPECT_EQ(ReceivedFrameType::kVideoFrameDelta, parsed_.frame_type);
    EXPECT_EQ(first_mb, h264().frame_begin_flag);
    ASSERT_EQ(1u, h264().nalus_length);
    EXPECT_EQ(3, h264().nalus[0].pps_id);
  }
  EXPECT_EQ(slice, readers_.first_mb_questions.back());

  // Without the slice's PPS id the first macroblock is not looked at.
  readers_.slice_pps_id.reset();
  // The reader would answer yes, so the false flag below shows that the missing PPS id decided it.
  readers_.first_mb = true;
  kiv_test::CapturingLogSink log;
  ASSERT_TRUE(Parse(slice));
  EXPECT_FALSE(h264().frame_begin_flag);
  EXPECT_EQ(1, log.CountExact("Failed to parse PPS id from slice of type: 1"));
}

TEST_F(RtpDepacketizerH264Test, StapAOfAKeyFrameGivesItsUnitsAndSize) {
  readers_.sps_state.width = 1280;
  readers_.sps_state.height = 720;
  readers_.sps_state.id = 2;
  readers_.pps_ids = std::make_pair(4u, 2u);
  readers_.slice_pps_id = 4;
  const std::vector<uint8_t> payload =
      StapA(0x78, {Nalu(kSpsHeader, 20), Nalu(kPpsHeader, 8), Nalu(kIdrHeader, 100)});
  ASSERT_TRUE(Parse(payload));
  EXPECT_EQ(ReceivedFrameType::kVideoFrameKey, parsed_.frame_type);
  EXPECT_EQ(1280, parsed_.video.width);
  EXPECT_EQ(720, parsed_.video.height);
  // Set here although the slice is IDR, unlike for an IDR slice sent alone or in an FU-A.
  EXPECT_TRUE(h264().frame_begin_flag);
  EXPECT_EQ(kH264StapA, h264().packetization_type);
  EXPECT_EQ(7, h264().nalu_type);
  ASSERT_EQ(3u, h264().nalus_length);
  EXPECT_EQ(7, h264().nalus[0].type);
  EXPECT_EQ(2, h264().nalus[0].sps_id);
  EXPECT_EQ(8, h264().nalus[1].type);
  EXPECT_EQ(4, h264().nalus[1].pps_id);
  EXPECT_EQ(2, h264().nalus[1].sps_id);
  EXPECT_EQ(5, h264().nalus[2].type);
  EXPECT_EQ(4, h264().nalus[2].pps_id);
  // The payload remains the whole STAP-A with its header and length fields; splitting it is left
  // to the receiver of the payload.
  EXPECT_EQ(payload, Payload());
}

TEST_F(RtpDepacketizerH264Test, RefusesMalformedPackets) {
  const std::vector<uint8_t> sps = Nalu(kSpsHeader, 10);
  std::vector<uint8_t> past_end = StapA(0x78, {sps, Nalu(kPpsHeader, 5)});
  // Index 14 is the low byte of the second length, after the header, the first length, the SPS and
  // the high byte. It goes from 5 to 6 with 5 bytes left.
  past_end[1 + 2 + 10 + 1] += 1;  // The second length points past the end.
  std::vector<uint8_t> empty_unit = StapA(0x78, {sps});
  empty_unit.push_back(0);
  empty_unit.push_back(0);
  // Of the literal payloads, the three-byte one has a length but no unit, the five-byte one ends
  // in half a length field, and 0x7C is an FU-A without its second byte.
  struct Case {
    std::vector<uint8_t> payload;
    const char* line;
  } cases[] = {
      {{}, "Empty payload."},
      {{0x78, 0x00, 0x01}, "StapA header truncated."},
      {past_end, "StapA packet with incorrect NALU packet lengths."},
      {{0x78, 0x00, 0x01, 0x41, 0x00}, "StapA packet with incorrect NALU packet lengths."},
      {empty_unit, "STAP-A packet too short"},
      {StapA(0x78, {StapA(0x78, {sps})}), "Unexpected STAP-A or FU-A received."},
      {{0x7C}, "FU-A NAL units truncated."},
  };
  for (const Case& c : cases) {
    kiv_test::CapturingLogSink log;
    EXPECT_FALSE(Parse(c.payload)) << c.line;
    EXPECT_EQ(1, log.CountExact(c.line)) << c.line;
  }
}

// Types 25, 26, 27 and 29 are STAP-B, MTAP16, MTAP24 and FU-B. A run of refusals logs just its
// first type, and a packet that parses ends the run.
TEST_F(RtpDepacketizerH264Test, RefusesInterleavedTypesWithOneLineABurst) {
  ASSERT_TRUE(Parse(Nalu(kIdrHeader, 10)));  // Ends any burst an earlier test left.
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  for (uint8_t type : {25, 26, 27, 29, 25}) {
    EXPECT_FALSE(Parse({static_cast<uint8_t>(0x60 | type), 1, 2, 3})) << int{type};
  }
  EXPECT_EQ(1, log.Count("Unsupported H264 packetization type 25"));
  ASSERT_TRUE(Parse(Nalu(kIdrHeader, 10)));
  // 0x7D is type 29. The IDR unit above ended the first run, so this refusal logs again and the
  // total becomes two.
  EXPECT_FALSE(Parse({0x7D, 1, 2, 3}));
  EXPECT_EQ(1, log.Count("Unsupported H264 packetization type 29"));
  EXPECT_EQ(2, log.Count("Unsupported H264 packetization type"));
}

TEST_F(RtpDepacketizerH264Test, FuAStartRebuildsTheNalHeaderAndLaterFragmentsDropTheFuBytes) {
  const std::vector<uint8_t> slice = Nalu(0x21, 100);  // NRI 1, type 1.
  readers_.slice_pps_id = 6;
  const std::vector<uint8_t> start = FuA(slice, 1, 40);
  const std::vector<uint8_t> middle = FuA(slice, 40, 70);
  const std::vector<uint8_t> end = FuA(slice, 70, 100);
  ASSERT_TRUE(Parse(start));
  // The FU bytes 3C 81 turn back into one NAL header: the upper three bits of 3C with type 1 give
  // 21. The 41 bytes sent thus yield 40.
  EXPECT_EQ(std::vector<uint8_t>(slice.begin(), slice.begin() + 40), Payload());
  EXPECT_TRUE(parsed_.video.is_first_packet_in_frame);
  EXPECT_TRUE(h264().frame_begin_flag);
  EXPECT_EQ(kH264FuA, h264().packetization_type);
  EXPECT_EQ(1, h264().nalu_type);
  ASSERT_EQ(1u, h264().nalus_length);
  EXPECT_EQ(6, h264().nalus[0].pps_id);
  EXPECT_EQ(std::vector<uint8_t>(slice.begin(), slice.begin() + 40), readers_.first_mb_questions.back());
  // Later fragments carry no NAL header, so they add no unit record and do not mark a frame start.
  for (const std::vector<uint8_t>* later : {&middle, &end}) {
    ASSERT_TRUE(Parse(*later));
    EXPECT_EQ(std::vector<uint8_t>(later->begin() + 2, later->end()), Payload());
    EXPECT_FALSE(parsed_.video.is_first_packet_in_frame);
    EXPECT_FALSE(h264().frame_begin_flag);
    EXPECT_EQ(0u, h264().nalus_length);
    EXPECT_EQ(ReceivedFrameType::kVideoFrameDelta, parsed_.frame_type);
  }
  // An IDR start is a key frame but never a frame-begin mark.
  const std::vector<uint8_t> idr = Nalu(kIdrHeader, 100);
  ASSERT_TRUE(Parse(FuA(idr, 1, 50)));
  EXPECT_EQ(ReceivedFrameType::kVideoFrameKey, parsed_.frame_type);
  EXPECT_FALSE(h264().frame_begin_flag);
}

// The eleventh unit does not make the packet fail; it just gets no record.
TEST_F(RtpDepacketizerH264Test, KeepsTenUnitRecordsAndSaysSoOnce) {
  std::vector<std::vector<uint8_t>> nalus(11, Nalu(0x06, 4));
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  ASSERT_TRUE(Parse(StapA(0x18, nalus)));
  EXPECT_EQ(10u, h264().nalus_length);
  EXPECT_EQ(1, log.Count("Received packet containing more than 10 NAL units. Will not keep track sps and pps "
                         "ids for all of them."));
}

// The SPS grows from 10 to 15 bytes, so its length field must go from 00 0A to 00 0F. With the old
// length, a reader would look for the PPS five bytes too early.
TEST_F(RtpDepacketizerH264Test, RewrittenSpsInsideAStapAGetsItsLengthField) {
  metrics::Enable();
  metrics::Reset();
  const std::vector<uint8_t> sps = Nalu(kSpsHeader, 10);
  const std::vector<uint8_t> pps = Nalu(kPpsHeader, 5);
  const std::vector<uint8_t> idr = Nalu(kIdrHeader, 30);
  readers_.sps_result = ParseResult::kVuiRewritten;
  readers_.rewritten_sps_body = CountingBytes(14, 0xB0);
  const std::vector<uint8_t> payload = StapA(0x78, {sps, pps, idr});
  ASSERT_TRUE(Parse(payload));
  std::vector<uint8_t> rewritten = {kSpsHeader};
  rewritten.insert(rewritten.end(), readers_.rewritten_sps_body.begin(), readers_.rewritten_sps_body.end());
  EXPECT_EQ(StapA(0x78, {rewritten, pps, idr}), Payload());
  // The packetizer test expects sample 6 for the same result, so sending and receiving are counted
  // apart.
  EXPECT_EQ(1, metrics::NumEvents("WebRTC.Video.H264.SpsValid", 2));
  ASSERT_EQ(3u, h264().nalus_length);
  // The input stays as it was; the payload lives in the depacketizer.
  EXPECT_NE(payload.data(), parsed_.payload);
  EXPECT_EQ(StapA(0x78, {sps, pps, idr}), payload);

  // A failing rewriter leaves the SPS alone and reports its sample.
  readers_.sps_result = ParseResult::kFailure;
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  ASSERT_TRUE(Parse(payload));
  EXPECT_EQ(payload, Payload());
  EXPECT_EQ(1, metrics::NumEvents("WebRTC.Video.H264.SpsValid", 3));
  EXPECT_EQ(1, log.CountExact("Failed to parse SPS id from SPS slice."));
  EXPECT_FALSE(h264().frame_begin_flag);
  EXPECT_EQ(ReceivedFrameType::kVideoFrameKey, parsed_.frame_type);
}

TEST(RtpH264RoundTripTest, EveryLayoutComesBackUnitForUnit) {
  ScriptedH264Readers readers;
  // The sizes cover many fragments (5000), a unit that is nothing but its header (1), the 300-byte
  // limit, and one byte below the maximum (1199).
  const std::vector<std::vector<std::vector<uint8_t>>> frames = {
      {Nalu(kSpsHeader, 20), Nalu(kPpsHeader, 8), Nalu(kIdrHeader, 5000)},
      {Nalu(kSliceHeader, 1), Nalu(kSliceHeader, 299), Nalu(kSliceHeader, 300), Nalu(kSliceHeader, 1199)},
      {Nalu(0x06, 7), Nalu(kSliceHeader, 2000), Nalu(kSliceHeader, 40), Nalu(kSliceHeader, 40)},
  };
  for (size_t reduction : {0, 7}) {
    for (size_t f = 0; f < frames.size(); ++f) {
      SCOPED_TRACE(f);
      const Packetized result = Packetize(frames[f], 1200, reduction, readers);
      ASSERT_EQ(result.planned, result.packets.size());
      std::vector<std::vector<uint8_t>> units;
      RtpDepacketizerH264 depacketizer(readers);
      for (const WrittenPayload& packet : result.packets) {
        EXPECT_LE(packet.bytes.size(), 1200u);
        RtpDepacketizer::ParsedPayload parsed;
        ASSERT_TRUE(depacketizer.Parse(&parsed, packet.bytes.data(), packet.bytes.size()));
        const RTPVideoHeaderH264& h264 = parsed.video.h264;
        const uint8_t* p = parsed.payload;
        if (h264.packetization_type == kH264StapA) {
          for (size_t at = 1; at < parsed.payload_length;) {
            // Undoes StapA: `at` starts behind the header byte and moves over each length and unit
            // by 2 + size.
            const size_t size = (p[at] << 8) | p[at + 1];
            units.emplace_back(p + at + 2, p + at + 2 + size);
            at += 2 + size;
          }
        } else if (h264.packetization_type == kH264FuA && !parsed.video.is_first_packet_in_frame) {
          // For an FU-A, is_first_packet_in_frame marks the start of a unit. A later fragment
          // holds just body bytes and extends the last unit, which relies on the packets being in
          // sending order.
          units.back().insert(units.back().end(), p, p + parsed.payload_length);
        } else {
          // A single unit or a first fragment, whose payload already begins with the rebuilt NAL
          // header.
          units.emplace_back(p, p + parsed.payload_length);
        }
      }
      EXPECT_EQ(frames[f], units);
      // With a reduction of 7 the last packet may have at most 1193 bytes.
      EXPECT_LE(result.packets.back().bytes.size() + reduction, 1200u);
    }
  }
}

}  // namespace
}  // namespace webrtc
