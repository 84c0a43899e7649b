// ffmpeg (`-c copy -f rtp`) or GStreamer (rtph264pay, with rtprtxsend or
// ULPFEC) sends an x264 file as RTP to 127.0.0.1; the test hands the
// datagrams to a call made by the production call factory, whose video
// receive stream decodes them with our H.264 decoder. For ffmpeg, lost
// packets are kept by the test link and sent again as RTX for the NACKs
// our stream sends, as a retransmitting sender would; GStreamer answers
// them itself. tshark watches the wire in a network namespace of its own.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/child_process.h"
#include "test/support/free_port.h"
#include "test/support/ffmpeg_raw_video.h"
#include "test/support/loopback_udp_socket.h"
#include "test/support/recording_frame_sink.h"
#include "test/support/scoped_net_namespace.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/tshark_capture.h"
#include "test/support/video_tools.h"
#include "webrtc/call/call.h"
#include "webrtc/rtc_base/timeutils.h"
#include "webrtc/call/h264_rtp_packets_for_test.h"

namespace webrtc {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kSenderSsrc = 0x1234;
constexpr uint32_t kRtxSsrc = 0x5678;
constexpr int kTimeoutMs = 60000;

// Our stream's RTCP: the sequence numbers of every generic NACK it sends;
// each packet also goes to the sender's RTCP port, so that it is on the
// wire (whether or not the sender listens).
class NackCollector : public Transport {
 public:
  explicit NackCollector(int sender_rtcp_port) : sender_rtcp_port_(sender_rtcp_port) {}
  bool SendRtp(const uint8_t*, size_t, const PacketOptions&) override { return true; }
  bool SendRtcp(const uint8_t* data, size_t length) override {
    socket_.SendTo(data, length, sender_rtcp_port_);
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t offset = 0; offset + 4 <= length;) {
      const size_t size = 4 * ((data[offset + 2] << 8 | data[offset + 3]) + 1);
      if (offset + size > length) break;
      const bool nack = data[offset + 1] == 205 && (data[offset] & 0x1F) == 1;
      for (size_t fci = offset + 12; nack && fci + 4 <= offset + size; fci += 4) {
        const uint16_t pid = static_cast<uint16_t>(data[fci] << 8 | data[fci + 1]);
        const uint16_t blp = static_cast<uint16_t>(data[fci + 2] << 8 | data[fci + 3]);
        pending_.insert(pid);
        for (int bit = 0; bit < 16; ++bit)
          if (blp & (1 << bit)) pending_.insert(static_cast<uint16_t>(pid + bit + 1));
      }
      if (data[offset + 1] == 206 && (data[offset] & 0x1F) == 1) ++plis_;
      offset += size;
    }
    return true;
  }
  int plis() {
    std::lock_guard<std::mutex> lock(mutex_);
    return plis_;
  }
  std::set<uint16_t> TakePending() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::set<uint16_t> taken;
    taken.swap(pending_);
    return taken;
  }

 private:
  const int sender_rtcp_port_;
  kiv_test::LoopbackUdpSocket socket_;
  std::mutex mutex_;
  std::set<uint16_t> pending_;
  int plis_ = 0;
};

struct Reception {
  size_t frames = 0;
  std::set<uint16_t> dropped;
  std::set<uint16_t> nacked;
  std::vector<std::string> md5;
  int plis_before_first_frame = 0;
  int rtp_port = 0;   // Ours.
  int rtcp_port = 0;  // The sender's.
};

// The sender's command line for our port and the port its RTCP reaches.
using SenderArgv = std::function<std::vector<std::string>(int port, int rtcp_port)>;

constexpr int kRedPayloadType = 97;
constexpr int kUlpfecPayloadType = 98;

// What the test link does between the sender and our stream.
struct Link {
  // Every `drop_every`th media packet (0: none) is lost.
  int drop_every = 0;
  // Packets before this RTP timestamp offset are never delivered.
  uint32_t skip_ticks = 0;
  // The sender wraps media in RED beside ULPFEC and our stream has NACK
  // off: only FEC can restore the lost packets.
  bool ulpfec = false;
  // The sender reads our RTCP and answers NACKs itself (RTX); otherwise the
  // link keeps the lost packets and answers them as RTX.
  bool sender_retransmits = false;
};

