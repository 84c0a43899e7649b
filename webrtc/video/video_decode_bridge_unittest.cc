#include "webrtc/video/video_decode_bridge.h"

#include <algorithm>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/recorded_trace_events.h"
#include "webrtc/modules/video_coding/coding_module/video_receiver.h"
#include "webrtc/modules/video_coding/render_timing.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"
#include "webrtc/video/receive_statistics_proxy.h"

namespace webrtc {
namespace {

class FrameSink : public rtc::VideoSinkInterface<VideoFrame> {
 public:
  void OnFrame(const VideoFrame& frame) override { timestamps.push_back(frame.timestamp()); }
  std::vector<uint32_t> timestamps;
};

class NoRequests : public VCMFrameTypeCallback, public VCMPacketRequestCallback {
 public:
  int32_t RequestKeyFrame() override {
    ++key_frame_requests;
    return 0;
  }
  int32_t ResendPackets(const uint16_t*, uint16_t) override { return 0; }
  int key_frame_requests = 0;
};

// The trace event the receiver's jitter buffer adds each time the
// receiver's 10 ms retransmission run asks it for a NACK list: the run asks
// only with a packet-request callback, a NACK list size and NACK on.
const bool kVideoDecodeBridgeTraceHooks = kiv_test::InstallTraceRecordingHooks();
constexpr char kNackListAsked[] = "I webrtc JB::RecycleFramesUntilKeyFrame";

int NackListsAsked(const kiv_test::RecordedTraceEvents& events) {
  const std::vector<std::string> texts = events.Texts();
  return static_cast<int>(std::count(texts.begin(), texts.end(), kNackListAsked));
}

class VideoDecodeBridgeTest : public ::testing::Test {
 protected:
  std::unique_ptr<VideoDecodeBridge> MakeBridge(bool nack, bool fec) {
    return std::make_unique<VideoDecodeBridge>(&receiver_, &requests_, &requests_, nack, fec,
                                               &stats_proxy_, &sink_, &clock_);
  }

