#include "webrtc/call/video_receive_stream_impl.h"

#include <fcntl.h>
#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/recorded_trace_events.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/video_tools.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/api/video/i420_buffer.h"
#include "webrtc/api/call_server_switches.h"
#include "webrtc/call/h264_rtp_packets_for_test.h"
#include "webrtc/call/rtp_stream_receiver_controller.h"
#include "webrtc/modules/video_coding/test/fake_video_codecs.h"
#include "webrtc/modules/video_coding/test/x264_access_units.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/task_queue.h"
#include "webrtc/system_wrappers/include/metrics.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

// In place before the decoding thread looks its trace category up.
const bool kReceiveStreamTraceHooks = kiv_test::InstallTraceRecordingHooks();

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

  // Two one-packet delta frames, one second apart in RTP time: the first
  // opens the stream's statistics, the second is in order.
  void DeliverTwoDeltaPackets() {
    const std::vector<uint8_t> nal = {0x41, 0x9a, 0x55, 0x55};
    for (uint16_t seq = 1; seq <= 2; ++seq)
      DeliverPacket(MakeRtpPacket(0x1234, 96, seq, 90000 * seq, true, nal));
  }

  void DeliverPacket(const std::vector<uint8_t>& packet) {
    rtp::ReceivedPacket parsed;
    ASSERT_TRUE(parsed.Parse(packet.data(), packet.size()));
    controller_.OnRtpPacket(parsed);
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
  DeliverTwoDeltaPackets();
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

// The delay the sync information reports is the one the frames get: a
// minimum playout delay the synchroniser asked for reads back in its next
// round, and none asked leaves the receiver's own delay (jitter, decode
// and the 10 ms render delay).
TEST_F(VideoReceiveStreamImplTest, SyncInfoCarriesTheMinimumPlayoutDelayAskedFor) {
  std::unique_ptr<internal::VideoReceiveStream> stream =
      internal::VideoReceiveStream::Create(config_, deps_);
  ASSERT_NE(nullptr, stream);
  stream->Start();
  DeliverTwoDeltaPackets();
  std::atomic<bool>& avsync_opt = GetCallServerSwitches().enable_avsync_opt;
  const bool saved = avsync_opt;
  avsync_opt = true;
  for (const int asked_ms : {0, 150, 40}) {
    stream->SetMinimumPlayoutDelay(asked_ms);
    const std::optional<SyncableStream::Info> info = stream->GetSyncInfo();
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(std::max(asked_ms, 10), info->current_delay_ms) << asked_ms;
  }
  avsync_opt = saved;
  stream->Stop();
}

// The extended snapshot carries the packet tracker's summary once its
// window has matured (3 s): here every packet came plain without a
// transport-wide number, and one in ten never came.
TEST_F(VideoReceiveStreamImplTest, ExtendedSnapshotCarriesThePacketSummary) {
  SimulatedClock clock(1000000);
  deps_.clock = &clock;
  std::unique_ptr<internal::VideoReceiveStream> stream =
      internal::VideoReceiveStream::Create(config_, deps_);
  ASSERT_NE(nullptr, stream);
  stream->Start();
  EXPECT_EQ(0, stream->GetStatsWithPacketSummary().packet_window_length) << "no window yet";
  const std::vector<uint8_t> nal = {0x41, 0x9a, 0x55, 0x55};
  for (uint16_t seq = 1; seq <= 40; ++seq) {
    clock.AdvanceTimeMilliseconds(10);
    if (seq % 10 == 5) continue;
    const std::vector<uint8_t> packet = MakeRtpPacket(0x1234, 96, seq, 3000 * seq, true, nal);
    rtp::ReceivedPacket parsed;
    ASSERT_TRUE(parsed.Parse(packet.data(), packet.size()));
    controller_.OnRtpPacket(parsed);
  }
  clock.AdvanceTimeMilliseconds(4000);
  const VideoReceiveStream::Stats stats = stream->GetStatsWithPacketSummary();
  stream->Stop();
  EXPECT_GT(stats.packet_window_length, 0);
  EXPECT_FLOAT_EQ(0, stats.plain_packet_share);
  EXPECT_NEAR(0.9, stats.unnumbered_packet_share, 0.03);
  EXPECT_NEAR(0.1, stats.without_any_share, 0.03);
}

// The decoding thread's waits and its key-frame rule after a wait without
// frame: 500 ms before the first decode, 1500 ms after, the fast interval
// while i_op_enable_ holds; no request while inactive (5 s without
// packets) or within 500 ms of a key-frame packet.
TEST(VideoReceiveStreamDecodeRulesTest, WaitsAndKeyFrameRequests) {
  using Stream = internal::VideoReceiveStream;
  const bool saved_enable = KivGlobalConfig::i_op_enable_;
  const int saved_interval = KivGlobalConfig::i_op_fast_i_interval_;
  KivGlobalConfig::i_op_enable_ = false;
  EXPECT_EQ(500, Stream::DecodeWaitMs(true));
  EXPECT_EQ(1500, Stream::DecodeWaitMs(false));
  KivGlobalConfig::i_op_enable_ = true;
  KivGlobalConfig::i_op_fast_i_interval_ = 200;
  EXPECT_EQ(200, Stream::DecodeWaitMs(true));
  EXPECT_EQ(1500, Stream::DecodeWaitMs(false));
  KivGlobalConfig::i_op_enable_ = saved_enable;
  KivGlobalConfig::i_op_fast_i_interval_ = saved_interval;

  struct Case {
    std::optional<int64_t> last_packet_ms, last_key_ms;
    bool inactive, wanted;
  };
  constexpr int64_t kNow = 100000;
  const Case kCases[] = {
      {std::nullopt, std::nullopt, true, false},       // Nothing ever came.
      {kNow - 5000, std::nullopt, true, false},        // 5 s without packets.
      {kNow - 4999, std::nullopt, false, true},
      {kNow - 10, kNow - 499, false, false},           // A key-frame packet just came.
      {kNow - 10, kNow - 500, false, true},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.inactive, Stream::StreamInactive(kNow, c.last_packet_ms));
    EXPECT_EQ(c.wanted, Stream::KeyFrameWanted(kNow, c.last_packet_ms, c.last_key_ms));
  }
}