Reception Receive(const SenderArgv& argv, size_t expected_frames, const Link& link) {
  Reception run;
  std::unique_ptr<CallFactoryInterface> factory = CreateCallFactory(CallFactoryServices());
  std::unique_ptr<Call> call = factory->CreateCall(Call::Config());
  call->SetMediaNetworkState(CallMediaType::kVideo, 0);  // Up: our RTCP goes out.
  kiv_test::RecordingFrameSink sink;
  run.rtcp_port = kiv_test::FreeLoopbackPort();
  NackCollector rtcp(run.rtcp_port);
  VideoReceiveStream::Config config;
  config.rtp.remote_ssrc = kSenderSsrc;
  config.rtp.local_ssrc = 0x9999;
  config.rtp.rtx_ssrc = kRtxSsrc;
  config.rtp.rtx_payload_types[96] = 97;
  config.rtp.nack.rtp_history_ms = link.ulpfec ? 0 : 1000;
  if (link.ulpfec) {
    config.rtp.ulpfec.red_payload_type = kRedPayloadType;
    config.rtp.ulpfec.ulpfec_payload_type = kUlpfecPayloadType;
  }
  config.decoders.push_back({nullptr, 96, "H264", {}});
  config.renderer = &sink;
  config.rtcp_send_transport = &rtcp;
  config.disable_prerenderer_smoothing = true;
  VideoReceiveStream* stream = call->CreateVideoReceiveStream(config);
  EXPECT_NE(nullptr, stream);
  if (!stream) return run;
  stream->Start();

  kiv_test::LoopbackUdpSocket udp;
  run.rtp_port = udp.port();
  kiv_test::ChildProcess sender(argv(run.rtp_port, run.rtcp_port));
  EXPECT_TRUE(sender.started());
  MediaPacketReceiver* receiver = call->GetPacketReceiver();
  std::map<uint16_t, Bytes> lost;
  uint16_t rtx_seq = 1;
  int packets = 0;
  std::optional<uint32_t> first_timestamp;
  const int media_pt = link.ulpfec ? kRedPayloadType : 96;
  const int64_t deadline = rtc::TimeMillis() + kTimeoutMs;
  while (sink.count() < expected_frames && rtc::TimeMillis() < deadline) {
    Bytes packet;
    if (udp.Receive(&packet, 20) && packet.size() >= 12) {
      const uint32_t ssrc = static_cast<uint32_t>(packet[8]) << 24 | packet[9] << 16 |
                            packet[10] << 8 | packet[11];
      const bool rtcp_packet = packet[1] >= 200 && packet[1] <= 204;
      if (!rtcp_packet && ssrc == kSenderSsrc && (packet[1] & 0x7F) == media_pt) {
        const uint16_t seq = static_cast<uint16_t>(packet[2] << 8 | packet[3]);
        const uint32_t timestamp = static_cast<uint32_t>(packet[4]) << 24 | packet[5] << 16 |
                                   packet[6] << 8 | packet[7];
        if (!first_timestamp) first_timestamp = timestamp;
        if (timestamp - *first_timestamp < link.skip_ticks) continue;
        if (sink.count() == 0) run.plis_before_first_frame = rtcp.plis();
        // Under RED only the blocks of H.264 count as media (no CSRCs or
        // extensions from this sender: the block header follows the 12 bytes).
        const bool media = !link.ulpfec || (packet.size() > 12 && (packet[12] & 0x7F) == 96);
        if (link.drop_every > 0 && media && ++packets % link.drop_every == 0) {
          lost[seq] = packet;
          run.dropped.insert(seq);
          continue;
        }
      }
      receiver->DeliverPacket(CallMediaType::kVideo, packet.data(), packet.size(),
                              rtc::TimeMicros(), false);
    }
    for (uint16_t seq : rtcp.TakePending()) {
      run.nacked.insert(seq);
      const auto it = lost.find(seq);
      if (link.sender_retransmits || it == lost.end()) continue;
      const Bytes rtx = MakeRtxPacket(it->second, kRtxSsrc, 97, rtx_seq++);
      receiver->DeliverPacket(CallMediaType::kVideo, rtx.data(), rtx.size(), rtc::TimeMicros(),
                              false);
    }
  }
  stream->Stop();
  call->DestroyVideoReceiveStream(stream);
  run.frames = sink.count();
  for (const kiv_test::RecordingFrameSink::Record& record : sink.records())
    run.md5.push_back(kiv_test::Md5Hex(record.bytes));
  return run;
}

