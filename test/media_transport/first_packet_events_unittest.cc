// The first-packet events of the production service against what tshark
// saw on the veth: we subscribe to aiortc's audio and publish ours through
// coturn; each track's observer reports its first packet once, and the time
// it reports is the time from the operation's start to the first RTP packet
// of the track's SSRC in the capture.

#include <stdlib.h>
#include <time.h>

#include <cmath>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/media_transport/media_transport_rig.h"
#include "test/support/sanitizer_profile.h"
#include "test/support/sdp_lines.h"

namespace kiv_test {
namespace {

constexpr int kConnectMs = 60000;
// The event's cost against the capture's: the two clocks are read at
// different places of the road (our socket, the veth behind coturn), and a
// sanitized service takes longer between the two.
constexpr double kCostToleranceMs = kiv_test::kSanitizedBuild ? 40 : 20;

// The first SSRC of the a=ssrc lines of |sdp| (the audio section's, which
// comes first in every description of these calls).
std::string FirstSsrc(const std::string& sdp) {
  const std::vector<std::string> values = SdpAttributeValues(sdp, "ssrc");
  return values.empty() ? std::string() : values[0].substr(0, values[0].find(' '));
}

// The text after |key| on |line| up to the next ", " (or the line's end).
std::string FieldOf(const std::string& line, const std::string& key) {
  const size_t at = line.find(key);
  if (at == std::string::npos) return "";
  const size_t from = at + key.size();
  return line.substr(from, line.find(", ", from) - from);
}

// Milliseconds since the epoch of a log time ("2019-03-01 16:05:09.042",
// local time); NAN when it is not one.
double LogTimeEpochMs(const std::string& text) {
  struct tm local = {};
  const char* rest = strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &local);
  if (!rest || *rest != '.') return NAN;
  local.tm_isdst = -1;
  return static_cast<double>(mktime(&local)) * 1000 + atoi(rest + 1);
}

// The one event line of a track: its tuple, reported cost and start.
struct FirstPacketLine {
  std::string line;
  std::string tuple;
  long time_cost_ms = -1;
  double start_epoch_ms = NAN;
};

FirstPacketLine ParseFirstPacketLine(const std::string& line) {
  FirstPacketLine parsed;
  parsed.line = line;
  const size_t tuple = line.find("tuple=");
  if (tuple != std::string::npos)
    parsed.tuple = line.substr(tuple + 6, line.find('}', tuple) - tuple - 5);
  const std::string cost = FieldOf(line, "time_cost:");
  if (!cost.empty()) parsed.time_cost_ms = atol(cost.c_str());
  parsed.start_epoch_ms = LogTimeEpochMs(FieldOf(line, "start_time:"));
  return parsed;
}

// The capture time (ms since the epoch) of the first RTP packet of |ssrc|
// (decimal) in the capture; NAN when there is none. RTCP, decoded as RTP
// by the port rule too, is left out.
double FirstRtpEpochMs(const TsharkCapture& capture, const std::string& port,
                       const std::string& ssrc) {
  char hex[16];
  snprintf(hex, sizeof(hex), "0x%08lx", std::stoul(ssrc));
  const auto rows = capture.FieldTable(
      std::string("rtp.version == 2 && !(rtp.p_type >= 72 && rtp.p_type <= 76) && rtp.ssrc == ") +
          hex,
      {"frame.time_epoch"}, {"udp.port==" + port + ",rtp"});
  if (rows.empty() || rows[0].empty()) return NAN;
  return std::stod(rows[0][0]) * 1000;
}

// The port of the stand-in's candidate on the peer side of the veth.
std::string StandinPort(const std::string& sdp) {
  for (const std::string& candidate : SdpAttributeValues(sdp, "candidate")) {
    std::istringstream words(candidate);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.size() > 5 && w[4] == TwoNamespaceNetwork::kPeerIp) return w[5];
  }
  return "";
}

