// Our video payload formats against independent peers: ffmpeg and
// GStreamer decode what our packetizers send, our depacketizers rebuild what
// theirs send, and tshark reads our packets.


#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/child_process.h"
#include "test/support/ffmpeg_rtp_receiver.h"
#include "test/support/loopback_udp_socket.h"
#include "test/support/pcap_writer.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/tshark_reader.h"
#include "test/support/video_tools.h"
#include "webrtc/common_video/h264/h264_common.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_fragmentation_header.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_format.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_format_h264.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_packet.h"

namespace webrtc {
namespace {

using Bytes = std::vector<uint8_t>;

// Both values lie in the range RTP leaves to dynamic payload types, so a receiver learns the
// format only from what it is told, such as an rtpmap. The H.264 test also spells 96 out in its
// tshark arguments and in the expected column text, so a change here has to be made there too.
constexpr uint8_t kH264PayloadType = 96;
constexpr uint8_t kVpxPayloadType = 100;
constexpr uint32_t kSsrc = 0x11223344;
// The limit handed to the packetizer, in bytes. An H.264 slice longer than this has to travel as
// fragments, while small neighbouring units can share a packet; the fixtures below are chosen to
// reach both cases.
constexpr size_t kMaxPayloadLength = 1200;
constexpr uint8_t kAudType = 9;
constexpr uint8_t kSpsType = 7;
const char kGstPeer[] = "/usr/bin/python3";

std::string GstFixture() { return kiv_test::FixturePath("gst_video_rtp.py"); }

// The NAL units (without start codes) of each access unit of an Annex B
// stream whose access units begin with a delimiter.
std::vector<std::vector<Bytes>> AccessUnits(const Bytes& stream) {
  // A delimiter opens a new group and every other unit joins the last one. Units typed 9, 7, 8, 5,
  // 9, 1 become {9, 7, 8, 5} and {9, 1}. The test for an empty list gives units ahead of the first
  // delimiter a group of their own, so back() is never called on an empty vector. A stream without
  // delimiters would come out as one single group.
  std::vector<std::vector<Bytes>> units;
  for (const H264NaluIndex& index : H264FindNaluIndices(stream.data(), stream.size())) {
    const uint8_t* nalu = stream.data() + index.payload_start_offset;
    if (units.empty() || H264ParseNaluType(nalu[0]) == kAudType) units.emplace_back();
    units.back().emplace_back(nalu, nalu + index.payload_size);
  }
  return units;
}

// Our RTP packets of a sequence of frames, each frame a list of fragments
// (NAL units for H.264, one piece for the other formats).
std::vector<Bytes> Packetize(RtpVideoCodecTypes type, const std::function<RTPVideoHeader(size_t)>& header_of,
                             const std::vector<std::vector<Bytes>>& frames, uint8_t payload_type) {
  std::vector<Bytes> packets;
  // Runs on across frames, so the whole sequence is one continuous RTP stream and a receiver sees
  // no loss at a frame boundary.
  uint16_t sequence_number = 1000;
  for (size_t f = 0; f < frames.size(); ++f) {
    // The fragments are laid end to end without start codes, so the fragmentation header is the
    // only record of where each begins. Fragments of 2, 10 and 5 bytes get offsets 0, 2 and 12.
    // Each offset is taken before its bytes are appended; the other order would point past the
    // fragment.
    Bytes frame;
    RTPFragmentationHeader fragmentation;
    fragmentation.VerifyAndAllocateFragmentationHeader(frames[f].size());
    for (size_t i = 0; i < frames[f].size(); ++i) {
      fragmentation.fragmentation_offset[i] = frame.size();
      fragmentation.fragmentation_length[i] = frames[f][i].size();
      frame.insert(frame.end(), frames[f][i].begin(), frames[f][i].end());
    }
    // The packetizer gets pointers to header, frame and fragmentation. All three are declared
    // before it in this loop body, so they are destroyed after it and stay valid for every
    // NextPacket call.
    const RTPVideoHeader header = header_of(f);
    auto packetizer = RtpPacketizer::Create(type, kMaxPayloadLength, 0, &header,
                                            f == 0 ? ReceivedFrameType::kVideoFrameKey
                                                   : ReceivedFrameType::kVideoFrameDelta);
    // The count announced here is compared below with the packets that really came out, so a
    // packetizer that plans and writes differently fails the test even if the peer could still
    // decode.
    const size_t planned = packetizer->SetPayloadData(frame.data(), frame.size(), &fragmentation);
    EXPECT_GT(planned, 0u) << f;
    rtp::Packet packet;
    packet.SetPayloadType(payload_type);
    packet.SetSsrc(kSsrc);
    // 3000 ticks are one picture at 30 frames per second on the 90 kHz video clock: frame 2 gets
    // 6000. All packets of a frame share the value, which is how a receiver groups them.
    packet.SetTimestamp(static_cast<uint32_t>(3000 * f));
    size_t written = 0;
    while (true) {
      // The number has to be in the packet before NextPacket, but it advances only after a packet
      // was produced. The last call of a frame returns false and uses up no number: if frame 0
      // fills 1000 to 1002, frame 1 starts at 1003.
      packet.SetSequenceNumber(sequence_number);
      if (!packetizer->NextPacket(&packet)) break;
      ++sequence_number;
      ++written;
      // Copied out because the same packet object is filled again in the next round.
      packets.emplace_back(packet.Data(), packet.Data() + packet.Size());
    }
    EXPECT_EQ(planned, written) << f;
  }
  return packets;
}

// Sends the packets to ffmpeg at once: its socket buffer holds them all.
std::vector<std::string> DecodeInFfmpeg(const kiv_test::ScopedTempDir& dir, const std::string& rtpmap,
                                        uint8_t payload_type, const std::vector<Bytes>& packets) {
  // The packets go out in one burst with no pacing, so they must all fit in the receive buffer
  // while ffmpeg is still reading. Each datagram counts 64 bytes beyond its own size, and the sum
  // must stay under three quarters of the buffer; a longer or larger test stream may need a bigger
  // buffer.
  constexpr size_t kReceiveBuffer = kiv_test::FfmpegRtpReceiver::kDefaultReceiveBuffer;
  size_t bytes = 0;
  for (const Bytes& packet : packets) bytes += packet.size() + 64;
  EXPECT_LT(bytes, kReceiveBuffer * 3 / 4);
  kiv_test::FfmpegRtpReceiver ffmpeg(dir, rtpmap, payload_type);
  // ffmpeg has to be listening before the first send, because a UDP datagram to a port nobody has
  // bound is simply lost.
  EXPECT_TRUE(ffmpeg.Listening());
  kiv_test::LoopbackUdpSocket sender;
  for (const Bytes& packet : packets) EXPECT_TRUE(sender.SendTo(packet.data(), packet.size(), ffmpeg.port()));
  return ffmpeg.Finish();
}

// GStreamer's `mode` of the fixture ("depay264", "depayvp9") over the
// capture of a stream to `port`, writing `output`; whether it reported done.
bool GstreamerDepayloads(const std::string& mode, const std::string& capture, int port, const std::string& output) {
  // Only the first line of output is read, so anything the fixture printed before DONE would count
  // as failure. Callers read the output file after this returns, when the fixture has reported
  // that it is finished.
  kiv_test::ChildProcess gst({kGstPeer, GstFixture(), mode, capture, std::to_string(port), output});
  std::string line;
  return gst.ReadLine(&line, 60000) && line == "DONE";
}

// Joins H.264 payloads back into an Annex B stream as a frame assembler
// would: STAP-A units one by one, FU-A fragments onto their unit's start.
class AnnexBAssembler {
 public:
  // Payloads must come in sending order and without gaps, since a later fragment is appended to
  // whatever the stream ends with. Pass the same depacketizer for a whole stream. A payload that
  // does not parse returns false and leaves the stream as it was.
  bool Add(const uint8_t* payload, size_t length, RtpDepacketizerH264* depacketizer) {
    RtpDepacketizer::ParsedPayload parsed;
    if (!depacketizer->Parse(&parsed, payload, length)) return false;
    // Packets without a picture size report zero; skipping them keeps the size from an earlier
    // parameter set.
    if (parsed.video.width != 0) {
      width_ = parsed.video.width;
      height_ = parsed.video.height;
    }
    const RTPVideoHeaderH264& h264 = parsed.video.h264;
    // Read from the parsed result and not from the argument: the depacketizer may hand back
    // different bytes, as it does when it rewrites a parameter set.
    const uint8_t* data = parsed.payload;
    if (h264.packetization_type == kH264StapA) {
      // Byte 0 is the aggregate's own header, then each unit follows a two-byte big-endian size.
      // For an 8-byte payload with units of 2 and 1 bytes, at goes 1, 5, 8 and the loop ends, as
      // no further size field fits.
      for (size_t at = 1; at + 2 <= parsed.payload_length;) {
        const size_t size = (data[at] << 8) | data[at + 1];
        AppendUnit(data + at + 2, size);
        at += 2 + size;
      }
    } else if (h264.packetization_type == kH264FuA && !parsed.video.is_first_packet_in_frame) {
      // A continuation belongs to the unit already at the end of the stream, so a start code here
      // would cut that unit in two. For FU-A the first-packet flag is taken to mark the start of
      // the NAL unit, and such a packet goes through AppendUnit below like a whole unit.
      stream_.insert(stream_.end(), data, data + parsed.payload_length);
    } else {
      AppendUnit(data, parsed.payload_length);
    }
    return true;
  }
  const Bytes& stream() const { return stream_; }
  // The picture size of the last SPS that gave one.
  uint16_t width() const { return width_; }
  uint16_t height() const { return height_; }