SenderArgv Ffmpeg(const std::string& path) {
  return [path](int port, int) {
    return std::vector<std::string>{"ffmpeg", "-nostdin", "-loglevel", "error", "-re", "-f",
                                    "h264", "-i", path, "-c", "copy", "-f", "rtp",
                                    "-payload_type", "96", "-ssrc", std::to_string(kSenderSsrc),
                                    "rtp://127.0.0.1:" + std::to_string(port) + "?pkt_size=1200"};
  };
}

// Makes a 352x288 x264 file of `frames` pictures in `dir` (its path in
// `path`) and answers ffmpeg's md5 of each decoded picture.
std::vector<std::string> X264FileMd5(const std::string& dir, int frames,
                                     const std::vector<std::string>& x264_args, std::string* path) {
  *path = kiv_test::MakeX264Stream(dir, "in.h264", "352x288", frames, x264_args);
  if (path->empty()) return {};
  std::vector<std::string> md5s = kiv_test::FrameMd5(*path);
  for (std::string& md5 : md5s) md5.erase(0, md5.find_first_not_of(' '));
  return md5s;
}

class VideoReceiveInteropTest : public ::testing::TestWithParam<int> {};

// Plain and with every 20th packet lost: our NACKs name exactly the lost
// packets, and every decoded picture equals ffmpeg's decoding of the file.
TEST_P(VideoReceiveInteropTest, FfmpegRtpDecodesToTheFileFrames) {
  if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "x264, ffmpeg or ffprobe missing";
  kiv_test::ScopedTempDir dir;
  std::string path;
  const std::vector<std::string> expected = X264FileMd5(
      dir.path(), 60, {"--keyint", "30", "--bframes", "0", "--profile", "baseline", "--slices", "2"},
      &path);
  ASSERT_EQ(60u, expected.size());

  Link link;
  link.drop_every = GetParam();
  const Reception run = Receive(Ffmpeg(path), expected.size(), link);
  ASSERT_EQ(expected.size(), run.frames);
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(expected[i], run.md5[i]) << "frame " << i;
  if (GetParam() > 0) {
    EXPECT_GE(run.dropped.size(), 5u);
    EXPECT_EQ(run.dropped, run.nacked);
  } else {
    EXPECT_TRUE(run.nacked.empty());
  }
}

// x264's file in Matroska, so that GStreamer has the frames' times.
std::string MatroskaCopy(const std::string& path) {
  const std::string mkv = path + ".mkv";
  kiv_test::RunTool({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "h264", "-framerate",
                     "25", "-i", path, "-c", "copy", mkv});
  return mkv;
}

SenderArgv Gstreamer(const std::string& mode, const std::string& mkv) {
  return [mode, mkv](int port, int rtcp_port) {
    std::vector<std::string> argv = {"/usr/bin/python3", kiv_test::FixturePath("gst_video_rtp.py"),
                                     mode, mkv, std::to_string(port)};
    if (mode == "pay264rtx") argv.push_back(std::to_string(rtcp_port));
    argv.push_back(std::to_string(kSenderSsrc));
    if (mode == "pay264rtx") argv.push_back(std::to_string(kRtxSsrc));
    return argv;
  };
}

