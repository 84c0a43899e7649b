#include "webrtc/modules/pacing/bitrate_prober.h"

#include <gtest/gtest.h>

#include "test/support/capturing_log_sink.h"

namespace webrtc {
namespace {

using State = BitrateProber::State;

TEST(BitrateProberTest, ClusterOfOneMegabitNeedsFifteenMillisecondsInFiveProbes) {
  BitrateProber prober;
  EXPECT_EQ(State::kInactive, prober.state());
  int64_t now_ms = 1000;
  prober.CreateProbeCluster(1000000, now_ms);
  EXPECT_EQ(-1, prober.MsUntilNextProbe(now_ms));  // Not active yet.
  EXPECT_EQ(250u, prober.MinProbeClusterBytes());

  prober.OnIncomingPacket(199);  // 2 ms of data is 250 bytes, but 200 is enough.
  EXPECT_FALSE(prober.IsProbing());
  prober.OnIncomingPacket(200);
  EXPECT_TRUE(prober.IsProbing());

  PacedPacketInfo info = prober.CurrentCluster();
  EXPECT_EQ(1000000, info.send_bitrate_bps);
  EXPECT_EQ(0, info.probe_cluster_id);
  EXPECT_EQ(5, info.probe_cluster_min_probes);
  EXPECT_EQ(1875, info.probe_cluster_min_bytes);

  // Four probes of 400 bytes are 1600: the bytes are still short. Each probe
  // is due when the bytes so far, at 1 Mbps, have taken their time.
  const int expected_wait_ms[] = {3, 3, 4, 3};  // 3.2, 6.4, 9.6, 12.8 ms after the start.
  EXPECT_EQ(0, prober.MsUntilNextProbe(now_ms));
  for (int wait : expected_wait_ms) {
    prober.ProbeSent(now_ms, 400);
    EXPECT_EQ(wait, prober.MsUntilNextProbe(now_ms)) << now_ms;
    now_ms += wait;
  }
  EXPECT_TRUE(prober.IsProbing());
  prober.ProbeSent(now_ms, 400);  // 2000 bytes in 5 probes.
  EXPECT_FALSE(prober.IsProbing());
  EXPECT_EQ(State::kSuspended, prober.state());
  EXPECT_EQ(-1, prober.CurrentCluster().probe_cluster_id);

  prober.CreateProbeCluster(2000000, now_ms);
  EXPECT_EQ(State::kInactive, prober.state());
  EXPECT_EQ(1, prober.CurrentCluster().probe_cluster_id);
}

TEST(BitrateProberTest, ProbeFourMillisecondsLateRecreatesClustersAtMostThreeTimes) {
  BitrateProber prober;
  int64_t now_ms = 0;
  prober.CreateProbeCluster(1000000, now_ms);
  for (int retry = 1; retry <= 3; ++retry) {
    prober.OnIncomingPacket(1000);
    ASSERT_TRUE(prober.IsProbing());
    prober.ProbeSent(now_ms, 1000);  // Next probe 8 ms later.
    EXPECT_EQ(8, prober.MsUntilNextProbe(now_ms));
    EXPECT_EQ(0, prober.MsUntilNextProbe(now_ms + 11));  // 3 ms late is still in time.
    now_ms += 12;
    EXPECT_EQ(-1, prober.MsUntilNextProbe(now_ms));
    EXPECT_EQ(State::kInactive, prober.state());
    // Re-created with a new id, unsent.
    PacedPacketInfo info = prober.CurrentCluster();
    EXPECT_EQ(retry, info.probe_cluster_id);
    EXPECT_EQ(1875, info.probe_cluster_min_bytes);
  }
  prober.OnIncomingPacket(1000);
  prober.ProbeSent(now_ms, 1000);
  EXPECT_EQ(-1, prober.MsUntilNextProbe(now_ms + 12));  // The fourth reset drops it.
  EXPECT_EQ(-1, prober.CurrentCluster().probe_cluster_id);
  prober.OnIncomingPacket(1000);
  EXPECT_FALSE(prober.IsProbing());
}

TEST(BitrateProberTest, ClusterOlderThanFiveSecondsIsDroppedWhenTheNextIsCreated) {
  struct Case {
    int64_t second_cluster_ms;
    int front_id;
  };
  const Case cases[] = {{5000, 0}, {5001, 1}};
  for (const Case& c : cases) {
    BitrateProber prober;
    prober.CreateProbeCluster(900000, 0);
    prober.CreateProbeCluster(1800000, c.second_cluster_ms);
    EXPECT_EQ(c.front_id, prober.CurrentCluster().probe_cluster_id) << c.second_cluster_ms;
  }
}

TEST(BitrateProberTest, RefusesClusterWithoutPositiveRate) {
  kiv_test::CapturingLogSink log;
  BitrateProber prober;
  for (int bitrate : {0, -5}) prober.CreateProbeCluster(bitrate, 0);
  EXPECT_EQ(2, log.Count("Probe cluster of "));
  EXPECT_EQ(0, log.Count("Probe cluster (bitrate:min bytes:min packets)"));
  prober.OnIncomingPacket(1500);
  EXPECT_FALSE(prober.IsProbing());
  EXPECT_EQ(-1, prober.CurrentCluster().probe_cluster_id);
}

TEST(BitrateProberTest, LogsEachCluster) {
  kiv_test::CapturingLogSink log;
  BitrateProber prober;
  prober.CreateProbeCluster(1000000, 0);
  EXPECT_TRUE(log.Contains("Bandwidth probing enabled, set to inactive"));
  EXPECT_TRUE(log.Contains("Probe cluster (bitrate:min bytes:min packets): (1000000:1875:5)"));
}

}  // namespace
}  // namespace webrtc
