#include "ua/api/sdk_impl/modules/network_quality.h"

#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

#include "ua/signal/quorix/signal_client_disconnect.h"
#include "webrtc/api/connection_flags.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace {

class RecordingListener : public NetworkQuality::WarningListener {
 public:
  void OnWarning(int32_t code, const std::string& text) override {
    warnings.emplace_back(code, text);
  }
  std::vector<std::pair<int32_t, std::string>> warnings;
};

BweInfo Measurement(int32_t bitrate, float lossrate, int32_t rtt, int32_t status = 0) {
  BweInfo info;
  info.bitrate = bitrate;
  info.lossrate = lossrate;
  info.rtt = rtt;
  info.status = status;
  return info;
}

class NetworkQualityTest : public ::testing::Test {
 protected:
  NetworkQualityTest() : quality_(&listener_) { clock_.AdvanceTimeMillis(1000000); }
  ~NetworkQualityTest() override { quality_.Reset(); }

  // The uplink level of one measurement taken alone.
  int32_t LevelOf(const BweInfo& info) {
    quality_.Reset();
    quality_.UpdateLocalNetworkStatus(NetworkQuality::kUplink, "call", info);
    return quality_.GetLocalNetworkStatus().upQuality;
  }

  rtc::ScopedFakeClock clock_;
  RecordingListener listener_;
  NetworkQuality quality_;
};

TEST_F(NetworkQualityTest, MeasurementLevels) {
  struct Case {
    bool audio_only;
    BweInfo info;
    int32_t level;
  } cases[] = {
      {false, Measurement(1500000, 0, 100), 0},
      {false, Measurement(1000000, 0, 100), 1},
      {false, Measurement(1500000, 5.0f, 100), 1},
      {false, Measurement(1500000, 4.99f, 100), 0},
      // Level 2's round-trip boundary is tested before level 1's.
      {false, Measurement(1500000, 0, 600), 2},
      {false, Measurement(200000, 0, 100), 4},
      {false, Measurement(0, 0, 0, 3), 3},
      {true, Measurement(70000, 0, 100), 4},
      {true, Measurement(80000, 0, 100), 2},
      {true, Measurement(80000, 20.0f, 100), 3},
      {true, Measurement(200000, 0, 100), 0},
  };
  for (const Case& c : cases) {
    quality_.set_audio_only_mode(c.audio_only);
    EXPECT_EQ(c.level, LevelOf(c.info)) << c.info.bitrate << " " << c.info.lossrate << " "
                                        << c.info.rtt << " audio_only=" << c.audio_only;
  }
}

TEST_F(NetworkQualityTest, UplinkAveragesCallIdMeans) {
  quality_.UpdateLocalNetworkStatus(0, "a", Measurement(0, 0, 0, 1));
  quality_.UpdateLocalNetworkStatus(0, "b", Measurement(0, 0, 0, 2));
  quality_.UpdateLocalNetworkStatus(0, "b", Measurement(0, 0, 0, 3));  // mean 2 (truncated)
  EXPECT_EQ(1, quality_.GetLocalNetworkStatus().upQuality);  // (1 + 2) / 2
}

TEST_F(NetworkQualityTest, SamplesAgeOutAfter15Seconds) {
  quality_.UpdateLocalNetworkStatus(0, "old", Measurement(0, 0, 0, 4));
  clock_.AdvanceTimeMillis(5000);
  quality_.UpdateLocalNetworkStatus(0, "new", Measurement(0, 0, 0, 2));
  clock_.AdvanceTimeMillis(10000);  // "old" is exactly 15000 ms old: it still counts
  EXPECT_EQ(3, quality_.GetLocalNetworkStatus().upQuality);
  clock_.AdvanceTimeMillis(1);  // "old" erased
  EXPECT_EQ(2, quality_.GetLocalNetworkStatus().upQuality);
  clock_.AdvanceTimeMillis(5000);  // nothing left
  EXPECT_EQ(0, quality_.GetLocalNetworkStatus().upQuality);
}

