// Our RTP video sender against independent readers: ffmpeg decodes the
// plain path from loopback UDP; GStreamer's RED and ULPFEC receive chain
// gives back every media packet with every tenth lost, and its H.264
// depayloader the stream; tshark reads markers, extensions and RED blocks.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/ffmpeg_rtp_receiver.h"
#include "test/support/gst_ulpfec_receiver.h"
#include "test/support/loopback_udp_socket.h"
#include "test/support/pcap_writer.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/tshark_reader.h"
#include "test/support/video_tools.h"
#include "webrtc/api/rtpparameters.h"
#include "webrtc/common_video/h264/h264_common.h"
#include "webrtc/modules/rtp_rtcp/include/picture_id_info.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_fragmentation_header.h"
#include "webrtc/modules/rtp_rtcp/source/flexfec_sender.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_header_extensions.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_packet.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_send_test_fakes.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_sender.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_sender_video_impl.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kSsrc = 0x5EED1234;
constexpr int8_t kH264Type = 96;
constexpr int kRedType = 101;
constexpr int kUlpfecType = 100;
constexpr int kPictureIdId = 7;
constexpr int kMediaExtensionId = 14;
constexpr size_t kMaxPacketSize = 1200;
constexpr int kFrames = 40;
constexpr size_t kFfmpegBuffer = 4 << 20;

// The NAL units of each access unit of an Annex B stream: a parameter set,
// SEI or delimiter after a slice, or a slice starting at macroblock 0
// (first_mb_in_slice 0 codes as the single bit 1), begins the next one.
std::vector<std::vector<Bytes>> AccessUnits(const Bytes& stream) {
  std::vector<std::vector<Bytes>> units;
  bool after_slice = false;
  for (const H264NaluIndex& index : H264FindNaluIndices(stream.data(), stream.size())) {
    const uint8_t* nalu = stream.data() + index.payload_start_offset;
    const uint8_t type = H264ParseNaluType(nalu[0]);
    const bool slice = type == 1 || type == 5;
    const bool starts = slice ? index.payload_size > 1 && (nalu[1] & 0x80) != 0 : type >= 6 && type <= 9;
    if (units.empty() || (after_slice && starts)) units.emplace_back();
    units.back().emplace_back(nalu, nalu + index.payload_size);
    after_slice = slice;
  }
  return units;
}

bool IsKeyFrame(const std::vector<Bytes>& unit) {
  for (const Bytes& nalu : unit) {
    if (H264ParseNaluType(nalu[0]) == 5) return true;
  }
  return false;
}

// x264's 1280x720 stream in slices with a key frame every 30, made now.
class X264Source {
 public:
  explicit X264Source(const kiv_test::ScopedTempDir& dir)
      : path_(kiv_test::MakeX264Stream(dir.path(), "v.264", "1280x720", kFrames,
                                       {"--preset", "ultrafast", "--slices", "4", "--keyint", "30"})) {
    if (!path_.empty()) units_ = AccessUnits(kiv_test::ReadFileBytes(path_));
  }
  const std::string& path() const { return path_; }
  const std::vector<std::vector<Bytes>>& units() const { return units_; }

 private:
  const std::string path_;
  std::vector<std::vector<Bytes>> units_;
};

// An RTP sender of one H.264 stream with our video sender, no pacer, every
// packet to `on_packet`; with `extensions` the H.264 picture id and media
// extension registered.
class H264StreamSender {
 public:
  H264StreamSender(std::function<void(const uint8_t*, size_t)> on_packet, bool extensions,
                   FlexfecSender* flexfec = nullptr, VideoSenderFlags flags = {})
      : clock_(1000000), factory_(flexfec, std::move(flags)) {
    transport_.rtp = std::move(on_packet);
    transport_.rtcp = [](const uint8_t*, size_t) {};
    RTPSender::Config config;
    config.clock = &clock_;
    config.outgoing_transport = &transport_;
    config.video_sender_factory = &factory_;
    sender_.reset(new RTPSender(config));
    sender_->SetSSRC(kSsrc);
    sender_->SetSequenceNumber(65000);  // The run crosses the wrap.
    sender_->SetMaxRtpPacketSize(kMaxPacketSize);
    EXPECT_EQ(0, sender_->RegisterPayload("H264", kH264Type, 90000, 0, 0));
    if (!extensions) return;
    EXPECT_EQ(0, sender_->RegisterRtpHeaderExtension(kRtpExtensionPictureId, kPictureIdId));
    EXPECT_EQ(0, sender_->RegisterRtpHeaderExtension(kRtpExtensionMediaExtensionData, kMediaExtensionId));
  }