// The text of the constructor's line: every field in order, the codec
// parameters in key order, each followed by one blank.
TEST_F(VideoReceiveStreamImplTest, ConfigurationText) {
  VideoReceiveStream::Config config = config_;
  config.decoders[0].codec_params = {{"profile-level-id", "42e01f"}, {"level-asymmetry-allowed", "1"}};
  config.rtp.rtx_ssrc = 0x5678;
  config.rtp.rtx_payload_types[96] = 97;
  config.rtp.nack.rtp_history_ms = 1000;
  config.rtp.extensions.push_back({"urn:ietf:params:rtp-hdrext:toffset", 2});
  config.sync_group = "av";
  EXPECT_EQ("{decoders: [{decoder: (VideoDecoder), payload_type: 96, payload_name: H264, "
            "codec_params: {level-asymmetry-allowed: 1 profile-level-id: 42e01f }}], "
            "rtp: {remote_ssrc: 4660, local_ssrc: 39321, rtcp_mode: RtcpMode::kCompound, "
            "rtcp_xr: {receiver_reference_time_report: off}, remb: off, transport_cc: off, "
            "nack: {rtp_history_ms: 1000}, ulpfec: " + config.rtp.ulpfec.ToString() +
                ", rsfec: " + config.rtp.rsfec.ToString() +
                ", rtx_ssrc: 22136, rtx_payload_types: {96 (apt) -> 97 (pt), }, extensions: [" +
                config.rtp.extensions[0].ToString() +
                "]}, renderer: nullptr, render_delay_ms: 10, sync_group: av, "
                "pre_decode_callback: nullptr, target_delay_ms: 0}",
            config.ToString());
  config.rtp.rtcp_mode = RtcpMode::kOff;
  config.sync_group.clear();
  const std::string text = config.ToString();
  EXPECT_NE(std::string::npos, text.find("rtcp_mode: RtcpMode::kReducedSize"));
  EXPECT_EQ(std::string::npos, text.find("sync_group"));
}

// The render timing tools see the rendered pictures only while log
// printing is on: then the second picture writes the summary.
TEST_F(VideoReceiveStreamImplTest, RenderTimingToolsOnlyWhileLogPrinting) {
  config_.track_label = "quorix_video_camera";
  for (const bool log_print : {false, true}) {
    GlobalConfigRecord record;
    record.log_print = log_print;
    KivGlobalConfig::SetConfig(&record);
    kiv_test::CapturingLogSink log(rtc::LS_VERBOSE);
    std::unique_ptr<internal::VideoReceiveStream> stream =
        internal::VideoReceiveStream::Create(config_, deps_);
    ASSERT_NE(nullptr, stream);
    for (uint32_t timestamp : {3000u, 6000u})
      stream->OnFrame(VideoFrame(I420Buffer::Create(16, 16), timestamp, 0, kVideoRotation_0));
    EXPECT_EQ(log_print ? 1 : 0,
              log.Count("ssrc::4660,track_id::quorix_video_camera,TIMEC count:1,"))
        << log_print;
  }
  GlobalConfigRecord defaults;
  KivGlobalConfig::SetConfig(&defaults);
}

