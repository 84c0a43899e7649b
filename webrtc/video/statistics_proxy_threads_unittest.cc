// Both statistics proxies called from the threads that report to them in a
// call (encoder, pacer, network, decoding, statistics) at once; run under
// ThreadSanitizer this shows that one lock guards every shared member.

#include <atomic>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"
#include "webrtc/video/receive_statistics_proxy.h"
#include "webrtc/video/send_statistics_proxy.h"

namespace webrtc {
namespace {

// Runs two proxies under concurrent load and then checks exact totals. In each test one thread
// keeps taking snapshots while the others replay a fixed number of callbacks, and the totals are
// read after every thread has been joined. A lost update would show as a count below the number of
// rounds. The simulated clocks are never advanced, so the results do not depend on how long the
// threads take.
constexpr int kRounds = 2000;

// Takes snapshots on its own thread from before the reporting threads start
// until it is stopped.
template <typename Proxy>
class SnapshotThread {
 public:
  // The wait for a first snapshot ensures that the reporting threads, which start later, really
  // overlap with this one. The loop tests the stop flag after its body, so at least one snapshot
  // is always taken.
  explicit SnapshotThread(Proxy* proxy)
      : thread_([this, proxy] {
          do {
            proxy->GetStats();
            proxy->GetStatsAndReset();
            snapshots_.fetch_add(1);
          } while (!stop_.load());
        }) {
    while (snapshots_.load() == 0) std::this_thread::yield();
  }
  // Must be called exactly once before the object goes away: destroying a std::thread that is
  // still joinable terminates the program, and a second join throws.
  void Stop() {
    stop_ = true;
    thread_.join();
  }