  RTPSender* sender() { return sender_.get(); }
  Clock* clock() { return &clock_; }

  // One frame every 33 ms of the fake clock, as the encoder hands them over.
  void SendAll(const std::vector<std::vector<Bytes>>& units) {
    for (size_t f = 0; f < units.size(); ++f) {
      Bytes frame;
      RTPFragmentationHeader fragmentation;
      fragmentation.VerifyAndAllocateFragmentationHeader(units[f].size());
      for (size_t i = 0; i < units[f].size(); ++i) {
        fragmentation.fragmentation_offset[i] = frame.size();
        fragmentation.fragmentation_length[i] = units[f][i].size();
        frame.insert(frame.end(), units[f][i].begin(), units[f][i].end());
      }
      RTPVideoHeader header;
      header.codec = kRtpVideoH264;
      header.h264.packetization_mode = H264PacketizationMode::NonInterleaved;
      header.h264.picture_id = static_cast<int16_t>(f);
      header.h264.temporal_id = 0;
      EXPECT_TRUE(sender_->SendOutgoingData(IsKeyFrame(units[f]) ? 3 : 4, kH264Type,
                                            static_cast<uint32_t>(3000 * f), clock_.TimeInMilliseconds(),
                                            frame.data(), frame.size(), &fragmentation, &header, nullptr))
          << f;
      clock_.AdvanceTimeMilliseconds(33);
    }
  }

 private:
  SimulatedClock clock_;
  test::FunctionTransport transport_;
  RTPSenderVideoImplFactory factory_;
  std::unique_ptr<RTPSender> sender_;
};

// The value tshark shows for extension `id` among a packet's ids and values.
std::string ExtensionValue(const std::string& ids, const std::string& values, int id) {
  std::vector<std::string> id_list, value_list;
  for (const auto& pair : {std::make_pair(&ids, &id_list), std::make_pair(&values, &value_list)}) {
    size_t at = 0;
    while (at <= pair.first->size()) {
      const size_t comma = pair.first->find(',', at);
      pair.second->push_back(pair.first->substr(at, comma == std::string::npos ? std::string::npos : comma - at));
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
  }
  for (size_t i = 0; i < id_list.size() && i < value_list.size(); ++i) {
    if (id_list[i] == std::to_string(id)) return value_list[i];
  }
  return "";
}

class RtpVideoSenderInteropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "x264 and ffmpeg are needed";
    source_.reset(new X264Source(dir_));
    ASSERT_FALSE(source_->path().empty());
    ASSERT_EQ(static_cast<size_t>(kFrames), source_->units().size());
    reference_ = kiv_test::FrameMd5(source_->path(), {"-f", "h264"});
    ASSERT_EQ(static_cast<size_t>(kFrames), reference_.size());
  }

  kiv_test::ScopedTempDir dir_;
  std::unique_ptr<X264Source> source_;
  std::vector<std::string> reference_;
};

// The plain path: ffmpeg decodes what we send equal to the file, tshark
// sees one marker per frame and the picture id's counter rising by one per
// packet.
TEST_F(RtpVideoSenderInteropTest, FfmpegDecodesThePlainPathAndTsharkReadsIt) {
  const std::string extmap = "a=extmap:" + std::to_string(kPictureIdId) + " " + RtpExtension::kPictureIdUri +
                             "\na=extmap:" + std::to_string(kMediaExtensionId) + " " +
                             RtpExtension::kMediaExtensionDataUri + "\n";
  kiv_test::FfmpegRtpReceiver ffmpeg(dir_, "H264/90000", kH264Type, extmap, kFfmpegBuffer);
  ASSERT_TRUE(ffmpeg.Listening());
  kiv_test::LoopbackUdpSocket socket;
  std::vector<Bytes> packets;
  H264StreamSender sender([&](const uint8_t* data, size_t size) {
    packets.emplace_back(data, data + size);
    EXPECT_TRUE(socket.SendTo(data, size, ffmpeg.port()));
  }, true);
  sender.SendAll(source_->units());
  EXPECT_EQ(reference_, ffmpeg.Finish());

  const std::string capture = dir_.File("plain.pcap");
  ASSERT_TRUE(kiv_test::WriteLoopbackCapture(capture, packets, 5004));
  const auto rows = kiv_test::TsharkFieldTable(
      capture, "rtp",
      {"rtp.seq", "rtp.marker", "rtp.timestamp", "rtp.ext.rfc5285.id", "rtp.ext.rfc5285.data", "udp.length"},
      {"udp.port==5004,rtp", "rtp.pt==96,h264"});
  ASSERT_EQ(packets.size(), rows.size());
  int markers = 0;
  std::string last_timestamp;
  int counter = -1;
  for (size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(6u, rows[i].size());
    EXPECT_LE(std::stoul(rows[i][5]) - 8, kMaxPacketSize);
    if (i > 0 && rows[i][2] != last_timestamp) EXPECT_EQ("1", rows[i - 1][1]) << "frame before packet " << i;
    last_timestamp = rows[i][2];
    markers += rows[i][1] == "1";
    const Bytes value = kiv_test::HexBytes(ExtensionValue(rows[i][3], rows[i][4], kPictureIdId));
    PictureIdInfo info;
    ASSERT_TRUE(PictureIdExtension::Parse(value.data(), value.size(), &info)) << i;
    ASSERT_TRUE(info.has_real_seq_num);
    if (counter >= 0) EXPECT_EQ(static_cast<uint16_t>(counter + 1), info.real_seq_num) << i;
    counter = info.real_seq_num;
  }
  EXPECT_EQ(kFrames, markers);
  EXPECT_EQ("1", rows.back()[1]);
}

