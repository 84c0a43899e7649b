// A call through TURN with the impairment relay in front of coturn: 10 %
// loss and 100 ms delay each way for 30 s of media. ICE stays connected,
// each call's DTLS handshake runs once, and SRTP keeps flowing both ways
// with 85-95 % of the packets sent arriving.
#include <algorithm>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/media_transport/impaired/media_transport_impaired_readings.h"
#include "test/media_transport/impaired/media_transport_impaired_relay.h"
#include "test/media_transport/media_transport_rig.h"
#include "test/support/pump_until.h"
#include "test/support/test_ca.h"

namespace kiv_test {
namespace {

constexpr double kLoss = 0.10;
constexpr double kDelayMs = 100;
constexpr int kSeed = 40;
constexpr int kMediaSeconds = 30;
constexpr int kRate = 50;
// The relay's own address beside coturn's on our side of the veth: the
// client tries a TURN host on several well-known ports, and only the relay
// may answer there.
constexpr char kRelayIp[] = "203.0.113.3";
constexpr int kRelayPort = 3478;

uint64_t StandinReceivedOf(const Json::Value& stats, uint32_t ssrc) {
  const Json::Value& count = stats["received"][std::to_string(ssrc)];
  return count.isNumeric() ? count.asUInt64() : 0;
}

uint64_t OurReceivedOf(const MediaTransportRig& rig, uint32_t ssrc) {
  for (const auto& [received_ssrc, count] : rig.OurReceivedSsrcs())
    if (received_ssrc == ssrc) return count;
  return 0;
}

bool OurSendingDone(const MediaTransportRig& rig) {
  for (const ScriptedMediaRecord& record : rig.OurMediaRecords())
    if (record.event == "send_done") return true;
  return false;
}

TEST(MediaTransportImpairedTest, StaysConnectedThroughLossAndDelayEachWay) {
  MediaTransportRig::Options options;
  options.connect_mode = 1;
  options.script = {kRate, kRate * kMediaSeconds, 111};
  MediaTransportRig rig(options);
  if (!rig.network_ok()) GTEST_SKIP() << rig.error();
  const std::string missing = rig.MissingTools();
  if (!missing.empty()) GTEST_SKIP() << missing;
  ASSERT_TRUE(rig.Start()) << rig.error();

  ASSERT_EQ(RunCommand({"ip", "addr", "add", std::string(kRelayIp) + "/24", "dev",
                        rig.network().local_veth()}),
            0);
  ImpairedRelay relay({kRelayIp, kRelayPort,
                       std::string(rig.coturn_ip()) + ":" + std::to_string(rig.coturn_port()),
                       kDelayMs, kLoss, kSeed});
  ASSERT_TRUE(relay.started());
  ASSERT_TRUE(rig.UseTurnAddress(kRelayIp, relay.port())) << rig.error();
  ASSERT_TRUE(rig.Join()) << rig.error();
  if (!rig.Publish()) {
    const std::string unavailable = PublishUnavailable(rig.participant()->events());
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    FAIL() << rig.error();
  }
  ASSERT_TRUE(rig.WaitForSubscribe(60000)) << rig.error();
  const std::string publish = rig.publish_call(), subscribe = rig.subscribe_call();
  for (const std::string& call : {publish, subscribe})
    ASSERT_TRUE(rig.WaitForStandinState(call, "connected", 60000)) << call;

  // Our channel sends for the whole run while the stand-in's audio flows.
  // Read once our script is done, a few packets of the last 100 ms may
  // still be in flight: a fraction of a per cent of the run.
  ASSERT_TRUE(PumpUntil([&rig] { return OurSendingDone(rig); }, (kMediaSeconds + 60) * 1000));
  const uint32_t our_ssrc = rig.OurSendSsrc();
  const uint64_t our_sent = rig.OurPacketsSent();
  const uint32_t standin_ssrc = FirstSsrc(rig.SubscribeOffer());
  const Json::Value up_stats = rig.StandinStats(publish);
  const Json::Value down_stats = rig.StandinStats(subscribe);
  const uint64_t our_received = OurReceivedOf(rig, standin_ssrc);
  ASSERT_NE(our_ssrc, 0u);
  ASSERT_NE(standin_ssrc, 0u);
  ASSERT_FALSE(up_stats.isNull());
  ASSERT_FALSE(down_stats.isNull());

  const uint64_t standin_received = StandinReceivedOf(up_stats, our_ssrc);
  const double standin_sent = down_stats["packets_sent"].asDouble();
  EXPECT_EQ(our_sent, static_cast<uint64_t>(kRate * kMediaSeconds));
  // The stand-in's own pace (a loaded machine slows it) is not ours to check:
  // what we received is measured against what it sent.
  ASSERT_GT(standin_sent, 0);
  EXPECT_GE(our_received, standin_sent * 0.85) << "of the stand-in's " << standin_sent;
  EXPECT_LE(our_received, standin_sent * 0.95) << "of the stand-in's " << standin_sent;
  EXPECT_EQ(up_stats["connection"].asString(), "connected");
  EXPECT_EQ(down_stats["connection"].asString(), "connected");

  ASSERT_TRUE(rig.Leave()) << rig.error();
  ASSERT_TRUE(rig.StopCapture());
  // Our packets past the relay are counted on the veth, on their way to the
  // stand-in: a loaded machine slows the Python peer, which then reads fewer
  // of them from its socket, but not what reached it. It must still have
  // taken most of them (SRTP it could not unprotect would count none).
  const uint64_t on_wire = RtpSizesOnWire(rig.capture()->file(), our_ssrc).size();
  EXPECT_GE(on_wire, our_sent * 85 / 100) << "of our " << our_sent;
  EXPECT_LE(on_wire, our_sent * 95 / 100) << "of our " << our_sent;
  EXPECT_LE(standin_received, on_wire);
  EXPECT_GE(standin_received, on_wire / 2) << "of the " << on_wire << " on the wire";
  const ImpairedRelay::Counters counted = relay.Stop();
  rig.StopAll();

  // ICE never left connected on either call while the relay lost packets.
  const std::vector<FileText> logs = rig.RunLogs();
  for (const std::string& call : {publish, subscribe}) {
    const std::vector<std::string> states = OurIceStates(logs, call);
    EXPECT_NE(std::find(states.begin(), states.end(), "connected"), states.end()) << call;
    for (const char* bad : {"disconnected", "failed"})
      EXPECT_EQ(std::find(states.begin(), states.end(), bad), states.end()) << call << " " << bad;
  }
  // One DTLS handshake per call: each call's transport started and
  // completed one, and each call's flow on the veth carried one
  // ClientHello random.
  for (const std::string& call : {publish, subscribe}) {
    EXPECT_EQ(CountInLogs(logs, call + "]: DtlsTransport: Started DTLS handshake"), 1u) << call;
    EXPECT_EQ(CountInLogs(logs, call + "]: DTLS handshake complete."), 1u) << call;
  }
  const auto hellos = ClientHelloRandomsByFlow(*rig.capture());
  EXPECT_EQ(hellos.size(), 2u);
  for (const auto& [flow, randoms] : hellos) EXPECT_EQ(randoms.size(), 1u) << flow;

  // The media really went through the relay, and it lost what it was told.
  ASSERT_TRUE(counted.ok);
  EXPECT_GE(counted.up.received, static_cast<long long>(our_sent));
  EXPECT_GE(counted.down.received, static_cast<long long>(our_received));
  for (const ImpairedRelay::Direction& way : {counted.up, counted.down}) {
    EXPECT_GT(way.lost, way.received * 6 / 100);
    EXPECT_LT(way.lost, way.received * 14 / 100);
  }
  EXPECT_EQ(std::vector<std::string>(), rig.Leftovers());
}

}  // namespace
}  // namespace kiv_test
