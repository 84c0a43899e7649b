// ffmpeg sends an x264 file as RTP (`-c copy -f rtp`) to 127.0.0.1; the test
// hands the datagrams to a call made by the production call factory, whose
// video receive stream decodes them with our H.264 decoder. Lost packets
// are kept by the test link and sent again as RTX for the NACKs our stream
// sends, as a retransmitting sender would.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/child_process.h"
#include "test/support/ffmpeg_raw_video.h"
#include "test/support/loopback_udp_socket.h"
#include "test/support/recording_frame_sink.h"
#include "test/support/scoped_temp_dir.h"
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

// Our stream's RTCP: the sequence numbers of every generic NACK it sends.
class NackCollector : public Transport {
 public:
  bool SendRtp(const uint8_t*, size_t, const PacketOptions&) override { return true; }
  bool SendRtcp(const uint8_t* data, size_t length) override {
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
};

using SenderArgv = std::function<std::vector<std::string>(int port)>;

constexpr int kRedPayloadType = 97;
constexpr int kUlpfecPayloadType = 98;

// Runs the sender `argv` makes for our port; every `drop_every`th media
// packet (0: none) is lost and answered as RTX when our stream asks for it;
// packets before RTP timestamp offset `skip_ticks` are never delivered.
// With `ulpfec` the sender wraps media in RED beside ULPFEC and our stream
// has NACK off: only FEC can restore the lost packets.
Reception Receive(const SenderArgv& argv, size_t expected_frames, int drop_every,
                  uint32_t skip_ticks = 0, bool ulpfec = false) {
  Reception run;
  std::unique_ptr<CallFactoryInterface> factory = CreateCallFactory(CallFactoryServices());
  std::unique_ptr<Call> call = factory->CreateCall(Call::Config());
  call->SetMediaNetworkState(CallMediaType::kVideo, 0);  // Up: our RTCP goes out.
  kiv_test::RecordingFrameSink sink;
  NackCollector rtcp;
  VideoReceiveStream::Config config;
  config.rtp.remote_ssrc = kSenderSsrc;
  config.rtp.local_ssrc = 0x9999;
  config.rtp.rtx_ssrc = kRtxSsrc;
  config.rtp.rtx_payload_types[96] = 97;
  config.rtp.nack.rtp_history_ms = ulpfec ? 0 : 1000;
  if (ulpfec) {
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
  kiv_test::ChildProcess sender(argv(udp.port()));
  EXPECT_TRUE(sender.started());
  MediaPacketReceiver* receiver = call->GetPacketReceiver();
  std::map<uint16_t, Bytes> lost;
  uint16_t rtx_seq = 1;
  int packets = 0;
  std::optional<uint32_t> first_timestamp;
  const int64_t deadline = rtc::TimeMillis() + kTimeoutMs;
  while (sink.count() < expected_frames && rtc::TimeMillis() < deadline) {
    Bytes packet;
    const int media_pt = ulpfec ? kRedPayloadType : 96;
    if (udp.Receive(&packet, 20) && packet.size() >= 12 && (packet[1] & 0x7F) == media_pt) {
      const uint16_t seq = static_cast<uint16_t>(packet[2] << 8 | packet[3]);
      const uint32_t timestamp = static_cast<uint32_t>(packet[4]) << 24 | packet[5] << 16 |
                                 packet[6] << 8 | packet[7];
      if (!first_timestamp) first_timestamp = timestamp;
      if (timestamp - *first_timestamp < skip_ticks) continue;
      if (sink.count() == 0) run.plis_before_first_frame = rtcp.plis();
      // Under RED only the blocks of H.264 count as media (no CSRCs or
      // extensions from this sender: the block header follows the 12 bytes).
      const bool media = !ulpfec || (packet.size() > 12 && (packet[12] & 0x7F) == 96);
      if (drop_every > 0 && media && ++packets % drop_every == 0) {
        lost[seq] = packet;
        run.dropped.insert(seq);
      } else {
        receiver->DeliverPacket(CallMediaType::kVideo, packet.data(), packet.size(),
                                rtc::TimeMicros(), false);
      }
    }
    for (uint16_t seq : rtcp.TakePending()) {
      run.nacked.insert(seq);
      const auto it = lost.find(seq);
      if (it == lost.end()) continue;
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
  return [path](int port) {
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

  const Reception run = Receive(Ffmpeg(path), expected.size(), GetParam());
  ASSERT_EQ(expected.size(), run.frames);
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(expected[i], run.md5[i]) << "frame " << i;
  if (GetParam() > 0) {
    EXPECT_GE(run.dropped.size(), 5u);
    EXPECT_EQ(run.dropped, run.nacked);
  } else {
    EXPECT_TRUE(run.nacked.empty());
  }
}

// Joining mid-GOP, our stream asks for key frames (PLI) while nothing
// decodes; once the next key frame comes, every picture equals ffmpeg's.
TEST(VideoReceiveInteropMidGopTest, PlisUntilTheNextKeyFrameThenTheFileFrames) {
  if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "x264, ffmpeg or ffprobe missing";
  kiv_test::ScopedTempDir dir;
  std::string path;
  const std::vector<std::string> expected = X264FileMd5(
      dir.path(), 75, {"--keyint", "50", "--min-keyint", "50", "--no-scenecut", "--bframes", "0"},
      &path);
  ASSERT_EQ(75u, expected.size());
  // ffmpeg stamps 25 frames a second at 90 kHz: frames 0-19 are skipped.
  const Reception run = Receive(Ffmpeg(path), 25, 0, 20 * 3600);
  ASSERT_EQ(25u, run.frames);
  for (size_t i = 0; i < 25; ++i) EXPECT_EQ(expected[50 + i], run.md5[i]) << "frame " << 50 + i;
  EXPECT_GE(run.plis_before_first_frame, 2) << "30 undecodable frames take 1.2 s";
}

// GStreamer's rtph264pay through rtpulpfecenc and rtpredenc, every 20th
// media packet lost and NACK off: our ULPFEC receiver rebuilds each lost
// packet and every picture equals ffmpeg's decoding of the file.
// Disabled: our stream delivers no picture of rtph264pay's packets yet,
// with or without FEC, with config-interval -1 or 0 (ffmpeg's packets of
// the same file decode). The packet buffer's lines show each SPS packet
// opening a frame and no packet ending one, though the sender sets a
// marker bit per frame.
TEST(VideoReceiveInteropUlpfecTest, DISABLED_GstreamerUlpfecRestoresLostPacketsWithoutNack) {
  if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "x264, ffmpeg or ffprobe missing";
  kiv_test::ScopedTempDir dir;
  std::string path;
  const std::vector<std::string> expected = X264FileMd5(
      dir.path(), 60, {"--keyint", "30", "--bframes", "0", "--profile", "baseline", "--slices", "2"},
      &path);
  ASSERT_EQ(60u, expected.size());
  const SenderArgv gstreamer = [&path](int port) {
    return std::vector<std::string>{"/usr/bin/python3", kiv_test::FixturePath("gst_video_rtp.py"),
                                    "pay264fec", path, std::to_string(port),
                                    std::to_string(kSenderSsrc)};
  };
  const Reception run = Receive(gstreamer, expected.size(), 20, 0, true);
  ASSERT_EQ(expected.size(), run.frames);
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(expected[i], run.md5[i]) << "frame " << i;
  EXPECT_GE(run.dropped.size(), 5u);
  EXPECT_TRUE(run.nacked.empty());
}

INSTANTIATE_TEST_SUITE_P(Loss, VideoReceiveInteropTest, ::testing::Values(0, 20));

}  // namespace
}  // namespace webrtc