// RED with ULPFEC, every tenth media packet lost on the way: GStreamer's
// rtpreddec, rtpstorage and rtpulpfecdec give every media packet back byte
// for byte, its rtph264depay the file's pictures; tshark reads the RED
// blocks. The stream carries no header extension: GStreamer's chain drops
// them from the packets it unwraps, and the FEC, which protects them, then
// no longer matches (the plain path's test reads ours).
TEST_F(RtpVideoSenderInteropTest, GstreamerRebuildsTheUlpfecPathWithLosses) {
  const std::string rebuilt = dir_.File("rebuilt.264");
  kiv_test::GstUlpfecReceiver gst(kRedType, kUlpfecType, kSsrc, kH264Type, rebuilt);
  ASSERT_TRUE(gst.Ready());
  const int port = gst.port();

  kiv_test::LoopbackUdpSocket socket;
  std::vector<Bytes> media;  // As the receiver rebuilds them: RED taken off.
  std::vector<Bytes> wire;
  int media_count = 0;
  int datagrams = 0;
  H264StreamSender sender([&](const uint8_t* data, size_t size) {
    Bytes packet(data, data + size);
    rtp::Packet parsed;
    ASSERT_TRUE(parsed.Parse(data, size));
    ASSERT_EQ(kRedType, parsed.PayloadType());
    EXPECT_LE(size, kMaxPacketSize);
    const rtp::Packet::View red = parsed.Payload();
    if ((red.data[0] & 0x7F) == kH264Type) {
      Bytes plain(data, data + parsed.HeadersSize());
      plain[1] = static_cast<uint8_t>((plain[1] & 0x80) | kH264Type);
      plain.insert(plain.end(), red.data + 1, red.data + red.size);
      media.push_back(plain);
      if (++media_count % 10 == 0) return;
    }
    wire.push_back(packet);
    ++datagrams;
    EXPECT_TRUE(socket.SendTo(data, size, port));
  }, false);
  sender.sender()->SetUlpfecConfig(kRedType, kUlpfecType);
  FecProtectionParams params;
  params.fec_rate = 100;
  params.max_fec_frames = 1;
  ASSERT_TRUE(sender.sender()->SetFecParameters(params, params));
  sender.SendAll(source_->units());
  const kiv_test::GstUlpfecReceiver::Result result = gst.Finish();
  ASSERT_TRUE(result.done);
  EXPECT_EQ(datagrams, result.received) << "loopback lost nothing";
  EXPECT_EQ(media_count / 10, result.recovered);
  EXPECT_TRUE(kiv_test::GstUlpfecReceiver::SameButNumbers(media, result.media));
  EXPECT_EQ(reference_, kiv_test::FrameMd5(rebuilt, {"-f", "h264"}));

  const std::string capture = dir_.File("red.pcap");
  ASSERT_TRUE(kiv_test::WriteLoopbackCapture(capture, wire, 5004));
  const auto blocks = kiv_test::TsharkFieldTable(capture, "rtp", {"rtp.p_type", "rtp.follow"},
                                                 {"udp.port==5004,rtp", "rtp.pt==101,rtp_rfc2198"});
  ASSERT_EQ(wire.size(), blocks.size());
  std::map<std::string, int> kinds;
  for (const auto& row : blocks) {
    ASSERT_EQ(2u, row.size());
    EXPECT_EQ("0", row[1]);  // One block, F bit 0.
    ++kinds[row[0]];
  }
  EXPECT_GT(kinds["101,96"], 0);
  EXPECT_GT(kinds["101,100"], 0);
  EXPECT_EQ(2u, kinds.size());
}