TEST_F(NetworkQualityTest, DownlinkTakesTheWorseOfAudioReceiveAndSamples) {
  quality_.UpdateLocalNetworkStatus(1, "sub", Measurement(0, 0, 0, 1));
  quality_.UpdateAudioReceiveQuality(0, "sub", Measurement(3, 0, 0));
  EXPECT_EQ(3, quality_.GetLocalNetworkStatus().downQuality);
  clock_.AdvanceTimeMillis(15000);  // audio receive entries count below 15001 ms
  EXPECT_EQ(3, quality_.GetLocalNetworkStatus().downQuality);
  clock_.AdvanceTimeMillis(1);
  EXPECT_EQ(0, quality_.GetLocalNetworkStatus().downQuality);
}

TEST_F(NetworkQualityTest, RemoteEntriesListedUntil900000Ms) {
  quality_.UpdateLocalUserid("me");
  NetworkQualityInfo remote{"zed", 2, 3};
  EXPECT_EQ(0, quality_.UpdateRemoteNetworkStatus(remote, rtc::TimeMillis()));
  EXPECT_EQ(0, quality_.UpdateRemoteNetworkStatus({"amy", 1, 1}, rtc::TimeMillis() - 1));
  EXPECT_EQ(-1, quality_.UpdateRemoteNetworkStatus({"me", 1, 1}, rtc::TimeMillis()));

  std::vector<NetworkQualityInfo> all = quality_.GetAllNetworkStatus();
  ASSERT_EQ(3u, all.size());
  EXPECT_EQ("me", all[0].user_id);
  EXPECT_EQ("amy", all[1].user_id);
  EXPECT_EQ("zed", all[2].user_id);
  EXPECT_EQ(2, all[2].upQuality);
  EXPECT_EQ(3, all[2].downQuality);

  clock_.AdvanceTimeMillis(900000);  // zed exactly 900000 ms, amy 900001 ms
  all = quality_.GetAllNetworkStatus();
  ASSERT_EQ(2u, all.size());
  EXPECT_EQ("zed", all[1].user_id);
  clock_.AdvanceTimeMillis(1);
  EXPECT_EQ(1u, quality_.GetAllNetworkStatus().size());
}

TEST_F(NetworkQualityTest, LocalDisconnectWarnsAndForcesLevel5) {
  quality_.UpdateLocalNetworkStatus(0, "pub", Measurement(1500000, 0, 100));
  SetSignalClientDisconnect(true);
  SetIceDisconnectStartTime(rtc::TimeMillis());
  clock_.AdvanceTimeMillis(8000);  // not more than 8000 ms yet
  quality_.GetAllNetworkStatus();
  EXPECT_TRUE(listener_.warnings.empty());
  clock_.AdvanceTimeMillis(1);
  std::vector<NetworkQualityInfo> all = quality_.GetAllNetworkStatus();
  ASSERT_EQ(1u, listener_.warnings.size());
  EXPECT_EQ(259, listener_.warnings[0].first);
  EXPECT_EQ("Local network disconnect", listener_.warnings[0].second);
  EXPECT_EQ(5, all[0].upQuality);
  EXPECT_EQ(5, all[0].downQuality);
  quality_.UpdateLocalNetworkStatus(0, "pub", Measurement(1500000, 0, 100));
  quality_.GetAllNetworkStatus();
  EXPECT_EQ(1u, listener_.warnings.size());  // no repeat while it lasts

  SetSignalClientDisconnect(false);
  all = quality_.GetAllNetworkStatus();
  ASSERT_EQ(2u, listener_.warnings.size());
  EXPECT_EQ(261, listener_.warnings[1].first);
  EXPECT_EQ("Local network connect", listener_.warnings[1].second);
  // The sample taken while down was stored as level 5.
  EXPECT_EQ(2, all[0].upQuality);  // (0 + 5) / 2
}

// The application's warning handler asks another thread for the local level
// and waits for the answer (bounded, so a held lock fails instead of hanging).
class AskingListener : public NetworkQuality::WarningListener {
 public:
  void OnWarning(int32_t, const std::string&) override {
    asker = std::thread([this] {
      quality->GetLocalNetworkStatus();
      answered.Set();
    });
    answered_in_time = answered.Wait(5000);
  }
  NetworkQuality* quality = nullptr;
  rtc::Event answered{false, false};
  bool answered_in_time = false;
  std::thread asker;  // joined by the test, once no lock can be held
};