 private:
  void AppendUnit(const uint8_t* data, size_t size) {
    static const uint8_t kStartCode[] = {0, 0, 0, 1};
    stream_.insert(stream_.end(), kStartCode, kStartCode + 4);
    stream_.insert(stream_.end(), data, data + size);
  }
  Bytes stream_;
  uint16_t width_ = 0;
  uint16_t height_ = 0;
};

// Every datagram to `socket` until none came for a while after `sender`
// ended.
std::vector<Bytes> ReceiveUntilQuiet(const kiv_test::LoopbackUdpSocket& socket, kiv_test::ChildProcess* sender) {
  // A quiet spell alone does not end the loop, because the sender may still be starting up or
  // pacing its output. Only after the sender has ended does a further timeout stop it; that extra
  // round collects datagrams that arrived during the wait.
  std::vector<Bytes> packets;
  Bytes datagram;
  bool sender_done = false;
  while (true) {
    if (socket.Receive(&datagram, 500)) {
      packets.push_back(datagram);
      continue;
    }
    if (sender_done) break;
    sender_done = sender->WaitEnded(30000);
  }
  return packets;
}

// The frames of an IVF file, each as the one fragment of its frame.
std::vector<std::vector<Bytes>> IvfFrames(const Bytes& file) {
  std::vector<std::vector<Bytes>> frames;
  if (file.size() < 32) return frames;
  // The file header states its own length in bytes 6 and 7, low byte first, and the first frame
  // starts there. Each frame has a 12-byte header whose first four bytes are the size. With a
  // 32-byte file header and a 1000-byte first frame, at goes 32, 44, 1044.
  size_t at = file[6] | (file[7] << 8);
  while (at + 12 <= file.size()) {
    // The top byte is widened before the shift, because a value of 128 or more shifted by 24 would
    // not fit in an int.
    const size_t size = file[at] | (file[at + 1] << 8) | (file[at + 2] << 16) | (size_t{file[at + 3]} << 24);
    at += 12;
    // A frame cut off by the end of the file is dropped with everything after it. Comparing with
    // the bytes left, and not adding size to at, rules out overflow. The callers check the number
    // of frames, so a short file does not pass unnoticed.
    if (size > file.size() - at) break;
    frames.push_back({Bytes(file.begin() + at, file.begin() + at + size)});
    at += size;
  }
  return frames;
}

// `frames` pictures of ffmpeg's test pattern encoded by libvpx into an IVF
// file; the path, or empty when ffmpeg failed.
std::string MakeVpxStream(const kiv_test::ScopedTempDir& dir, const std::string& encoder, int frames) {
  // The encoder's name makes the file name, so the VP8 and VP9 streams can share a directory.
  // Success is judged by whether the file has content. The key frame interval of 10 is relied on
  // by the VP9 headers in the test below.
  const std::string path = dir.File(encoder + ".ivf");
  kiv_test::RunTool({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30",
                     "-frames:v", std::to_string(frames), "-c:v", encoder, "-b:v", "2M", "-g", "10", "-threads", "1",
                     path});
  return kiv_test::ReadFileBytes(path).empty() ? "" : path;
}

class H264InteropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp keeps the test body from running, so the tests need not check for the
    // tools themselves.
    if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "x264, ffmpeg or ffprobe missing";
  }
  std::string MakeStream(const std::string& name, const std::string& size, int frames,
                         std::vector<std::string> options) {
    // AccessUnits needs the delimiters to tell pictures apart. Without B-frames, coding order is
    // display order, which suits Packetize, whose timestamps grow in file order.
    options.insert(options.end(), {"--aud", "--bframes", "0"});
    return kiv_test::MakeX264Stream(dir_.path(), name, size, frames, options);
  }

