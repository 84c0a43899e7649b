/*
 * Drives StatsTransport against a recording log manager and a scripted server clock instead of the
 * real log component. TransportRig supplies the creation callback, so a test can see the
 * credentials and URL passed in, or choose to give no manager. The tests compare the recorded
 * calls, pairs and flush flags with exact lists, which pins their order as well as their content.
 */
#include "ua/api/stats_impl/stats_transport.h"

#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "ua/api/stats_impl/recording_log_manager.h"

namespace {

using kiv_test::RecordingLogManager;
using kiv_test::ScriptedServerTime;

struct TransportRig {
  TransportRig()
      : transport(
            [this](const std::string& id, const std::string& secret, const std::string& token,
                   const std::string& url) -> LogManagerImp* {
              // Recorded before the choice below, so created also grows when no manager is given.
              created.push_back(id + "," + secret + "," + token + "," + url);
              return give_manager ? &manager : nullptr;
            },
            &ntp) {}
  void Initialize() {
    transport.Initialize("kid", "ksecret", "ktoken", "cn.log.example:8080", "kivrtc", "client",
                         "app1", "ses1");
  }
  RecordingLogManager manager;
  ScriptedServerTime ntp;
  bool give_manager = true;
  std::vector<std::string> created;
  // Declared last so that the manager and clock it points to are built before it and destroyed
  // after it.
  StatsTransport transport;
};

const StatsEvent kEvent = {{"evetid", "10010"}, {"args", "rslt=0"}};

TEST(StatsTransport, InitializeCreatesTheManagerForHttpEndpointThenConfiguresIt) {
  TransportRig rig;
  EXPECT_FALSE(rig.transport.IsInitialized());
  rig.transport.ResetSession("early", "early");  // no manager yet: no effect
  rig.Initialize();
  ASSERT_EQ(1u, rig.created.size());
  EXPECT_EQ("kid,ksecret,ktoken,http://cn.log.example:8080", rig.created[0]);
  EXPECT_EQ((std::vector<std::string>{"project kivrtc/client", "app app1", "session ses1"}),
            rig.manager.calls);
  EXPECT_TRUE(rig.transport.IsInitialized());
}

TEST(StatsTransport, NoManagerLeavesItUninitialisedAndDropsEvents) {
  TransportRig rig;
  rig.give_manager = false;
  rig.Initialize();
  EXPECT_FALSE(rig.transport.IsInitialized());
  rig.transport.SendEvent(kEvent);
  rig.transport.Release();
  EXPECT_TRUE(rig.manager.logs.empty());
  EXPECT_TRUE(rig.manager.calls.empty());
}

TEST(StatsTransport, FlushNowGoesWithTheFirstEventThatReachesTheManager) {
  TransportRig rig;
  rig.transport.SendEvent(kEvent);  // before Initialize: dropped, flag kept
  rig.Initialize();
  rig.transport.SendEvent({});  // empty: dropped, flag kept
  rig.transport.SendEvent(kEvent);
  rig.transport.SendEvent(kEvent);
  rig.transport.RequestFlush();
  rig.transport.RequestFlush();
  rig.transport.SendEvent(kEvent);
  rig.transport.SendEvent(kEvent);
  std::vector<bool> flushes;
  for (const auto& log : rig.manager.logs) flushes.push_back(log.flush_now);
  // Four logs remain after the two drops. The first carries the initial flag and the third the
  // request; two requests in a row merge into one flush, so the fourth is false.
  EXPECT_EQ((std::vector<bool>{true, false, true, false}), flushes);
  EXPECT_EQ(
      (std::vector<std::pair<std::string, std::string>>{{"args", "rslt=0"}, {"evetid", "10010"}}),
      rig.manager.logs[0].pairs);
}

TEST(StatsTransport, CopiesUpTo127PairsInByteOrderAndDropsLargerEvents) {
  kiv_test::CapturingLogSink log;
  TransportRig rig;
  rig.Initialize();
  // Each event ends up with exactly size pairs: size numbered keys, plus "Z", minus "k1000". So
  // 127 pairs just fit and 128 are one too many.
  for (int size : {127, 128, 200}) {
    StatsEvent event;
    for (int i = 0; i < size; ++i) event["k" + std::to_string(1000 + i)] = std::to_string(i);
    event["Z"] = "upper";  // sorts before every "k..." byte-wise
    event.erase("k1000");
    rig.transport.SendEvent(event);
  }
  ASSERT_EQ(1u, rig.manager.logs.size());
  const auto& pairs = rig.manager.logs[0].pairs;
  ASSERT_EQ(127u, pairs.size());
  EXPECT_EQ("Z", pairs[0].first);
  EXPECT_EQ("k1001", pairs[1].first);
  // Keys k1001 to k1126 are 126 entries after "Z", and the last was made with i at 126.
  EXPECT_EQ("k1126", pairs[126].first);
  EXPECT_EQ("126", pairs[126].second);
  EXPECT_EQ(1, log.Count("stats event of 128 pairs is larger than 127, drop it"));
  EXPECT_EQ(1, log.Count("stats event of 200 pairs is larger than 127, drop it"));
}

TEST(StatsTransport, HandsTheServerTimeOffsetOnceItIsKnownAndAgainAfterAClear) {
  kiv_test::CapturingLogSink log;
  TransportRig rig;
  rig.Initialize();
  for (int i = 0; i < 4; ++i) rig.transport.SendEvent(kEvent);
  rig.ntp.synced = 1;
  rig.transport.SendEvent(kEvent);  // the fifth
  rig.transport.SendEvent(kEvent);
  rig.transport.ClearTimeOffsetFlag();
  rig.transport.SendEvent(kEvent);
  // Four logs come before the fifth event and six before the seventh, so the offset went in ahead
  // of each of those logs. The sixth event hands over nothing, as the flag is already set.
  EXPECT_EQ((std::vector<int>{4, 6}), rig.manager.offsets_at_log);
  EXPECT_EQ(2, log.Count("Set stats report ntp time: -7"));
}

TEST(StatsTransport, ARefusedLogIsLoggedAndStillConsumesFlushNow) {
  kiv_test::CapturingLogSink log;
  TransportRig rig;
  rig.Initialize();
  rig.manager.add_result = 2;
  rig.transport.SendEvent(kEvent);
  rig.manager.add_result = 0;
  rig.transport.SendEvent(kEvent);
  EXPECT_TRUE(log.Contains("send event report error, ret is 2"));
  // The recorder keeps the refused log too, so index 1 is the second event, which finds the flush
  // flag used up.
  ASSERT_EQ(2u, rig.manager.logs.size());
  EXPECT_FALSE(rig.manager.logs[1].flush_now);
}

TEST(StatsTransport, CredentialsAreNeverLoggedAndReleaseStopsEveryLaterCall) {
  kiv_test::CapturingLogSink log;
  TransportRig rig;
  rig.Initialize();
  rig.transport.ResetAccessToken("kid2", "ksecret2", "ktoken2");
  rig.transport.ResetSession("app2", "ses2");
  rig.transport.Release();
  rig.transport.SendEvent(kEvent);
  rig.transport.ResetAccessToken("kid3", "ksecret3", "ktoken3");
  rig.transport.Release();
  EXPECT_TRUE(rig.transport.IsInitialized());
  EXPECT_TRUE(rig.manager.logs.empty());
  // One "release" and no kid3 entry: the second Release and the late token reset did not reach the
  // manager.
  EXPECT_EQ((std::vector<std::string>{"project kivrtc/client", "app app1", "session ses1",
                                      "token kid2,ksecret2,ktoken2", "app app2", "session ses2",
                                      "release"}),
            rig.manager.calls);
  EXPECT_TRUE(log.Contains("Reset session info to log sdk, app id: app2 session id: ses2"));
  // "ksecret" and "ktoken" also begin the later values, so these searches cover all three sets of
  // secrets and tokens.
  for (const char* secret : {"ksecret", "ktoken", "kid2"}) EXPECT_FALSE(log.Contains(secret));
}

}  // namespace
