// The statistics objects sit on per-packet and per-frame paths: once each
// stream has its entry, samples allocate nothing.

#include "gtest/gtest.h"
#include "test/support/allocation_counter/allocation_counter.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"
#include "webrtc/video/receive_statistics_proxy.h"
#include "webrtc/video/report_block_stats.h"
#include "webrtc/video/send_statistics_proxy.h"
#include "webrtc/video/stats_counter.h"

namespace webrtc {
namespace {

TEST(StatsAllocationTest, SamplesAllocateNothingOnceEachStreamIsKnown) {
  SimulatedClock clock(1000000);
  AverageIntervalCounter average(&clock, nullptr, true);
  MaxIntervalCounter max(&clock, nullptr, 1000);
  RateIntervalCounter rate(&clock, nullptr, true);
  AccumulatedRateIntervalCounter accumulated(&clock, nullptr, true);
  SampleStatsCounter samples;
  ReportBlockStats report_blocks;
  RtcpStatistics block;
  // Each stream's first sample makes its entry.
  average.Add(1);
  max.Add(1);
  rate.Add(1);
  accumulated.SetTotal(0, 1);
  accumulated.SetTotal(0, 2);
  report_blocks.Store(block, 10, 20);

  kiv_test::ScopedAllocationCounter allocations;
  for (int i = 0; i < 20000; ++i) {
    clock.AdvanceTimeMilliseconds(1);
    average.Add(i % 50);
    max.Add(i % 70);
    rate.Add(1200);
    accumulated.SetTotal(i * 100, 1 + i % 2);
    samples.Add(i);
    block.extended_highest_sequence_number += 1;
    block.cumulative_lost += i % 10 == 0;
    report_blocks.Store(block, 10, 20);
    if (i % 5000 == 0) accumulated.ProcessAndPause();
    if (i % 5000 == 2500) accumulated.ProcessAndResume();
  }
  EXPECT_EQ(0, allocations.count());
  EXPECT_GT(average.ProcessAndGetStats().num_samples, 9);
  EXPECT_GT(accumulated.ProcessAndGetStats().num_samples, 4);
  EXPECT_EQ(10, report_blocks.FractionLostInPercent());
}

// Per-frame and per-packet callbacks of the statistics proxies allocate
// nothing once every SSRC has its entry (snapshots copy and may allocate).
TEST(StatsAllocationTest, ProxyCallbacksAllocateNothingInSteadyState) {
  SimulatedClock clock(1000000);
  SendStatisticsProxy::Config send_config;
  send_config.rtp.ssrcs = {1, 2};
  send_config.payload_name = "VP8";
  SendStatisticsProxy send(&clock, send_config, SendStatisticsProxy::ContentType::kRealtimeVideo);
  ReceiveStatisticsProxy::Config receive_config;
  receive_config.remote_ssrc = 5;
  ReceiveStatisticsProxy receive(receive_config, &clock);
  const VideoFrame frame(nullptr, 0, 0, kVideoRotation_0, 640, 360);
  StreamDataCounters send_counters[2];
  StreamDataCounters receive_counters;
  receive_counters.first_packet_time_ms = clock.TimeInMilliseconds();
  SendStatisticsProxy::CodecInfo info;
  info.codec_type = kVideoCodecVP8;
  auto frame_round = [&](int i) {
    clock.AdvanceTimeMilliseconds(33);
    send.OnIncomingFrame(640, 360);
    for (int layer = 0; layer < 2; ++layer) {
      SendStatisticsProxy::EncodedImageInfo image;
      image.encoded_width = 640 >> layer;
      image.encoded_height = 360 >> layer;
      image.timestamp = 3000 * (i + 1);
      image.qp = 30;
      info.simulcast_idx = layer;
      send.OnSendEncodedImage(image, &info);
      send_counters[layer].transmitted.AddPacket(1200, 12, 0);
      send.DataCountersUpdated(send_counters[layer], 1 + layer);
      send.SendSideDelayUpdated(10, 20, 1 + layer);
    }
    send.OnEncodeTimeMeasured(5, 30);
    receive_counters.transmitted.AddPacket(1200, 12, 0);
    receive.DataCountersUpdated(receive_counters, 5);
    receive.OnFrameCompleted(i % 30 == 0, 1200, clock.TimeInMilliseconds() - 3);
    receive.OnPreDecode(kVideoCodecVP8, 30);
    receive.OnDecodedFrame(uint8_t{30}, ReceiveStatisticsProxy::ContentType::kUnspecified);
    receive.OnRenderedFrame(frame);
    receive.OnFrameBufferTimings(TimingFigures());
    receive.OnSyncOffsetUpdated(-10, 0, 0, 0, 0, 90.0);
    if (i % 30 == 0) receive.OnIncomingRate(30, 300000);
  };
  // The first seconds make the entries and fill the rate windows.
  for (int i = 0; i < 100; ++i) frame_round(i);

  kiv_test::ScopedAllocationCounter allocations;
  for (int i = 100; i < 2000; ++i) frame_round(i);
  EXPECT_EQ(0, allocations.count());
  // Frames every 33 ms: now and 30 before it lie within the last 1000 ms.
  EXPECT_EQ(31, receive.GetStats().network_frame_rate);
}

}  // namespace
}  // namespace webrtc