  kiv_test::ScopedTempDir dir_;
};

// The MD5 list of the frames decoded straight from the file is the yardstick. The same packets are
// then taken along two routes, live over UDP into ffmpeg and as a capture through GStreamer, and
// both must give that list.
TEST_F(H264InteropTest, FfmpegAndGstreamerDecodeOurPacketsAsTheFile) {
  struct Fixture {
    const char* name;
    const char* size;
    std::vector<std::string> options;
  } fixtures[] = {
      {"slices4.264", "320x240", {"--slices", "4", "--keyint", "15"}},
      // Whole-picture slices far beyond one packet, and tiny ones.
      {"large.264", "640x360", {"--qp", "22", "--keyint", "10"}},
      {"tiny.264", "64x64", {"--qp", "45", "--slices", "2"}},
  };
  for (const Fixture& fixture : fixtures) {
    SCOPED_TRACE(fixture.name);
    const std::string path = MakeStream(fixture.name, fixture.size, 20, fixture.options);
    ASSERT_FALSE(path.empty());
    const std::vector<std::string> reference = kiv_test::FrameMd5(path);
    // Fixing the count guards the comparisons below: two empty lists would otherwise be equal.
    ASSERT_EQ(20u, reference.size());
    const std::vector<Bytes> packets =
        Packetize(kRtpVideoH264, [](size_t) { return RTPVideoHeader(); },
                  AccessUnits(kiv_test::ReadFileBytes(path)), kH264PayloadType);

    EXPECT_EQ(reference, DecodeInFfmpeg(dir_, "H264/90000", kH264PayloadType, packets));

    // The same packets as a capture: tshark sees aggregates and fragments,
    // never a fragment that both starts and ends its unit.
    const int port = 5004;
    const std::string capture = dir_.File(std::string(fixture.name) + ".pcap");
    ASSERT_TRUE(kiv_test::WriteLoopbackCapture(capture, packets, port));
    // Neither the port nor the payload type tells tshark what the packets are, so the last
    // argument maps both. Its 5004 and 96 are plain text and must agree with port and
    // kH264PayloadType.
    const auto rows = kiv_test::TsharkFieldTable(
        capture, "rtp", {"rtp.p_type", "h264.nal_unit_hdr", "h264.start.bit", "h264.end.bit"},
        {"udp.port==5004,rtp", "rtp.pt==96,h264"});
    ASSERT_EQ(packets.size(), rows.size());
    size_t aggregates = 0;
    size_t fragments = 0;
    for (const auto& row : rows) {
      ASSERT_GE(row.size(), 2u);
      EXPECT_EQ("96", row[0]);
      // An aggregate can list several headers in this column, with the packet's own type first:
      // "24,7,8" gives "24". Without a comma, find returns npos and substr keeps the whole text.
      // Type 24 is STAP-A and 28 is FU-A.
      const std::string packet_type = row[1].substr(0, row[1].find(','));
      if (packet_type == "24") ++aggregates;
      if (packet_type == "28") {
        ++fragments;
        // The start and end bits are columns of fragments, so only here must the row have all four
        // before they are read.
        ASSERT_EQ(4u, row.size());
        EXPECT_FALSE(row[2] == "1" && row[3] == "1");
      }
    }
    // These counts show that the stream really exercised aggregation and fragmentation; decoding
    // alone would succeed without either. The tiny pictures are exempt from the second check
    // because their slices are not expected to outgrow a packet.
    EXPECT_GT(aggregates, 0u);
    if (std::string(fixture.name) != "tiny.264") {
      EXPECT_GT(fragments, 0u);
    }

    // GStreamer's depacketizer rebuilds the byte stream ffmpeg decodes the same.
    const std::string rebuilt = dir_.File(std::string(fixture.name) + ".gst.264");
    EXPECT_TRUE(GstreamerDepayloads("depay264", capture, port, rebuilt));
    EXPECT_EQ(reference, kiv_test::FrameMd5(rebuilt, {"-f", "h264"}));
  }
}