TEST(FirstPacketEventsTest, EachTrackReportsItsFirstPacketOnceAtTheCapturesTime) {
  MediaTransportRig::Options options;
  options.production_media = true;
  // Web-compatible, as a deployment that serves browsers runs it.
  options.h5_mode = true;
  MediaTransportRig rig(options);
  if (!rig.network_ok()) GTEST_SKIP() << "no namespaces here: " << rig.error();
  const std::string missing = rig.MissingTools();
  if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing;
  ASSERT_TRUE(rig.Start()) << rig.error();
  ASSERT_TRUE(rig.Join()) << rig.error() << "\n" << rig.Diagnosis();

  // The stand-in's audio: its track's receiver observer reports once.
  ASSERT_TRUE(rig.WaitForSubscribe(kConnectMs)) << rig.error() << "\n" << rig.Diagnosis();
  const std::string subscribe = rig.subscribe_call();
  ASSERT_TRUE(rig.WaitForStandinState(subscribe, "connected", kConnectMs)) << rig.Diagnosis();
  ASSERT_TRUE(rig.WaitForServiceLog("OnFirstPacketReceived---call_id=", 1, kConnectMs))
      << rig.Diagnosis();

  // Ours: the sender observer of our audio track reports once.
  ASSERT_TRUE(rig.Publish()) << rig.error() << "\n" << rig.Diagnosis();
  const std::string publish = rig.publish_call();
  ASSERT_TRUE(rig.WaitForStandinState(publish, "connected", kConnectMs)) << rig.Diagnosis();
  ASSERT_TRUE(rig.WaitForServiceLog("OnFirstPacketSent---call_id=", 1, kConnectMs))
      << rig.Diagnosis();
  // A second of audio each way after both reports: none comes again.
  ASSERT_TRUE(rig.WaitForStandinSent(subscribe, 100, kConnectMs)) << rig.Diagnosis();
  const std::string subscribe_offer = rig.SubscribeOffer();
  const std::string publish_offer = rig.PublishOffer();
  ASSERT_TRUE(rig.WaitForStandinReceived(publish, std::stoul(FirstSsrc(publish_offer)), 50,
                                         kConnectMs))
      << rig.Diagnosis();

  const std::string publish_answer = rig.PublishAnswer();
  ASSERT_TRUE(rig.Leave()) << rig.error() << "\n" << rig.Diagnosis();

  // A second round in the same service: the leave ended the first round's
  // calls without removing their tracks; their observers go once the new
  // subscribe's track is added, and that track reports its own first packet.
  ASSERT_TRUE(rig.Join()) << rig.error() << "\n" << rig.Diagnosis();
  ASSERT_TRUE(rig.WaitForSubscribe(kConnectMs)) << rig.error() << "\n" << rig.Diagnosis();
  const std::string second_subscribe = rig.subscribe_call();
  ASSERT_TRUE(rig.WaitForServiceLog("OnFirstPacketReceived---call_id=", 2, kConnectMs))
      << rig.Diagnosis();
  EXPECT_TRUE(rig.WaitForServiceLog("RtpReceiverObserver::~dtor", 1, 10000));
  EXPECT_TRUE(rig.WaitForServiceLog("RtpSenderObserver::~dtor", 1, 10000));
  ASSERT_TRUE(rig.Leave()) << rig.error() << "\n" << rig.Diagnosis();
  ASSERT_TRUE(rig.StopCapture()) << rig.capture()->error();

  const struct {
    const char* name;
    const char* observer_line;  // ours
    const char* sdk_line;       // the SDK core's, once the listener ran
    const char* set_line;       // the observer's installation
    std::vector<std::string> calls;  // one report each, in this order
    std::string ssrc;
    std::string port;
  } directions[] = {
      {"received", "OnFirstPacketReceived, media_type:0, tuple=", "OnFirstPacketReceived---call_id=",
       "SetRtpReceiverObserver, tuple=", {subscribe, second_subscribe}, FirstSsrc(subscribe_offer),
       StandinPort(subscribe_offer)},
      {"sent", "OnFirstPacketSent, media_type:0, tuple=", "OnFirstPacketSent---call_id=",
       "SetRtpSenderObserver, tuple=", {publish}, FirstSsrc(publish_offer),
       StandinPort(publish_answer)},
  };
  for (const auto& d : directions) {
    SCOPED_TRACE(d.name);
    ASSERT_FALSE(d.ssrc.empty());
    ASSERT_FALSE(d.port.empty());
    const std::vector<std::string> lines = rig.ServiceLogLines(d.observer_line);
    ASSERT_EQ(d.calls.size(), lines.size()) << rig.Diagnosis();
    for (size_t i = 0; i < lines.size(); ++i)
      EXPECT_NE(std::string::npos, lines[i].find("tuple={call_id:" + d.calls[i] + ", "))
          << lines[i];
    // The first round's report, against the capture.
    const FirstPacketLine event = ParseFirstPacketLine(lines[0]);
    EXPECT_NE(std::string::npos, event.tuple.find("track_label:quorix_audio")) << event.line;
    // The track's one observer was put on its receiver or sender; the frame
    // observers leave an audio track alone.
    EXPECT_EQ(1u, rig.ServiceLogLines(d.set_line + event.tuple).size());
    EXPECT_EQ(1u, rig.ServiceLogLines("RtpFrameObserverManager::we only care about video, tuple=" +
                                      event.tuple)
                      .size());
    const std::vector<std::string> sdk_lines = rig.ServiceLogLines(d.sdk_line);
    ASSERT_EQ(d.calls.size(), sdk_lines.size());
    EXPECT_NE(std::string::npos, sdk_lines[0].find("track_label=quorix_audio")) << sdk_lines[0];
    ASSERT_FALSE(std::isnan(event.start_epoch_ms)) << event.line;
    const double first_rtp_ms = FirstRtpEpochMs(*rig.capture(), d.port, d.ssrc);
    ASSERT_FALSE(std::isnan(first_rtp_ms)) << "no RTP of SSRC " << d.ssrc << " on the veth";
    const double captured_cost_ms = first_rtp_ms - event.start_epoch_ms;
    RecordProperty(std::string(d.name) + "_reported_ms", std::to_string(event.time_cost_ms));
    RecordProperty(std::string(d.name) + "_captured_ms", std::to_string(captured_cost_ms));
    std::cout << "[ INFO     ] first packet " << d.name << ": reported " << event.time_cost_ms
              << " ms, captured " << captured_cost_ms << " ms after the start\n";
    EXPECT_NEAR(captured_cost_ms, event.time_cost_ms, kCostToleranceMs) << event.line;
  }
  // Every track's receiver or sender was found.
  for (const char* missing : {"it's not found rtp receiver", "it's not found rtp sender",
                              "direction is not what i want"})
    EXPECT_EQ(std::vector<std::string>(), rig.ServiceLogLines(missing));
  rig.StopAll();
  EXPECT_EQ(std::vector<std::string>(), rig.Leftovers());
}

}  // namespace
}  // namespace kiv_test