TEST(NetworkQualityLockTest, WarningsAreGivenWithNoLockHeld) {
  rtc::ScopedFakeClock clock;
  clock.AdvanceTimeMillis(1000000);
  AskingListener listener;
  NetworkQuality quality(&listener);
  listener.quality = &quality;
  SetSignalClientDisconnect(true);
  SetIceDisconnectStartTime(rtc::TimeMillis());
  clock.AdvanceTimeMillis(8001);
  std::vector<NetworkQualityInfo> all = quality.GetAllNetworkStatus();
  ASSERT_TRUE(listener.asker.joinable());
  listener.asker.join();
  EXPECT_TRUE(listener.answered_in_time);
  EXPECT_EQ(5, all[0].upQuality);
  quality.Reset();
}

TEST_F(NetworkQualityTest, RemoteDisconnectWarnsOnlyWithSubscribedStreams) {
  quality_.UpdateRemoteNetworkStatus({"bob", 1, 1}, rtc::TimeMillis());
  SetRemoteDisconnectStartTime(rtc::TimeMillis());
  clock_.AdvanceTimeMillis(12001);
  // No subscribe stream: the flag follows, nothing is warned.
  std::vector<NetworkQualityInfo> all = quality_.GetAllNetworkStatus();
  EXPECT_TRUE(listener_.warnings.empty());
  EXPECT_EQ(5, all[1].upQuality);
  SetRemoteDisconnectStartTime(0);
  quality_.GetAllNetworkStatus();
  EXPECT_TRUE(listener_.warnings.empty());

  SetNetworkDisconnectFlag(true);
  SetRemoteDisconnectStartTime(rtc::TimeMillis());
  clock_.AdvanceTimeMillis(12001);
  quality_.GetAllNetworkStatus();
  ASSERT_EQ(1u, listener_.warnings.size());
  EXPECT_EQ(260, listener_.warnings[0].first);
  EXPECT_EQ("Remote network disconnect", listener_.warnings[0].second);
  // A remote status arriving while the remote side is down is stored as 5 and 5.
  quality_.UpdateRemoteNetworkStatus({"bob", 1, 1}, rtc::TimeMillis());
  SetRemoteDisconnectStartTime(0);
  all = quality_.GetAllNetworkStatus();
  ASSERT_EQ(2u, listener_.warnings.size());
  EXPECT_EQ(262, listener_.warnings[1].first);
  EXPECT_EQ("Remote network connect", listener_.warnings[1].second);
  EXPECT_EQ(5, all[1].upQuality);
}

TEST_F(NetworkQualityTest, RemoteTransitionWhileLocalIsDownIsNeverWarned) {
  SetNetworkDisconnectFlag(true);
  SetSignalClientDisconnect(true);
  SetIceDisconnectStartTime(rtc::TimeMillis());
  SetRemoteDisconnectStartTime(rtc::TimeMillis());
  clock_.AdvanceTimeMillis(12001);
  quality_.GetAllNetworkStatus();
  ASSERT_EQ(1u, listener_.warnings.size());
  EXPECT_EQ(259, listener_.warnings[0].first);
  SetSignalClientDisconnect(false);
  quality_.GetAllNetworkStatus();
  ASSERT_EQ(2u, listener_.warnings.size());
  EXPECT_EQ(261, listener_.warnings[1].first);  // the remote start was never told
}

TEST_F(NetworkQualityTest, ResetEmptiesEverythingAndTheProcessFlags) {
  quality_.UpdateLocalUserid("me");
  quality_.UpdateLocalNetworkStatus(0, "pub", Measurement(0, 0, 0, 4));
  quality_.UpdateRemoteNetworkStatus({"bob", 1, 1}, rtc::TimeMillis());
  SetNetworkDisconnectFlag(true);
  SetSignalClientDisconnect(true);
  quality_.Reset();
  EXPECT_FALSE(GetNetworkDisconnectFlag());
  EXPECT_FALSE(GetSignalClientDisconnect());
  EXPECT_EQ(0, quality_.UpdateLocalUserid("you"));
  EXPECT_EQ(-1, quality_.UpdateLocalUserid("again"));
  quality_.Reset();
  const std::vector<NetworkQualityInfo> all = quality_.GetAllNetworkStatus();
  ASSERT_EQ(1u, all.size());
  EXPECT_EQ("", all[0].user_id);
  EXPECT_EQ(0, all[0].upQuality);
  EXPECT_EQ(0, all[0].downQuality);
}

}  // namespace