TEST_F(H264InteropTest, OurDepacketizerRebuildsWhatGstreamerAndFfmpegSend) {
  const std::string path = MakeStream("source.264", "320x240", 30, {"--slices", "3", "--keyint", "10"});
  ASSERT_FALSE(path.empty());
  const std::vector<std::string> reference = kiv_test::FrameMd5(path);
  ASSERT_EQ(30u, reference.size());
  struct Sender {
    const char* name;
    // The port is known only once the socket is bound, so the loop appends it and takes each
    // sender by non-const reference.
    std::vector<std::string> argv;  // The port goes last.
  } senders[] = {
      {"gstreamer", {kGstPeer, GstFixture(), "pay264", path}},
      {"ffmpeg", {"ffmpeg", "-loglevel", "error", "-re", "-i", path, "-c", "copy", "-f", "rtp"}},
  };
  for (Sender& sender : senders) {
    SCOPED_TRACE(sender.name);
    // Bound before the peer is started, so its first packets already have somewhere to go.
    kiv_test::LoopbackUdpSocket socket;
    ASSERT_TRUE(socket.ok());
    sender.argv.push_back(std::string(sender.name) == "ffmpeg"
                              ? "rtp://127.0.0.1:" + std::to_string(socket.port())
                              : std::to_string(socket.port()));
    kiv_test::ChildProcess peer(sender.argv);
    const std::vector<Bytes> packets = ReceiveUntilQuiet(socket, &peer);
    ASSERT_FALSE(packets.empty());
    AnnexBAssembler assembler;
    RtpDepacketizerH264 depacketizer;
    // The sender picks its first sequence number, so it is read from bytes 2 and 3 of the RTP
    // header, high byte first. The 16-bit counter wraps from 65535 to 0 just as the field does.
    // Checking every step proves the order and completeness that the assembler depends on.
    uint16_t expected_sequence = static_cast<uint16_t>((packets[0][2] << 8) | packets[0][3]);
    for (const Bytes& packet : packets) {
      rtp::Packet parsed;
      ASSERT_TRUE(parsed.Parse(packet.data(), packet.size()));
      EXPECT_EQ(expected_sequence++, parsed.SequenceNumber());
      const rtp::Packet::View payload = parsed.Payload();
      EXPECT_TRUE(assembler.Add(payload.data, payload.size, &depacketizer));
    }
    // The real SPS parser behind the depacketizer read the size.
    EXPECT_EQ(320, assembler.width());
    EXPECT_EQ(240, assembler.height());
    const std::string rebuilt = dir_.File(std::string(sender.name) + ".264");
    ASSERT_TRUE(kiv_test::WriteFileBytes(rebuilt, assembler.stream()));
    EXPECT_EQ(reference, kiv_test::FrameMd5(rebuilt, {"-f", "h264"}));
  }
}

