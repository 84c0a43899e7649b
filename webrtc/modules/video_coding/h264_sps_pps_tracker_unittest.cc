/*
 * Tests the sprop decoder and the parameter set tracker, first with small hand-built payloads and
 * exact log messages, then with streams from x264 and ffmpeg. Helpers build units, describe them
 * as NaluInfo entries and wrap them in packets; the tracker takes its decisions from those entries
 * and flags, so the tests must keep them in step with the payload. The last test sends whole
 * access units through the tracker and then the packet buffer and compares both bytes and decoded
 * pictures. The tests that need the external tools are skipped when these are absent.
 */
#include "webrtc/modules/video_coding/h264_sps_pps_tracker.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/free_port.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/video_tools.h"
#include "webrtc/common_video/h264/h264_common.h"
#include "webrtc/common_video/h264/h264_test_bits.h"
#include "webrtc/common_video/h264/pps_id_parser.h"
#include "webrtc/common_video/h264/sps_parser.h"
#include "webrtc/modules/video_coding/h264_sprop_parameter_sets.h"
#include "webrtc/modules/video_coding/packet_buffer.h"
#include "webrtc/modules/video_coding/test/packet_sequence_builder.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace sps_pps_tracker_test {
namespace {

using Action = H264SpsPpsTracker::PacketAction;
using Bytes = std::vector<uint8_t>;

// The low five bits of a NAL header are the unit type: 0x67 gives 7, 0x68 gives 8 and 0x65 gives
// 5.
constexpr uint8_t kSpsHeader = 0x67;
constexpr uint8_t kPpsHeader = 0x68;
constexpr uint8_t kIdrHeader = 0x65;
const Bytes kStart = {0, 0, 0, 1};

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Bytes SpsUnit(uint32_t id = 0) {
  h264_test::SpsFields fields;
  fields.id = id;
  // In macroblocks of 16 pixels: 20 x 16 = 320 and 15 x 16 = 240.
  fields.width_mbs = 20;
  fields.height_map_units = 15;
  return Concat({{kSpsHeader}, h264_test::SpsPayload(fields)});
}

Bytes PpsUnit(uint32_t id = 0, uint32_t sps_id = 0) {
  h264_test::PpsFields fields;
  fields.id = id;
  fields.sps_id = sps_id;
  return Concat({{kPpsHeader}, h264_test::PpsPayload(fields)});
}

NaluInfo Nalu(uint8_t type, int32_t sps_id, int32_t pps_id) {
  NaluInfo nalu;
  nalu.type = type;
  nalu.sps_id = sps_id;
  nalu.pps_id = pps_id;
  return nalu;
}

// Sets is_first_packet_in_frame and frame_begin_flag together, which suits a packet holding a
// frame's first unit or a continuation. A later unit of the same frame needs them apart, as
// DepacketizedPackets does.
ReceivedVideoPacket Packet(const Bytes& payload, std::initializer_list<NaluInfo> nalus,
                           H264PacketizationTypes packetization, bool first) {
  ReceivedVideoPacket packet;
  packet.codec = kVideoCodecH264;
  packet.data = payload;
  packet.width = 320;
  packet.height = 240;
  packet.video_header.is_first_packet_in_frame = first;
  RTPVideoHeaderH264& h264 = packet.video_header.h264;
  h264.packetization_type = packetization;
  h264.frame_begin_flag = first;
  for (const NaluInfo& nalu : nalus) h264.nalus[h264.nalus_length++] = nalu;
  return packet;
}

// 0x78 has type 24, a STAP-A. Units {0x67, 1, 2} and {0x68, 3} become 78 00 03 67 01 02 00 02 68
// 03, ten bytes in all.
Bytes StapA(std::initializer_list<Bytes> units) {
  Bytes payload = {0x78};
  for (const Bytes& unit : units) {
    payload.push_back(static_cast<uint8_t>(unit.size() >> 8));
    payload.push_back(static_cast<uint8_t>(unit.size()));
    payload.insert(payload.end(), unit.begin(), unit.end());
  }
  return payload;
}

const Bytes kIdr = {kIdrHeader, 0x88, 0x84, 0x21, 0xa0};

TEST(H264SpsPpsTrackerTest, StapAWithItsOwnParameterSetsGetsAStartCodePerUnit) {
  H264SpsPpsTracker tracker;
  const Bytes sps = SpsUnit();
  const Bytes pps = PpsUnit();
  ReceivedVideoPacket packet =
      Packet(StapA({sps, pps, kIdr}), {Nalu(7, 0, -1), Nalu(8, 0, 0), Nalu(5, -1, 0)}, kH264StapA,
             true);
  // The tracker starts empty; the IDR passes because the SPS and PPS ahead of it in the packet are
  // recorded first. They have no stored bytes, so no second copy is put in front.
  ASSERT_EQ(Action::kInsert, tracker.CopyAndFixBitstream(&packet));
  EXPECT_EQ(Concat({kStart, sps, kStart, pps, kStart, kIdr}), packet.data);
  EXPECT_EQ(320, packet.width);
  EXPECT_EQ(240, packet.height);
}

TEST(H264SpsPpsTrackerTest, IdrWithoutKnownParameterSetsAsksForAKeyFrame) {
  struct Case {
    std::vector<NaluInfo> seen;  // In-band units of an earlier packet.
    NaluInfo idr;
    const char* warning;
  };
  // The first three cases fail at the PPS id, the PPS entry and the SPS entry in turn. A PPS with
  // SPS id -1 is stored but leads to no SPS. Id 32 is above the SPS limit of 31 and 256 above the
  // PPS limit of 255, so those lookups find nothing.
  const Case cases[] = {
      {{}, Nalu(5, -1, -1), "No PPS id in IDR nalu."},
      {{}, Nalu(5, -1, 0), "No PPS with id << 0 received"},
      {{Nalu(8, 3, 0)}, Nalu(5, -1, 0), "No SPS with id << 3 received"},
      {{Nalu(8, -1, 0)}, Nalu(5, -1, 0), "No SPS with id << -1 received"},
      // Ids beyond the limits make no entry.
      {{Nalu(7, 32, -1), Nalu(8, 32, 1)}, Nalu(5, -1, 1), "No SPS with id << 32 received"},
      {{Nalu(7, 0, -1), Nalu(8, 0, 256)}, Nalu(5, -1, 256), "No PPS with id << 256 received"},
  };
  for (const Case& c : cases) {
    kiv_test::CapturingLogSink log;
    H264SpsPpsTracker tracker;
    for (const NaluInfo& nalu : c.seen) {
      // Parameter set units are recorded from their NaluInfo and the packet's size fields, so a
      // two-byte payload is enough.
      ReceivedVideoPacket earlier = Packet({nalu.type, 0}, {nalu}, kH264SingleNalu, true);
      ASSERT_EQ(Action::kInsert, tracker.CopyAndFixBitstream(&earlier));
    }
    ReceivedVideoPacket packet = Packet(kIdr, {c.idr}, kH264SingleNalu, true);
    EXPECT_EQ(Action::kRequestKeyframe, tracker.CopyAndFixBitstream(&packet)) << c.warning;
    EXPECT_EQ(1, log.CountExact(c.warning));
    EXPECT_EQ(kIdr, packet.data);
  }
}

TEST(H264SpsPpsTrackerTest, OnlyTheFirstPacketOfAFrameGetsAStartCode) {
  H264SpsPpsTracker tracker;
  // An FU-A payload: 0x7c has type 28, and the low five bits of 0x45 name the IDR type, 5. The
  // tracker copies these bytes without reading them.
  const Bytes fu_a = {0x7c, 0x45, 1, 2, 3};
  // An IDR continuation: no frame begin, so no parameter set check either.
  ReceivedVideoPacket continuation = Packet(fu_a, {Nalu(5, -1, 0)}, kH264FuA, false);
  ASSERT_EQ(Action::kInsert, tracker.CopyAndFixBitstream(&continuation));
  EXPECT_EQ(fu_a, continuation.data);
  ReceivedVideoPacket first = Packet({0x41, 0x9a}, {Nalu(1, -1, 0)}, kH264SingleNalu, true);
  ASSERT_EQ(Action::kInsert, tracker.CopyAndFixBitstream(&first));
  EXPECT_EQ(Concat({kStart, {0x41, 0x9a}}), first.data);
}

TEST(H264SpsPpsTrackerTest, OverrunningStapAIsDropped) {
  const Bytes whole = StapA({{0x67, 1, 2}, {0x68, 3}});
  Bytes long_second = whole;
  // Offset 7 is the low byte of the second length, after the STAP-A header, the first length and
  // the first unit. The claim of 3 exceeds the 2 bytes left.
  long_second[1 + 2 + 3 + 1] = 3;  // The second unit claims 3 bytes of 2.
  Bytes cut_length = whole;
  // Seven bytes remain, so one byte is left where a length field needs two.
  cut_length.resize(1 + 2 + 3 + 1);  // Half a length field.
  for (const Bytes& payload : {long_second, cut_length}) {
    H264SpsPpsTracker tracker;
    ReceivedVideoPacket packet = Packet(payload, {}, kH264StapA, true);
    EXPECT_EQ(Action::kDrop, tracker.CopyAndFixBitstream(&packet));
    EXPECT_EQ(payload, packet.data);
  }
}

TEST(H264SpsPpsTrackerTest, OutOfBandParameterSetsGoInFrontOfTheIdr) {
  H264SpsPpsTracker tracker;
  const Bytes sps = SpsUnit();
  const Bytes pps = PpsUnit();
  // Out-of-band sets bring their bytes, unlike those seen in band, so the tracker can put them in
  // front of the IDR.
  tracker.InsertSpsPpsNalus(sps, pps);
  ReceivedVideoPacket packet = Packet(kIdr, {Nalu(5, -1, 0)}, kH264SingleNalu, true);
  ASSERT_EQ(Action::kInsert, tracker.CopyAndFixBitstream(&packet));
  EXPECT_EQ(Concat({kStart, sps, kStart, pps, kStart, kIdr}), packet.data);
  EXPECT_EQ(320, packet.width);  // 20 x 15 macroblocks.
  EXPECT_EQ(240, packet.height);
  // A non-IDR slice gets no parameter sets.
  ReceivedVideoPacket delta = Packet({0x41, 0x9a}, {Nalu(1, -1, 0)}, kH264SingleNalu, true);
  ASSERT_EQ(Action::kInsert, tracker.CopyAndFixBitstream(&delta));
  EXPECT_EQ(Concat({kStart, {0x41, 0x9a}}), delta.data);
}

TEST(H264SpsPpsTrackerTest, BadOutOfBandParameterSetsAreIgnored) {
  struct Case {
    Bytes sps;
    Bytes pps;
    const char* warning;
  };
  // Each case stops at a different check, in the order the checks run. The SPS {0x67, 0x42} has
  // one byte after its header and the PPS {0x68} none. In the last case both units parse, but SPS
  // id 32 exceeds 31.
  const Case cases[] = {
      {{}, PpsUnit(), "SPS size  0 is smaller than 1"},
      {PpsUnit(), PpsUnit(), "SPS Nalu header missing"},
      {SpsUnit(), {}, "PPS size  0 is smaller than 1"},
      {SpsUnit(), SpsUnit(), "PPS Nalu header missing"},
      {{kSpsHeader, 0x42}, PpsUnit(), "Failed to parse SPS."},
      {SpsUnit(), {kPpsHeader}, "Failed to parse PPS."},
      {SpsUnit(32), PpsUnit(0, 32), "SPS id 32 or PPS id 0 out of range."},
  };
  for (const Case& c : cases) {
    kiv_test::CapturingLogSink log;
    H264SpsPpsTracker tracker;
    tracker.InsertSpsPpsNalus(c.sps, c.pps);
    EXPECT_EQ(1, log.CountExact(c.warning)) << c.warning;
    EXPECT_EQ(0, log.Count("Inserted SPS id")) << c.warning;
    ReceivedVideoPacket packet = Packet(kIdr, {Nalu(5, -1, 0)}, kH264SingleNalu, true);
    // An IDR naming PPS 0 is still refused, which shows that no usable pair was stored.
    EXPECT_EQ(Action::kRequestKeyframe, tracker.CopyAndFixBitstream(&packet)) << c.warning;
  }
  kiv_test::CapturingLogSink log;
  H264SpsPpsTracker tracker;
  tracker.InsertSpsPpsNalus(SpsUnit(3), PpsUnit(9, 3));
  EXPECT_EQ(1, log.CountExact("Inserted SPS id 3 and PPS id 9 (referencing SPS 3)"));
}

TEST(H264SpropParameterSetsTest, RefusesBadSeparatorsAndLooseBase64) {
  struct Case {
    std::string sprop;
    const char* warning;
  };
  // The case without a comma prints std::string::npos, which is 2^64 - 1 with a 64-bit size_t. In
  // the case with two commas the first one splits, leaving "aM4=," as the PPS part.
  const Case cases[] = {
      {",aM4=", "Invalid seperator position 0 *,aM4=*"},
      {"Z0IA,", "Invalid seperator position 4 *Z0IA,*"},
      {"Z0IAaM4", "Invalid seperator position 18446744073709551615 *Z0IAaM4*"},
      {"Z0I,aM4=", "Failed to decode sprop/sps *Z0I,aM4=*"},     // Padding missing.
      {"Z0IA,aM 4=", "Failed to decode sprop/pps *Z0IA,aM 4=*"},  // White space.
      {"Z0IA,aM4=,", "Failed to decode sprop/pps *Z0IA,aM4=,*"},
      {"Z0I*,aM4=", "Failed to decode sprop/sps *Z0I*,aM4=*"},
  };
  for (const Case& c : cases) {
    kiv_test::CapturingLogSink log;
    H264SpropParameterSets sprop;
    EXPECT_FALSE(sprop.DecodeSprop(c.sprop)) << c.sprop;
    EXPECT_EQ(1, log.CountExact(c.warning)) << c.sprop;
  }
  H264SpropParameterSets sprop;
  // Four characters make three bytes, Z0IA giving 67 42 00; the padded aM4= gives the two bytes 68
  // ce.
  ASSERT_TRUE(sprop.DecodeSprop("Z0IA,aM4="));
  EXPECT_EQ((Bytes{0x67, 0x42, 0x00}), sprop.sps_nalu());
  EXPECT_EQ((Bytes{0x68, 0xce}), sprop.pps_nalu());
}

// ffmpeg's SDP for an x264 stream carries the stream's parameter sets; fed
// to the tracker they go in front of the stream's IDR, which ffmpeg then
// decodes as the original.
TEST(H264SpropParameterSetsTest, FfmpegSdpGivesTheStreamsParameterSets) {
  if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "x264, ffmpeg or ffprobe missing";
  kiv_test::ScopedTempDir dir;
  // An SPS id of 5 makes the PPS point at a non-zero id, so the lookup through both maps is
  // exercised.
  const std::string path =
      kiv_test::MakeX264Stream(dir.path(), "a.264", "176x144", 1, {"--sps-id", "5"});
  ASSERT_FALSE(path.empty());
  const int port = kiv_test::FreeLoopbackPort();
  ASSERT_NE(0, port);
  const std::string sdp_path = dir.File("a.sdp");
  // Stream copy passes the units through without encoding, so the parameter sets in the SDP can be
  // compared with the file byte for byte.
  kiv_test::RunTool({"ffmpeg", "-loglevel", "error", "-y", "-f", "h264", "-i", path, "-c", "copy",
                     "-f", "rtp", "-sdp_file", sdp_path,
                     "rtp://127.0.0.1:" + std::to_string(port)});
  const std::string sdp = kiv_test::ScopedTempDir::ReadFile(sdp_path);
  const std::string key = "sprop-parameter-sets=";
  const size_t begin = sdp.find(key);
  ASSERT_NE(std::string::npos, begin) << sdp;
  // A comma is not among the end characters, so both Base64 parts stay in the value.
  const size_t end = sdp.find_first_of("; \r\n", begin + key.size());
  const std::string value = sdp.substr(begin + key.size(), end - begin - key.size());

  const Bytes stream = kiv_test::ReadFileBytes(path);
  Bytes sps, pps, idr;
  for (const H264NaluIndex& index : H264FindNaluIndices(stream.data(), stream.size())) {
    const Bytes unit(stream.begin() + index.payload_start_offset,
                     stream.begin() + index.payload_start_offset + index.payload_size);
    const uint8_t type = H264ParseNaluType(unit[0]);
    // A later unit of the same type replaces an earlier one. The rebuilt stream gets just this one
    // IDR unit, so it must hold the whole picture for the hashes to agree.
    if (type == 7) sps = unit;
    if (type == 8) pps = unit;
    if (type == 5) idr = unit;
  }
  H264SpropParameterSets sprop;
  ASSERT_TRUE(sprop.DecodeSprop(value)) << value;
  EXPECT_EQ(sps, sprop.sps_nalu());
  EXPECT_EQ(pps, sprop.pps_nalu());

  H264SpsPpsTracker tracker;
  tracker.InsertSpsPpsNalus(sprop.sps_nalu(), sprop.pps_nalu());
  uint32_t pps_id = 0;
  uint32_t sps_id = 0;
  ASSERT_TRUE(PpsIdParser::ParseSpsPpsIds(pps.data() + 1, pps.size() - 1, &pps_id, &sps_id));
  EXPECT_EQ(5u, sps_id);
  // Packet fills in 320 x 240, so the 176 x 144 expected below must come from the parsed SPS.
  ReceivedVideoPacket packet =
      Packet(idr, {Nalu(5, -1, static_cast<int32_t>(pps_id))}, kH264SingleNalu, true);
  ASSERT_EQ(Action::kInsert, tracker.CopyAndFixBitstream(&packet));
  EXPECT_EQ(176, packet.width);
  EXPECT_EQ(144, packet.height);
  const std::string rebuilt = dir.File("rebuilt.264");
  ASSERT_TRUE(kiv_test::WriteFileBytes(rebuilt, packet.data));
  const std::vector<std::string> expected = kiv_test::FrameMd5(path, {"-f", "h264"});
  // The count guards against two empty lists comparing equal.
  ASSERT_EQ(1u, expected.size());
  EXPECT_EQ(expected, kiv_test::FrameMd5(rebuilt, {"-f", "h264"}));
}


// RTP payloads of an access unit as the H.264 depacketizer hands them over:
// the SPS and PPS in one STAP-A, units up to `max_payload` bytes as single
// NAL units and longer ones as FU-A pieces (the first keeping the NAL header,
// the others without FU bytes). Each NAL unit's first packet is marked first;
// the access unit's first packet begins the frame and its last carries the
// marker.
std::vector<ReceivedVideoPacket> DepacketizedPackets(const std::vector<Bytes>& units,
                                                     size_t max_payload, uint16_t* seq_num,
                                                     uint32_t timestamp) {
  std::vector<ReceivedVideoPacket> packets;
  // Describes a unit by its type and ids. The SPS and slice results are used without a check, so
  // the units must parse.
  auto info = [](const Bytes& unit) {
    NaluInfo nalu;
    nalu.type = H264ParseNaluType(unit[0]);
    uint32_t pps_id = 0;
    uint32_t sps_id = 0;
    if (nalu.type == 7) {
      nalu.sps_id = static_cast<int32_t>(SpsParser::ParseSps(unit.data() + 1, unit.size() - 1)->id);
    } else if (nalu.type == 8 &&
               PpsIdParser::ParseSpsPpsIds(unit.data() + 1, unit.size() - 1, &pps_id, &sps_id)) {
      nalu.pps_id = static_cast<int32_t>(pps_id);
      nalu.sps_id = static_cast<int32_t>(sps_id);
    } else if (nalu.type == 1 || nalu.type == 5) {
      nalu.pps_id = static_cast<int32_t>(*PpsIdParser::ParsePpsIdFromSlice(unit.data() + 1, unit.size() - 1));
    }
    return nalu;
  };
  // Numbers the packet through seq_num, which the caller owns, so numbering runs on from one
  // access unit to the next. uint16_t goes from 65535 to 0.
  auto add = [&](Bytes payload, std::vector<NaluInfo> nalus, H264PacketizationTypes type, bool first) {
    ReceivedVideoPacket packet;
    packet.seq_num = (*seq_num)++;
    packet.timestamp = timestamp;
    packet.codec = kVideoCodecH264;
    packet.data = std::move(payload);
    packet.video_header.is_first_packet_in_frame = first;
    packet.video_header.h264.packetization_type = type;
    for (const NaluInfo& nalu : nalus) {
      packet.video_header.h264.nalus[packet.video_header.h264.nalus_length++] = nalu;
      // Every piece of a split unit gets the whole unit's entry, so all pieces of an IDR slice are
      // marked key.
      if (nalu.type == 5 || nalu.type == 7) packet.frame_type = VideoFrameType::kKey;
    }
    if (packet.frame_type != VideoFrameType::kKey) packet.frame_type = VideoFrameType::kDelta;
    packets.push_back(std::move(packet));
  };
  for (size_t i = 0; i < units.size(); ++i) {
    const Bytes& unit = units[i];
    if (H264ParseNaluType(unit[0]) == 7 && i + 1 < units.size() &&
        H264ParseNaluType(units[i + 1][0]) == 8) {
      add(StapA({unit, units[i + 1]}), {info(unit), info(units[i + 1])}, kH264StapA, true);
      ++i;
    } else if (unit.size() <= max_payload) {
      add(unit, {info(unit)}, kH264SingleNalu, true);
    } else {
      // With max_payload 200, a 450-byte unit gives pieces of 200, 200 and 50 bytes. The first
      // alone is marked first, so the unit gets one start code.
      for (size_t offset = 0; offset < unit.size(); offset += max_payload) {
        const size_t end = std::min(unit.size(), offset + max_payload);
        add(Bytes(unit.begin() + offset, unit.begin() + end), {info(unit)}, kH264FuA, offset == 0);
      }
    }
  }
  // units must not be empty, or front() has no packet. With the flag on one packet, the tracker
  // looks up parameter sets, and puts out-of-band ones in front, at most once per access unit,
  // though each slice gets its own start code.
  packets.front().video_header.h264.frame_begin_flag = true;
  packets.back().marker = true;
  return packets;
}

class FrameCollector : public FrameAssembledCallback {
 public:
  void OnFrameAssembled(std::unique_ptr<FrameObject> frame) override {
    // The bytes are copied because the frame is destroyed when this callback returns.
    frames.emplace_back(frame->image.buffer.get(), frame->image.buffer.get() + frame->size());
  }
  std::vector<Bytes> frames;
};

// x264 access units cut into RTP payloads pass the tracker and the packet
// buffer and come out as the same units behind four-byte start codes, which
// ffmpeg decodes as the original stream; given out of band instead, the
// parameter sets come out in front of the key frame.
TEST(H264SpsPpsTrackerTest, X264AccessUnitsThroughTrackerAndPacketBuffer) {
  if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "x264, ffmpeg or ffprobe missing";
  kiv_test::ScopedTempDir dir;
  // Delimiters let the stream be split into access units, and three slices per picture give
  // several units that each need a start code.
  const std::string path = kiv_test::MakeX264Stream(dir.path(), "a.264", "352x288", 8,
                                                    {"--aud", "--bframes", "0", "--slices", "3"});
  ASSERT_FALSE(path.empty());
  const std::vector<Bytes> access_units =
      PacketSequenceBuilder::SplitAtDelimiters(kiv_test::ReadFileBytes(path));
  ASSERT_EQ(8u, access_units.size());
  const std::vector<std::string> original = kiv_test::FrameMd5(path, {"-f", "h264"});

  for (bool out_of_band : {false, true}) {
    SCOPED_TRACE(out_of_band ? "out of band" : "in band");
    SimulatedClock clock(1000);
    FrameCollector collector;
    rtc::scoped_refptr<PacketBuffer> buffer = PacketBuffer::Create(&clock, 32, 4096, &collector);
    H264SpsPpsTracker tracker;
    Bytes expected;
    uint16_t seq_num = 65500;  // Wraps inside the stream.
    for (size_t n = 0; n < access_units.size(); ++n) {
      const Bytes& au = access_units[n];
      std::vector<Bytes> units;
      Bytes sps, pps;
      for (const H264NaluIndex& index : H264FindNaluIndices(au.data(), au.size())) {
        Bytes unit(au.begin() + index.payload_start_offset,
                   au.begin() + index.payload_start_offset + index.payload_size);
        const uint8_t type = H264ParseNaluType(unit[0]);
        // A sender's frame starts with its parameter sets or first slice:
        // no delimiter, no SEI.
        if (type == 9 || type == 6) continue;
        if (type == 7) sps = unit;
        if (type == 8) pps = unit;
        if (out_of_band && (type == 7 || type == 8)) continue;
        units.push_back(unit);
      }
      // Must run before this access unit's packets are fed, or the first IDR would be refused for
      // want of a PPS.
      if (out_of_band && !sps.empty()) {
        tracker.InsertSpsPpsNalus(sps, pps);
        // What the tracker puts in front of the IDR's first packet.
        for (const Bytes* set : {&sps, &pps}) {
          expected.insert(expected.end(), kStart.begin(), kStart.end());
          expected.insert(expected.end(), set->begin(), set->end());
        }
      }
      for (const Bytes& unit : units) {
        expected.insert(expected.end(), kStart.begin(), kStart.end());
        expected.insert(expected.end(), unit.begin(), unit.end());
      }
      for (ReceivedVideoPacket& packet : DepacketizedPackets(units, 200, &seq_num, 3000 * n)) {
        // The tracker has to run first: it rewrites the packet's data, and the packet is then
        // moved into the buffer.
        ASSERT_EQ(Action::kInsert, tracker.CopyAndFixBitstream(&packet));
        ASSERT_TRUE(buffer->InsertPacket(std::move(packet)));
      }
    }
    ASSERT_EQ(8u, collector.frames.size());
    Bytes received;
    for (const Bytes& frame : collector.frames) received.insert(received.end(), frame.begin(), frame.end());
    EXPECT_EQ(expected, received);
    const std::string received_path = dir.File("received.264");
    ASSERT_TRUE(kiv_test::WriteFileBytes(received_path, received));
    // Delimiters and SEI were left out, so the files differ in bytes while the decoded pictures
    // must match.
    EXPECT_EQ(original, kiv_test::FrameMd5(received_path, {"-f", "h264"}));
  }
}

}  // namespace
}  // namespace sps_pps_tracker_test
}  // namespace webrtc