// The FEC streams no installed tool decodes, as tshark reads them: RS-FEC
// in RED blocks of their own payload type on the media SSRC, each block's
// base a distance back to the first media packet of its block (a frame's
// packets in blocks of 24); FlexFEC on its own SSRC and payload type.
TEST_F(RtpVideoSenderInteropTest, TsharkReadsTheRsfecAndFlexfecStreams) {
  constexpr int kRsfecType = 102;
  constexpr int kFlexfecType = 110;
  constexpr uint32_t kFlexfecSsrc = 0xF1E0F1E0;
  std::vector<Bytes> rsfec_wire;
  {
    H264StreamSender sender([&](const uint8_t* data, size_t size) { rsfec_wire.emplace_back(data, data + size); },
                            true, nullptr, {nullptr, [] { return true; }});
    sender.sender()->SetRsfecConfig(kRedType, kRsfecType);
    NetworkParameters network;
    network.bitrate_bps = 2000000;
    network.congestion_loss = 26;
    sender.sender()->video_sender()->OnChangedNetworkParameters(network);
    sender.SendAll(source_->units());
  }
  const std::string rsfec_capture = dir_.File("rsfec.pcap");
  ASSERT_TRUE(kiv_test::WriteLoopbackCapture(rsfec_capture, rsfec_wire, 5004));
  const auto rows = kiv_test::TsharkFieldTable(rsfec_capture, "rtp",
                                               {"rtp.ssrc", "rtp.p_type", "rtp.seq", "rtp.timestamp", "rtp.payload"},
                                               {"udp.port==5004,rtp"});
  ASSERT_EQ(rsfec_wire.size(), rows.size());
  std::map<std::string, uint16_t> first_media_of_frame;  // By timestamp.
  int fec = 0;
  for (const auto& row : rows) {
    ASSERT_EQ(5u, row.size());
    EXPECT_EQ("0x5eed1234", row[0]);  // kSsrc
    EXPECT_EQ(std::to_string(kRedType), row[1]);
    const Bytes payload = kiv_test::HexBytes(row[4]);
    ASSERT_GE(payload.size(), 5u);
    const uint16_t seq = static_cast<uint16_t>(std::stoul(row[2]));
    if ((payload[0] & 0x7F) == kH264Type) {
      first_media_of_frame.emplace(row[3], seq);
      continue;
    }
    ASSERT_EQ(kRsfecType, payload[0] & 0x7F);
    ++fec;
    const uint16_t distance = static_cast<uint16_t>((payload[3] << 8) | payload[4]);
    ASSERT_EQ(1u, first_media_of_frame.count(row[3])) << "FEC before its frame, seq " << seq;
    const uint16_t into_frame = static_cast<uint16_t>(seq - distance - first_media_of_frame[row[3]]);
    EXPECT_EQ(0, into_frame % 24) << "seq " << seq;
    EXPECT_LT(into_frame, 72) << "seq " << seq;
  }
  EXPECT_GT(fec, kFrames);

  std::vector<Bytes> flexfec_wire;
  {
    SimulatedClock clock(1000000);
    FlexfecSender flexfec(kFlexfecType, kFlexfecSsrc, kSsrc, {}, {}, nullptr, &clock);
    H264StreamSender sender([&](const uint8_t* data, size_t size) { flexfec_wire.emplace_back(data, data + size); },
                            true, &flexfec);
    FecProtectionParams params;
    params.fec_rate = 100;
    ASSERT_TRUE(sender.sender()->SetFecParameters(params, params));
    sender.SendAll(source_->units());
  }
  const std::string flexfec_capture = dir_.File("flexfec.pcap");
  ASSERT_TRUE(kiv_test::WriteLoopbackCapture(flexfec_capture, flexfec_wire, 5004));
  std::map<std::string, int> streams;
  for (const auto& row :
       kiv_test::TsharkFieldTable(flexfec_capture, "rtp", {"rtp.ssrc", "rtp.p_type"}, {"udp.port==5004,rtp"})) {
    ASSERT_EQ(2u, row.size());
    ++streams[row[0] + "/" + row[1]];
  }
  ASSERT_EQ(2u, streams.size());
  EXPECT_GT(streams["0x5eed1234/96"], 0);
  EXPECT_GT(streams["0xf1e0f1e0/110"], 0);
}

}  // namespace
}  // namespace webrtc