// A private network namespace whose loopback tshark watches.
class WireTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "x264, ffmpeg or ffprobe missing";
    if (!kiv_test::TsharkCapture::Available()) GTEST_SKIP() << "tshark is not installed";
    namespace_ = std::make_unique<kiv_test::ScopedNetNamespace>();
    if (!namespace_->ok()) GTEST_SKIP() << namespace_->error();
    ASSERT_TRUE(namespace_->Run({"ip", "link", "set", "lo", "up"}));
    capture_ = std::make_unique<kiv_test::TsharkCapture>("lo", dir_.File("lo.pcapng"), "127.0.0.1");
    ASSERT_TRUE(capture_->started()) << capture_->error();
  }
  // The NACKed sequence numbers and PLI times (ms) tshark reads from our
  // RTCP to `rtcp_port`.
  std::set<uint16_t> WireNacks(int rtcp_port) {
    std::set<uint16_t> seqs;
    for (const std::vector<std::string>& row : capture_->FieldTable(
             "rtcp.rtpfb.fmt == 1 && !icmp", {"rtcp.rtpfb.nack_pid", "rtcp.rtpfb.nack_blp"},
             {"udp.port==" + std::to_string(rtcp_port) + ",rtcp"})) {
      std::vector<std::string> pids = Split(row[0]), blps = Split(row[1]);
      for (size_t i = 0; i < pids.size() && i < blps.size(); ++i) {
        const uint16_t pid = static_cast<uint16_t>(std::stoul(pids[i], nullptr, 0));
        const unsigned blp = std::stoul(blps[i], nullptr, 0);
        seqs.insert(pid);
        for (int bit = 0; bit < 16; ++bit)
          if (blp & (1u << bit)) seqs.insert(static_cast<uint16_t>(pid + bit + 1));
      }
    }
    return seqs;
  }
  static std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, ',');) parts.push_back(part);
    return parts;
  }

  kiv_test::ScopedTempDir dir_;
  std::unique_ptr<kiv_test::ScopedNetNamespace> namespace_;
  std::unique_ptr<kiv_test::TsharkCapture> capture_;
};

using VideoReceiveWireTest = WireTest;

// GStreamer's rtph264pay (parameter sets before every IDR slice) through
// rtpbin with rtprtxsend, every 20th media packet lost on our side of the
// wire: tshark sees our NACKs name exactly the lost packets and GStreamer's
// RTX answer each, and every picture equals ffmpeg's decoding of the file.
TEST_F(VideoReceiveWireTest, GstreamerRetransmitsWhatOurNacksName) {
  std::string path;
  const std::vector<std::string> expected = X264FileMd5(
      dir_.path(), 60, {"--keyint", "30", "--bframes", "0", "--profile", "baseline", "--slices", "2"},
      &path);
  ASSERT_EQ(60u, expected.size());
  Link link;
  link.drop_every = 20;
  link.sender_retransmits = true;
  const Reception run = Receive(Gstreamer("pay264rtx", MatroskaCopy(path)), expected.size(), link);
  ASSERT_TRUE(capture_->Stop());
  ASSERT_EQ(expected.size(), run.frames);
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(expected[i], run.md5[i]) << "frame " << i;
  EXPECT_GE(run.dropped.size(), 5u);
  EXPECT_EQ(run.dropped, run.nacked);
  EXPECT_EQ(run.dropped, WireNacks(run.rtcp_port));
  // RTX payloads begin with the original sequence number.
  std::set<uint16_t> resent;
  for (const std::string& payload :
       capture_->Fields("rtp.ssrc == " + std::to_string(kRtxSsrc) + " && rtp.p_type == 97",
                        {"rtp.payload"}, {"udp.port==" + std::to_string(run.rtp_port) + ",rtp"})) {
    if (payload.size() >= 4) resent.insert(static_cast<uint16_t>(std::stoul(payload.substr(0, 4), nullptr, 16)));
  }
  EXPECT_EQ(run.dropped, resent);
}

