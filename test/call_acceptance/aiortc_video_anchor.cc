/*
 * Runs a two-party video call as a Python child process inside a separate network namespace and
 * gathers what it leaves behind. RunAiortcVideoCall comes first: it waits for the child and takes
 * the peers' records from its JSON output. AiortcViewOf and AiortcStandinOutput then point to or
 * read files in the same directory. The bitrate functions work from a capture alone, through
 * tshark, and share PublishedPackets.
 */
#include "test/call_acceptance/aiortc_video_anchor.h"

#include <stdlib.h>

#include <map>
#include <vector>

#include "test/support/child_process.h"
#include "test/support/room_server_process.h"
#include "test/support/tshark_reader.h"
#include "test/support/two_namespace_network.h"

namespace kiv_test {
namespace {

// A call's material runs 23 s at most, beside the calls' setting up.
constexpr int kCallMs = 180000;

const char* NameOf(AiortcPeer peer) { return peer == AiortcPeer::kAlice ? "alice" : "bob"; }

}  // namespace

Json::Value RunAiortcVideoCall(const AiortcVideoCall& call, const ScopedTempDir& dir,
                               std::string* why) {
  why->clear();
  TwoNamespaceNetwork network;
  // The test compares the start of this message to skip, not fail, where namespaces cannot be
  // made, so the wording matters.
  if (!network.ok()) {
    *why = "no namespaces here: " + network.error();
    return Json::Value();
  }
  std::vector<std::string> command = {
      "/usr/bin/python3", FixturePath("video_anchor.py"), "--material", call.material,
      "--width", std::to_string(call.width), "--height", std::to_string(call.height),
      "--out", dir.path(), "--ip", TwoNamespaceNetwork::kPeerIp,
      "--loss", std::to_string(call.loss_percent)};
  if (!call.rates.empty()) command.insert(command.end(), {"--rates", call.rates});
  if (!call.pcap.empty()) command.insert(command.end(), {"--pcap", call.pcap});
  ChildProcess driver(network.PeerCommand(command));
  // Output is read before the wait, because a child whose output pipe fills up would block and
  // never exit.
  const std::string said = driver.ReadAll(kCallMs);
  const int status = driver.Wait(10000);
  const Json::Value result = ParseJson(said);
  // A nonzero exit discards even output that parses. isObject() comes before the key lookup, which
  // jsoncpp allows only on an object or null.
  if (status != 0 || !result.isObject() || !result["peers"].isObject()) {
    *why = "the aiortc call ended with " + std::to_string(status) + ": " + said +
           "\nfixtures' log: " + dir.path() + "/fixtures.log";
    return Json::Value();
  }
  return result["peers"];
}

// Push times come from the sender and received pictures from the viewer: for kAlice,
// bob.push_times and alice.received.yuv. Both peers push the same material, so pushed_raw does not
// depend on the viewer.
VideoRun AiortcViewOf(const AiortcVideoCall& call, const ScopedTempDir& dir, AiortcPeer viewer) {
  const std::string seen = NameOf(viewer);
  const std::string sender = NameOf(viewer == AiortcPeer::kAlice ? AiortcPeer::kBob
                                                                 : AiortcPeer::kAlice);
  VideoRun run;
  run.name = "aiortc_" + seen;
  run.pushed_raw = call.material;
  run.width = call.width;
  run.height = call.height;
  run.push_times = dir.File(sender + ".push_times");
  run.received_raw = dir.File(seen + ".received.yuv");
  run.received_index = dir.File(seen + ".received.index");
  return run;
}

namespace {

// Each publisher's RTP packets to the stand-in (media and RTX): (wall
// seconds, UDP payload bytes), by its address.
std::map<std::string, std::vector<std::pair<double, double>>> PublishedPackets(
    const std::string& pcap) {
  std::map<std::string, std::vector<std::pair<double, double>>> sent;
  for (const std::vector<std::string>& row :
       TsharkFieldTable(pcap, "udp.dstport == 5004 && ip.dst == 10.0.255.1",
                        {"ip.src", "frame.time_epoch", "udp.length"})) {
    if (row.size() != 3) continue;
    // udp.length counts the 8-byte UDP header, so 1208 becomes 1200 bytes of payload.
    sent[row[0]].emplace_back(atof(row[1].c_str()), atof(row[2].c_str()) - 8);
  }
  return sent;
}

}  // namespace

Json::Value PublishedKbps(const std::string& pcap) {
  Json::Value kbps(Json::objectValue);
  for (const auto& publisher : PublishedPackets(pcap)) {
    const auto& packets = publisher.second;
    double bytes = 0;
    for (const auto& packet : packets) bytes += packet.second;
    // An address is in the map only once it has a packet, so front() and back() exist. A single
    // packet spans 0 s and its address is left out. 125000 bytes over 2 s give 500 kbit/s.
    const double span = packets.back().first - packets.front().first;
    if (span > 0) kbps[publisher.first] = bytes * 8 / span / 1000;
  }
  return kbps;
}

Json::Value PublishedKbpsBySecond(const std::string& pcap, double start_s, int seconds) {
  Json::Value kbps(Json::objectValue);
  for (const auto& publisher : PublishedPackets(pcap)) {
    const auto& packets = publisher.second;
    std::vector<double> bytes(seconds, 0);
    for (const auto& packet : packets) {
      const double at = packet.first - start_s;
      // The cast cuts off the fraction, so a packet at 2.7 s counts in second 2. Without the check
      // for at >= 0, one at -0.5 s would land in second 0.
      if (at >= 0 && at < seconds) bytes[static_cast<int>(at)] += packet.second;
    }
    Json::Value per_second(Json::arrayValue);
    // Each slot is one second wide, so no division by time is needed; a second without packets
    // stays in the array as 0.
    for (double second : bytes) per_second.append(second * 8 / 1000);
    kbps[publisher.first] = per_second;
  }
  return kbps;
}

std::string AiortcStandinOutput(const ScopedTempDir& dir) { return dir.Read("standin.out"); }

}  // namespace kiv_test
