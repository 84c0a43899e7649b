#include "webrtc/call/video_receive_stream_impl.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/api/call_server_switches.h"
#include "webrtc/call/h264_rtp_packets_for_test.h"
#include "webrtc/call/rtp_stream_receiver_controller.h"
#include "webrtc/modules/video_coding/test/fake_video_codecs.h"

namespace webrtc {
namespace {

class ModuleSet : public ProcessThread {
 public:
  void Start() override {}
  void Stop() override {}
  void WakeUp(Module*) override {}
  void PostTask(std::unique_ptr<rtc::QueuedTask>) override {}
  void RegisterModule(Module*, const rtc::Location&) override { ++registered; }
  void DeRegisterModule(Module*) override { ++deregistered; }
  int registered = 0;
  int deregistered = 0;
};

class VideoReceiveStreamImplTest : public ::testing::Test {
 protected:
  VideoReceiveStreamImplTest() : decoder_(&counts_) {
    config_.rtp.remote_ssrc = 0x1234;
    config_.rtp.local_ssrc = 0x9999;
    config_.decoders.push_back({&decoder_, 96, "H264", {}});
    deps_.receiver_controller = &controller_;
    deps_.process_thread = &process_thread_;
  }

  RtpStreamReceiverController controller_;
  ModuleSet process_thread_;
  FakeCodecCounts counts_;
  FakeVideoDecoder decoder_;
  VideoReceiveStream::Config config_;
  internal::VideoReceiveStream::Dependencies deps_;
};

// A remote description with two decoders on one payload type, or a decoder
// entry naming no codec we can make, is refused with a line.
TEST_F(VideoReceiveStreamImplTest, DuplicateOrMissingDecodersAreRefused) {
  struct Case {
    VideoReceiveStream::Config::Decoder second;
    const char* line;
  } cases[] = {{{&decoder_, 96, "H264", {}}, "Duplicate payload type (96) for different decoders."},
               {{nullptr, 98, "VP8", {}}, "VideoReceiveStream: no decoder for payload type 98"}};
  for (const Case& c : cases) {
    kiv_test::CapturingLogSink log(rtc::LS_ERROR);
    VideoReceiveStream::Config config = config_;
    config.decoders.push_back(c.second);
    EXPECT_EQ(nullptr, internal::VideoReceiveStream::Create(config, deps_));
    EXPECT_EQ(1, log.Count(c.line)) << c.line;
  }
  EXPECT_NE(nullptr, internal::VideoReceiveStream::Create(config_, deps_));
}

// Start twice starts once; Stop and Start again run the stream again.
TEST_F(VideoReceiveStreamImplTest, StartTwiceStartsOnceAndRestarts) {
  std::unique_ptr<internal::VideoReceiveStream> stream =
      internal::VideoReceiveStream::Create(config_, deps_);
  ASSERT_NE(nullptr, stream);
  const int at_construction = process_thread_.registered;
  stream->Start();
  stream->Start();
  EXPECT_EQ(at_construction + 1, process_thread_.registered) << "the video receiver, once";
  stream->Stop();
  stream->Start();
  EXPECT_EQ(at_construction + 2, process_thread_.registered);
  stream->Stop();
}

// Without a sender report the sync information is none, unless
// enable_avsync_opt lets it through with zero NTP fields.
TEST_F(VideoReceiveStreamImplTest, SyncInfoBeforeAnySenderReport) {
  std::unique_ptr<internal::VideoReceiveStream> stream =
      internal::VideoReceiveStream::Create(config_, deps_);
  ASSERT_NE(nullptr, stream);
  EXPECT_FALSE(stream->GetSyncInfo().has_value()) << "no packet yet";
  stream->Start();
  std::vector<uint8_t> nal = {0x41, 0x9a, 0x55, 0x55};
  // The first packet opens the stream's statistics; the second is in order.
  for (uint16_t seq = 1; seq <= 2; ++seq) {
    const std::vector<uint8_t> packet = MakeRtpPacket(0x1234, 96, seq, 90000 * seq, true, nal);
    rtp::ReceivedPacket parsed;
    ASSERT_TRUE(parsed.Parse(packet.data(), packet.size()));
    controller_.OnRtpPacket(parsed);
  }
  std::atomic<bool>& avsync_opt = GetCallServerSwitches().enable_avsync_opt;
  const bool saved = avsync_opt;
  for (const bool on : {false, true}) {
    avsync_opt = on;
    const std::optional<SyncableStream::Info> info = stream->GetSyncInfo();
    EXPECT_EQ(on, info.has_value());
    if (info) {
      EXPECT_EQ(180000u, info->latest_received_capture_timestamp);
      EXPECT_EQ(0u, info->capture_time_ntp_secs);
      EXPECT_EQ(0u, info->capture_time_ntp_frac);
    }
  }
  avsync_opt = saved;
  stream->Stop();
}

}  // namespace
}  // namespace webrtc