// Every rendered camera picture reports a sync offset, unknown (2147483647,
// frequency 0) without an audio stream; the screen share reports none. The
// end-of-call report shows it: the offsets average to the unknown value
// (at the histogram's top), and 80 s of frequency 0 count as the largest
// frequency offset.
TEST_F(VideoReceiveStreamImplTest, SyncOffsetOfCameraWithoutAudioAndScreenShare) {
  metrics::Enable();
  for (const char* label : {"quorix_video_camera", "quorix_video_screen_share"}) {
    metrics::Reset();
    const bool camera = std::string(label) == "quorix_video_camera";
    SimulatedClock clock(1000000);
    deps_.clock = &clock;
    config_.track_label = label;
    std::unique_ptr<internal::VideoReceiveStream> stream =
        internal::VideoReceiveStream::Create(config_, deps_);
    ASSERT_NE(nullptr, stream);
    for (uint32_t n = 1; n <= 400; ++n) {
      clock.AdvanceTimeMilliseconds(201);
      stream->OnFrame(VideoFrame(I420Buffer::Create(16, 16), 3000 * n, 0, kVideoRotation_0));
    }
    EXPECT_EQ(2147483647, stream->GetStats().sync_offset_ms) << label;
    stream.reset();
    EXPECT_EQ(camera ? 1 : 0, metrics::NumSamples("WebRTC.Video.AVSyncOffsetInMs")) << label;
    EXPECT_EQ(camera ? 1 : 0, metrics::NumEvents("WebRTC.Video.RtpToNtpFreqOffsetInKhz", 10000))
        << label;
    EXPECT_EQ(camera ? 1 : 0, metrics::NumEvents("WebRTC.Video.AVSyncOffsetInMs", 10000)) << label;
  }
  metrics::Reset();
}