// `rebuilt` holds `original`'s NAL units but a parameter set that ffmpeg
// reads as free of reordering, every other field as `original` wrote it.
void ExpectOnlyReorderingRewritten(const std::string& original, const std::string& rebuilt) {
  // Works in two passes: parsed headers field by field, which shows what changed, then raw NAL
  // units, which shows that nothing else did. The ASSERTs leave only this function, not the
  // calling test.
  const std::vector<kiv_test::TraceSection> before = kiv_test::TraceHeaders(original);
  const std::vector<kiv_test::TraceSection> after = kiv_test::TraceHeaders(rebuilt);
  ASSERT_FALSE(before.empty());
  ASSERT_EQ(before.size(), after.size());
  // The shorter codes leave fewer alignment bits; the rest match field by field.
  const auto syntax = [](const kiv_test::TraceSection& sps) {
    std::vector<std::pair<std::string, int64_t>> fields;
    for (const auto& field : sps.fields) {
      if (field.first == "rbsp_alignment_zero_bit") continue;
      const bool reordering = field.first == "max_num_reorder_frames" || field.first == "max_dec_frame_buffering";
      // The two fields are kept with a value of zero instead of being dropped, so both streams
      // must still carry them in the same place. A pair with 1 before and 0 after compares equal
      // here; their real values are checked separately below.
      fields.emplace_back(field.first, reordering ? 0 : field.second);
    }
    return fields;
  };
  size_t parameter_sets = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    SCOPED_TRACE(before[i].title + " #" + std::to_string(i));
    ASSERT_EQ(before[i].title, after[i].title);
    if (before[i].title != "Sequence Parameter Set") {
      EXPECT_EQ(before[i].fields, after[i].fields);
      continue;
    }
    ++parameter_sets;
    // What x264 wrote: reordering by one picture.
    EXPECT_EQ(0, before[i].Get("pic_order_cnt_type"));
    // Makes sure the input needs rewriting at all; otherwise an unchanged copy could satisfy the
    // checks that follow.
    EXPECT_EQ(1, before[i].Get("max_num_reorder_frames"));
    EXPECT_EQ(0, after[i].Get("max_num_reorder_frames"));
    // With no reordering, the decoder has to hold no pictures beyond its reference frames, so the
    // buffer size equals their number.
    EXPECT_EQ(after[i].Get("max_num_ref_frames"), after[i].Get("max_dec_frame_buffering"));
    EXPECT_EQ(syntax(before[i]), syntax(after[i]));
  }
  EXPECT_GT(parameter_sets, 0u);

  // Beyond the parameter set, the NAL units are the original bytes.
  std::vector<Bytes> units_before, units_after;
  for (const auto& unit : AccessUnits(kiv_test::ReadFileBytes(original)))
    units_before.insert(units_before.end(), unit.begin(), unit.end());
  for (const auto& unit : AccessUnits(kiv_test::ReadFileBytes(rebuilt)))
    units_after.insert(units_after.end(), unit.begin(), unit.end());
  ASSERT_EQ(units_before.size(), units_after.size());
  size_t rewritten = 0;
  for (size_t i = 0; i < units_before.size(); ++i) {
    if (H264ParseNaluType(units_before[i][0]) == kSpsType) {
      // Adds one for each parameter set whose bytes differ. The total must equal the number of
      // sets found in the trace, so a stream with two sets needs both rewritten, not just the
      // first.
      rewritten += units_before[i] != units_after[i];
      continue;
    }
    EXPECT_EQ(units_before[i], units_after[i]) << i;
  }
  EXPECT_EQ(parameter_sets, rewritten);
}