// Joining ffmpeg's stream mid-GOP: tshark sees our PLIs about every 500 ms
// until the first key frame decodes (ICMP's copies of them left out: ffmpeg
// does not listen).
TEST_F(VideoReceiveWireTest, PlisEveryHalfSecondUntilTheFirstKeyFrame) {
  std::string path;
  const std::vector<std::string> expected = X264FileMd5(
      dir_.path(), 75, {"--keyint", "50", "--min-keyint", "50", "--no-scenecut", "--bframes", "0"},
      &path);
  ASSERT_EQ(75u, expected.size());
  Link link;
  link.skip_ticks = 20 * 3000;  // ffmpeg stamps 30 frames a second: 0-19 never arrive.
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  const Reception run = Receive(Ffmpeg(path), 25, link);
  ASSERT_TRUE(capture_->Stop());
  ASSERT_EQ(25u, run.frames);
  for (size_t i = 0; i < 25; ++i) EXPECT_EQ(expected[50 + i], run.md5[i]) << "frame " << 50 + i;
  EXPECT_GE(run.plis_before_first_frame, 2);
  // Each wait without a decodable frame says so before its request.
  const int waits = log.Count("No decodable frame in 500 ms,  ssrc ");
  EXPECT_GE(waits, 2);
  EXPECT_EQ(waits, log.Count(",requesting keyframe."));
  std::vector<double> times;
  for (const std::string& time :
       capture_->Fields("rtcp.psfb.fmt == 1 && !icmp", {"frame.time_relative"},
                        {"udp.port==" + std::to_string(run.rtcp_port) + ",rtcp"}))
    times.push_back(std::stod(time));
  ASSERT_GE(times.size(), 2u) << "30 undecodable frames take 1.2 s";
  for (size_t i = 1; i < times.size(); ++i) {
    // One request per 500 ms wait; the packets' own key-frame request may
    // come beside the first.
    if (i > 1) EXPECT_NEAR(0.5, times[i] - times[i - 1], 0.15) << i;
  }
}

// GStreamer's rtph264pay through rtpulpfecenc and rtpredenc, every 20th
// media packet lost and NACK off: our ULPFEC receiver rebuilds each lost
// packet and every picture equals ffmpeg's decoding of the file.
TEST(VideoReceiveInteropUlpfecTest, GstreamerUlpfecRestoresLostPacketsWithoutNack) {
  if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "x264, ffmpeg or ffprobe missing";
  kiv_test::ScopedTempDir dir;
  std::string path;
  const std::vector<std::string> expected = X264FileMd5(
      dir.path(), 60, {"--keyint", "30", "--bframes", "0", "--profile", "baseline", "--slices", "2"},
      &path);
  ASSERT_EQ(60u, expected.size());
  Link link;
  link.drop_every = 20;
  link.ulpfec = true;
  const Reception run = Receive(Gstreamer("pay264fec", MatroskaCopy(path)), expected.size(), link);
  ASSERT_EQ(expected.size(), run.frames);
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(expected[i], run.md5[i]) << "frame " << i;
  EXPECT_GE(run.dropped.size(), 5u);
  EXPECT_TRUE(run.nacked.empty());
}

// x264 with an access unit delimiter before every picture, which ffmpeg
// sends in a packet of its own: each delimiter joins its frame, so every
// delta frame follows the one before and decodes.
TEST(VideoReceiveInteropDelimiterTest, DelimiterPacketsJoinTheirFrames) {
  if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "x264, ffmpeg or ffprobe missing";
  kiv_test::ScopedTempDir dir;
  std::string path;
  const std::vector<std::string> expected = X264FileMd5(
      dir.path(), 40, {"--keyint", "20", "--bframes", "0", "--aud"}, &path);
  ASSERT_EQ(40u, expected.size());
  const Reception run = Receive(Ffmpeg(path), expected.size(), Link());
  ASSERT_EQ(expected.size(), run.frames);
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(expected[i], run.md5[i]) << "frame " << i;
}

INSTANTIATE_TEST_SUITE_P(Loss, VideoReceiveInteropTest, ::testing::Values(0, 20));

}  // namespace
}  // namespace webrtc