 private:
  // Both atomics are declared before the thread because members are initialised in declaration
  // order; the thread body uses them as soon as it starts.
  std::atomic<bool> stop_{false};
  std::atomic<int> snapshots_{0};
  std::thread thread_;
};

TEST(StatisticsProxyThreadsTest, SendProxyFromEncoderPacerNetworkAndStatsThreads) {
  SimulatedClock clock(1000000);
  SendStatisticsProxy::Config config;
  config.rtp.ssrcs = {1, 2, 3, 4};
  config.rtp.rtx_ssrcs = {11, 12, 13, 14};
  config.payload_name = "H264";
  SendStatisticsProxy proxy(&clock, config, SendStatisticsProxy::ContentType::kRealtimeVideo);
  // Created after the proxy it points to and stopped before the final snapshot.
  SnapshotThread<SendStatisticsProxy> stats(&proxy);

  std::thread encoder([&] {
    for (int i = 1; i <= kRounds; ++i) {
      proxy.OnIncomingFrame(640, 360);
      SendStatisticsProxy::EncodedImageInfo image;
      // Gives each frame its own timestamp, from 3000 up to 6000000.
      image.timestamp = i * 3000;
      image.qp = 30;
      SendStatisticsProxy::CodecInfo info;
      info.codec_type = kVideoCodecH264;
      proxy.OnSendEncodedImage(image, &info);
      proxy.OnEncodeTimeMeasured(5, 20);
      // Switches the content type every 100 frames: i = 100 gives kScreen, i = 200 gives
      // kRealtimeVideo, and the last round, 2000, ends on kRealtimeVideo.
      if (i % 100 == 0) proxy.OnEncoderReconfigured(i % 200 ? SendStatisticsProxy::ContentType::kScreen
                                                          : SendStatisticsProxy::ContentType::kRealtimeVideo,
                                                    500000);
    }
  });
  std::thread pacer([&] {
    StreamDataCounters counters;
    for (int i = 0; i < kRounds; ++i) {
      counters.transmitted.AddPacket(1200, 12, 0);
      // 1 + i % 4 walks through the four media SSRCs, so every stream gets updates while snapshots
      // are being read.
      proxy.DataCountersUpdated(counters, 1 + i % 4);
      proxy.SendSideDelayUpdated(10, 20, 1 + i % 4);
      proxy.FrameCountUpdated(FrameCounts{1, i}, 1 + i % 4);
    }
  });
  std::thread network([&] {
    for (int i = 0; i < kRounds; ++i) {
      RtcpStatistics statistics;
      statistics.extended_highest_sequence_number = i;
      proxy.StatisticsUpdated(statistics, 1 + i % 4);
      proxy.RtcpPacketTypesCounterUpdated(1 + i % 4, RtcpPacketTypeCounter());
      // 11 + i % 4 addresses the RTX streams, unlike the other calls in this loop.
      proxy.Notify(300000, 1000, 11 + i % 4);
      // Every seventh round, starting with the first, sets the target to 0, so the rate keeps
      // switching between zero and nonzero.
      proxy.OnSetEncoderTargetRate(i % 7 ? 300000 : 0);
    }
  });
  encoder.join();
  pacer.join();
  network.join();
  stats.Stop();
  const VideoSendStreamStats final_stats = proxy.GetStats();
  // GetStatsAndReset ran many times meanwhile, so these totals also require that it leaves the
  // frame count and QP sum alone.
  EXPECT_EQ(static_cast<uint32_t>(kRounds), final_stats.frames_encoded);
  // 2000 frames at QP 30 add up to 60000.
  EXPECT_EQ(std::optional<uint64_t>(30ull * kRounds), final_stats.qp_sum);
}

TEST(StatisticsProxyThreadsTest, ReceiveProxyFromNetworkDecodingRenderAndStatsThreads) {
  SimulatedClock clock(1000000);
  ReceiveStatisticsProxy::Config config;
  config.remote_ssrc = 1;
  config.rtx_ssrc = 2;
  ReceiveStatisticsProxy proxy(config, &clock);
  SnapshotThread<ReceiveStatisticsProxy> stats(&proxy);

  std::thread network([&] {
    StreamDataCounters counters;
    counters.first_packet_time_ms = 1;
    for (int i = 0; i < kRounds; ++i) {
      counters.transmitted.AddPacket(1200, 12, 0);
      // Alternates between the remote SSRC 1 and the RTX SSRC 2.
      proxy.DataCountersUpdated(counters, 1 + i % 2);
      proxy.StatisticsUpdated(RtcpStatistics(), 1);
      proxy.RtcpPacketTypesCounterUpdated(1, RtcpPacketTypeCounter());
      proxy.OnIncomingRate(30, 300000);
    }
  });
  std::thread decoding([&] {
    for (int i = 0; i < kRounds; ++i) {
      // The first argument is true for rounds 0, 30, 60 and so on, 67 times in 2000 rounds.
      proxy.OnFrameCompleted(i % 30 == 0, 5000, 1);
      proxy.OnPreDecode(kVideoCodecVP8, 40);
      proxy.OnDecodedFrame(uint8_t{40}, ReceiveStatisticsProxy::ContentType::kUnspecified);
      proxy.OnFrameBufferTimings(TimingFigures());
    }
  });
  std::thread render([&] {
    for (int i = 0; i < kRounds; ++i) {
      proxy.OnRenderedFrame(VideoFrame(nullptr, 0, 0, kVideoRotation_0, 640, 360));
      proxy.OnSyncOffsetUpdated(-20, 0, 0, 0, 0, 90.0);
      proxy.OnDecodedFrameDelay(30);
    }
  });
  std::thread call_stats([&] {
    for (int i = 0; i < kRounds; ++i) proxy.OnRttUpdate(50, 80);
  });
  network.join();
  decoding.join();
  render.join();
  call_stats.join();
  stats.Stop();
  const VideoReceiveStreamStats final_stats = proxy.GetStats();
  // Decoded and rendered frames are counted from different threads, and each count must still be
  // exact.
  EXPECT_EQ(static_cast<uint32_t>(kRounds), final_stats.frames_decoded);
  EXPECT_EQ(static_cast<uint32_t>(kRounds), final_stats.frames_rendered);
  // 2000 decoded frames at QP 40 add up to 80000.
  EXPECT_EQ(std::optional<uint64_t>(40ull * kRounds), final_stats.qp_sum);
}

}  // namespace
}  // namespace webrtc