// A stream that reorders pictures (x264 with B-frames), both ways: GStreamer
// rebuilds from our packets a stream whose parameter set our packetizer
// rewrote, and our depacketizer rewrites the one GStreamer sends unchanged.
TEST_F(H264InteropTest, BothOfOurEndsRewriteTheParameterSetOfAReorderingStream) {
  // Calls the tool directly because MakeStream would append its own option for zero B-frames. The
  // delimiters are therefore requested here by hand.
  const std::string path =
      kiv_test::MakeX264Stream(dir_.path(), "reordering.264", "320x240", 15,
                               {"--aud", "--bframes", "1", "--b-pyramid", "none", "--slices", "2"});
  ASSERT_FALSE(path.empty());
  {
    // The frames are not decoded on this route; comparing syntax and bytes is the stricter test,
    // since a decoder could give the same pictures with or without the rewrite.
    SCOPED_TRACE("our packetizer");
    const std::vector<Bytes> packets =
        Packetize(kRtpVideoH264, [](size_t) { return RTPVideoHeader(); },
                  AccessUnits(kiv_test::ReadFileBytes(path)), kH264PayloadType);
    const int port = 5004;
    const std::string capture = dir_.File("reordering.pcap");
    ASSERT_TRUE(kiv_test::WriteLoopbackCapture(capture, packets, port));
    const std::string rebuilt = dir_.File("reordering.gst.264");
    ASSERT_TRUE(GstreamerDepayloads("depay264", capture, port, rebuilt));
    ExpectOnlyReorderingRewritten(path, rebuilt);
  }
  {
    SCOPED_TRACE("our depacketizer");
    kiv_test::LoopbackUdpSocket socket;
    ASSERT_TRUE(socket.ok());
    kiv_test::ChildProcess peer({kGstPeer, GstFixture(), "pay264", path, std::to_string(socket.port())});
    const std::vector<Bytes> packets = ReceiveUntilQuiet(socket, &peer);
    ASSERT_FALSE(packets.empty());
    AnnexBAssembler assembler;
    RtpDepacketizerH264 depacketizer;
    for (const Bytes& packet : packets) {
      rtp::Packet parsed;
      ASSERT_TRUE(parsed.Parse(packet.data(), packet.size()));
      const rtp::Packet::View payload = parsed.Payload();
      ASSERT_TRUE(assembler.Add(payload.data, payload.size, &depacketizer));
    }
    // The size must still be found when the parameter set it comes from is being rewritten.
    EXPECT_EQ(320, assembler.width());
    EXPECT_EQ(240, assembler.height());
    const std::string rebuilt = dir_.File("reordering.ours.264");
    ASSERT_TRUE(kiv_test::WriteFileBytes(rebuilt, assembler.stream()));
    ExpectOnlyReorderingRewritten(path, rebuilt);
  }
}