  SimulatedClock clock_{100000000};
  VCMRenderTiming timing_{&clock_};
  VideoReceiver receiver_{&clock_, &timing_};
  ReceiveStatisticsProxy stats_proxy_{ReceiveStatisticsProxy::Config{}, &clock_};
  FrameSink sink_;
  NoRequests requests_;
};

TEST_F(VideoDecodeBridgeTest, NackDecidesProtectionAndErrorMode) {
  struct Case {
    bool nack;
    bool fec;
    bool nack_mode_on;
    VCMDecodeErrorMode error_mode;
  };
  const Case cases[] = {
      {true, true, true, kNoErrors},
      {true, false, true, kNoErrors},
      {false, true, false, kWithErrors},
      {false, false, false, kWithErrors},
  };
  for (const Case& c : cases) {
    std::unique_ptr<VideoDecodeBridge> bridge = MakeBridge(c.nack, c.fec);
    EXPECT_EQ(receiver_.legacy_receiver().jitter_buffer().NackModeOn(), c.nack_mode_on) << c.nack << c.fec;
    EXPECT_EQ(receiver_.legacy_receiver().jitter_buffer().decode_error_mode(), c.error_mode) << c.nack << c.fec;
  }
}

// The bridge's NACK limits, whatever the protection. The legacy jitter
// buffer never holds a packet, so the limits change nothing it answers;
// the list size is what lets the receiver's retransmission run ask it.
TEST_F(VideoDecodeBridgeTest, SetsTheReceiversNackLimits) {
  for (bool nack : {true, false}) {
    VideoReceiver receiver(&clock_, &timing_);
    VideoDecodeBridge bridge(&receiver, &requests_, &requests_, nack, true, &stats_proxy_, &sink_, &clock_);
    const VCMJitterBuffer::NackLimits limits = receiver.legacy_receiver().jitter_buffer().nack_limits();
    EXPECT_EQ(250u, limits.max_nack_list_size) << nack;
    EXPECT_EQ(450, limits.max_packet_age_to_nack) << nack;
    EXPECT_EQ(0, limits.max_incomplete_time_ms) << nack;
  }
}

// NACK with FEC (3) gives the jitter buffer NACK thresholds, which turn its
// still-default 200 ms RTT to 0; NACK alone (1) leaves the RTT alone.
TEST_F(VideoDecodeBridgeTest, FecBesideNackIsProtectionThreeAndNackAloneOne) {
  for (bool fec : {true, false}) {
    VideoReceiver receiver(&clock_, &timing_);
    VideoDecodeBridge bridge(&receiver, &requests_, &requests_, true, fec, &stats_proxy_, &sink_, &clock_);
    EXPECT_EQ(fec ? 0 : VCMJitterBuffer::kDefaultRttMs,
              receiver.legacy_receiver().jitter_buffer().rtt_ms())
        << fec;
  }
}

// With NACK the receiver's retransmission run asks for NACK lists through
// the bridge's packet-request callback; without NACK the bridge registers
// none, so even with the receiver's NACK turned on afterwards it never
// asks.
TEST_F(VideoDecodeBridgeTest, OnlyNackRegistersThePacketRequestCallback) {
  for (bool nack : {true, false}) {
    kiv_test::RecordedTraceEvents events;
    VideoReceiver receiver(&clock_, &timing_);
    VideoDecodeBridge bridge(&receiver, &requests_, &requests_, nack, true, &stats_proxy_, &sink_, &clock_);
    receiver.SetProtection(kProtectionNack, true);
    clock_.AdvanceTimeMilliseconds(VideoReceiver::kRetransmissionPeriodMs);
    receiver.Process();
    EXPECT_EQ(nack ? 1 : 0, NackListsAsked(events)) << nack;
  }
}

// Destroyed, the bridge leaves the receiver none of its callbacks: a
// key-frame request finds no callback (1) and the retransmission run asks
// for no NACK list.
TEST_F(VideoDecodeBridgeTest, DestructionUnregistersFromTheReceiver) {
  kiv_test::RecordedTraceEvents events;
  {
    std::unique_ptr<VideoDecodeBridge> bridge = MakeBridge(true, false);
    EXPECT_EQ(0, receiver_.RequestKeyFrame());
    EXPECT_EQ(1, requests_.key_frame_requests);
  }
  EXPECT_EQ(1, receiver_.RequestKeyFrame());
  EXPECT_EQ(1, requests_.key_frame_requests);
  clock_.AdvanceTimeMilliseconds(VideoReceiver::kRetransmissionPeriodMs);
  receiver_.Process();
  EXPECT_EQ(0, NackListsAsked(events));
}

TEST_F(VideoDecodeBridgeTest, DecodedFramesReachTheSinkAndTheProxy) {
  std::unique_ptr<VideoDecodeBridge> bridge = MakeBridge(true, false);
  bridge->OnIncomingPayloadType(107);
  bridge->OnDecoderImplementationName("PassThroughH264");
  for (uint32_t timestamp : {3000u, 6000u}) {
    VideoFrame frame(nullptr, timestamp, 0, kVideoRotation_0, 640, 480);
    // The second frame's packet time lies after the clock.
    frame.set_receive_finish_time_ms(clock_.TimeInMilliseconds() + (timestamp == 6000 ? 50 : -5));
    EXPECT_EQ(bridge->FrameToRender(frame, 30, 0), 0);
  }
  EXPECT_EQ(sink_.timestamps, std::vector<uint32_t>({3000, 6000}));
  VideoReceiveStreamStats stats = stats_proxy_.GetStats();
  EXPECT_EQ(stats.frames_decoded, 2u);
  EXPECT_EQ(stats.current_payload_type, 107);
  EXPECT_EQ(stats.decoder_implementation_name, "PassThroughH264");
  // The negative delay (-50) reaches the proxy, which counts it as 0 beside
  // the first frame's 5: (5 + 0) / 2.
  EXPECT_EQ(stats_proxy_.GetStatsAndReset().decode_to_render_delay_avg_ms, 2);
}

TEST_F(VideoDecodeBridgeTest, RttGoesToTheReceiverAndTheAverageIsKept) {
  std::unique_ptr<VideoDecodeBridge> bridge = MakeBridge(true, true);
  bridge->OnRttUpdate(40, 120);
  EXPECT_EQ(receiver_.legacy_receiver().jitter_buffer().rtt_ms(), 120);
  EXPECT_EQ(bridge->last_avg_rtt_ms(), 40);
}

}  // namespace
}  // namespace webrtc