class CountingFrameObserver : public EncodedFrameObserver {
 public:
  void OnEncodeTiming(int64_t, int) override {}
  void EncodedFrameCallback(const EncodedFrame& frame) override {
    std::lock_guard<std::mutex> lock(mutex_);
    frames_.emplace_back(frame.data, frame.data + frame.length);
    key_.push_back(frame.frame_type == VideoFrameType::kKey);
    policies_.push_back(sched_getscheduler(0));
    seen_.notify_all();
  }
  bool WaitFor(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return seen_.wait_for(lock, std::chrono::seconds(20), [&] { return frames_.size() >= count; });
  }
  std::vector<std::vector<uint8_t>> frames() {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
  }
  std::vector<bool> key() {
    std::lock_guard<std::mutex> lock(mutex_);
    return key_;
  }
  // The scheduling policy of the thread that saw each frame.
  std::vector<int> policies() {
    std::lock_guard<std::mutex> lock(mutex_);
    return policies_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable seen_;
  std::vector<std::vector<uint8_t>> frames_;
  std::vector<bool> key_;
  std::vector<int> policies_;
};

// x264's access units over RTP: the pre-decode callback sees each frame
// before it is decoded, and the recording holds the same frames as IVF.
TEST_F(VideoReceiveStreamImplTest, PreDecodeCallbackAndRecordingSeeEveryFrame) {
  if (!HaveX264Tools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  const std::vector<std::vector<uint8_t>> units =
      MakeX264AccessUnits(5, "176x144", "--keyint 10 --bframes 0");
  ASSERT_EQ(5u, units.size());
  CountingFrameObserver observer;
  config_.pre_decode_callback = &observer;
  std::unique_ptr<internal::VideoReceiveStream> stream =
      internal::VideoReceiveStream::Create(config_, deps_);
  ASSERT_NE(nullptr, stream);
  kiv_test::ScopedTempDir dir;
  const std::string path = dir.File("received.ivf");
  const int file = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
  ASSERT_GE(file, 0);
  stream->SetEncodedFrameRecording(file, 0);
  stream->Start();
  H264RtpPacketizer packetizer(0x1234, 96, 100);
  for (size_t i = 0; i < units.size(); ++i) {
    for (const std::vector<uint8_t>& packet :
         packetizer.Packetize(units[i], static_cast<uint32_t>(3000 * i), 1000))
      DeliverPacket(packet);
  }
  ASSERT_TRUE(observer.WaitFor(units.size()));
  // The decode thread records a frame right after its pre-decode callback:
  // stopping the stream (which ends that thread) lets the last one in.
  stream->Stop();
  stream->SetEncodedFrameRecording(-1, 0);  // Closes the file.
  const std::vector<std::vector<uint8_t>> seen = observer.frames();
  EXPECT_EQ((std::vector<bool>{true, false, false, false, false}), observer.key());
  EXPECT_EQ(seen, kiv_test::ReadIvfFrames(path));
  for (size_t i = 0; i < units.size(); ++i) EXPECT_FALSE(seen[i].empty()) << i;
}

// Started from a real-time thread where the process may use one, the
// decoding thread still runs at ordinary scheduling, below the network.
TEST_F(VideoReceiveStreamImplTest, DecodesAtOrdinarySchedulingWhereRealTimeIsAllowed) {
  if (!HaveX264Tools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  const std::vector<std::vector<uint8_t>> units = MakeX264AccessUnits(1, "176x144", "--bframes 0");
  ASSERT_EQ(1u, units.size());
  CountingFrameObserver observer;
  config_.pre_decode_callback = &observer;
  std::unique_ptr<internal::VideoReceiveStream> stream =
      internal::VideoReceiveStream::Create(config_, deps_);
  ASSERT_NE(nullptr, stream);
  int starter_policy = -1;
  {
    rtc::TaskQueue starter("Starter");
    rtc::Event started(false, false);
    starter.PostTask([&] {
      starter_policy = sched_getscheduler(0);
      stream->Start();
      started.Set();
    });
    ASSERT_TRUE(started.Wait(10000));
  }
  if (starter_policy != SCHED_FIFO) {
    stream->Stop();
    GTEST_SKIP() << "this process may not use real-time priority";
  }
  H264RtpPacketizer packetizer(0x1234, 96, 100);
  for (const std::vector<uint8_t>& packet : packetizer.Packetize(units[0], 0, 1000))
    DeliverPacket(packet);
  ASSERT_TRUE(observer.WaitFor(1));
  stream->Stop();
  EXPECT_EQ(std::vector<int>{SCHED_OTHER}, observer.policies());
}

// Each round of the decoding thread is one trace event, the last one the
// round that finds the frame buffer stopped; a decoded frame leaves the
// decoder's frame number and long-term-reference feedback in a verbose line.
TEST_F(VideoReceiveStreamImplTest, DecodeRoundsAreTracedAndLogTheDecoderFeedback) {
  if (!HaveX264Tools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  ASSERT_TRUE(kReceiveStreamTraceHooks);
  const std::vector<std::vector<uint8_t>> units = MakeX264AccessUnits(1, "176x144", "--bframes 0");
  ASSERT_EQ(1u, units.size());
  CountingFrameObserver observer;
  config_.pre_decode_callback = &observer;
  std::unique_ptr<internal::VideoReceiveStream> stream =
      internal::VideoReceiveStream::Create(config_, deps_);
  ASSERT_NE(nullptr, stream);
  kiv_test::CapturingLogSink log(rtc::LS_VERBOSE);
  kiv_test::RecordedTraceEvents events;
  stream->Start();
  H264RtpPacketizer packetizer(0x1234, 96, 100);
  for (const std::vector<uint8_t>& packet : packetizer.Packetize(units[0], 0, 1000))
    DeliverPacket(packet);
  ASSERT_TRUE(observer.WaitFor(1));
  ASSERT_TRUE(log.WaitFor("current frame number=", 10000));
  stream->Stop();

  EXPECT_EQ(1, log.Count(", need to send rpsi_nat_str=0, rpsi_nat_str=0, markedFn=0"));
  std::vector<std::string> rounds;
  for (const std::string& text : events.Texts()) {
    if (text.find("VideoReceiveStream::Decode") != std::string::npos) rounds.push_back(text);
  }
  ASSERT_GE(rounds.size(), 2u);
  for (size_t i = 0; i < rounds.size(); ++i) {
    EXPECT_EQ(std::string(i % 2 == 0 ? "B" : "E") + " webrtc VideoReceiveStream::Decode",
              rounds[i]);
  }
  EXPECT_EQ(0u, rounds.size() % 2);
}

}  // namespace
}  // namespace webrtc