TEST(VpxInteropTest, FfmpegDecodesOurVp8AndGstreamerOurVp9) {
  if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "ffmpeg missing";
  kiv_test::ScopedTempDir dir;
  const std::string vp8 = MakeVpxStream(dir, "libvpx", 20);
  ASSERT_FALSE(vp8.empty());
  const std::vector<std::vector<Bytes>> vp8_frames = IvfFrames(kiv_test::ReadFileBytes(vp8));
  ASSERT_EQ(20u, vp8_frames.size());
  const std::vector<Bytes> vp8_packets = Packetize(
      kRtpVideoVp8,
      [](size_t f) {
        RTPVideoHeader header;
        // Frames 0 to 7 get 120 to 127, which fit in seven bits; from frame 8 on, 128 to 139 need
        // the longer form. One stream thus covers both and the switch between them.
        header.vp8.pictureId = static_cast<int16_t>((f + 120) & 0x7FFF);  // 7- and 15-bit ids.
        header.vp8.tl0PicIdx = static_cast<int16_t>(f & 0xFF);
        return header;
      },
      vp8_frames, kVpxPayloadType);
  EXPECT_EQ(kiv_test::FrameMd5(vp8), DecodeInFfmpeg(dir, "VP8/90000", kVpxPayloadType, vp8_packets));

  const std::string vp9 = MakeVpxStream(dir, "libvpx-vp9", 20);
  ASSERT_FALSE(vp9.empty());
  const std::vector<std::vector<Bytes>> vp9_frames = IvfFrames(kiv_test::ReadFileBytes(vp9));
  ASSERT_EQ(20u, vp9_frames.size());
  const std::vector<Bytes> vp9_packets = Packetize(
      kRtpVideoVp9,
      [](size_t f) {
        RTPVideoHeader header;
        RTPVideoHeaderVP9& vp9 = header.vp9;
        vp9.picture_id = static_cast<int16_t>(f);
        // Frames 0 and 10 are declared independent, in step with the encoder's key frame interval
        // of 10. Change one and the other has to follow.
        vp9.inter_pic_predicted = f % 10 != 0;
        // The scalability structure, with the layer's 320x240 size, is announced on the first
        // frame only.
        vp9.ss_data_available = f == 0;
        vp9.spatial_layer_resolution_present = true;
        vp9.width[0] = 320;
        vp9.height[0] = 240;
        return header;
      },
      vp9_frames, kVpxPayloadType);
  // Nothing listens on this port; it only has to be the same in the capture and in the call to the
  // fixture.
  const int port = 5006;
  const std::string capture = dir.File("vp9.pcap");
  ASSERT_TRUE(kiv_test::WriteLoopbackCapture(capture, vp9_packets, port));
  const std::string decoded = dir.File("vp9.yuv");
  EXPECT_TRUE(GstreamerDepayloads("depayvp9", capture, port, decoded));
  const std::string reference = dir.File("reference.yuv");
  // In this mode the fixture writes decoded pictures and not a stream, so ffmpeg decodes the same
  // file to raw yuv420p for a byte-by-byte comparison.
  kiv_test::RunTool({"ffmpeg", "-loglevel", "error", "-y", "-i", vp9, "-f", "rawvideo", "-pix_fmt", "yuv420p",
                     reference});
  const Bytes expected = kiv_test::ReadFileBytes(reference);
  // A yuv420p picture takes one and a half bytes per pixel: 320 x 240 x 3 / 2 is 115200, and 20 of
  // them make 2304000. Without this check, two empty files would count as a match.
  EXPECT_EQ(20u * 320 * 240 * 3 / 2, expected.size());
  EXPECT_TRUE(expected == kiv_test::ReadFileBytes(decoded));
}

}  // namespace
}  // namespace webrtc
