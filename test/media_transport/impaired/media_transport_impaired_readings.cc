/*
 * Turns what a call leaves behind into plain values a test can compare: ICE states and time stamps
 * from log text, an SSRC from an SDP, and handshake randoms and packet sizes from a packet
 * capture. The log functions scan text already in memory, RtpSizesOnWire runs a tshark of its own
 * on a file, and ClientHelloRandomsByFlow queries the capture object. They share no state, and a
 * reading that finds nothing comes back as an empty container or string, 0 or -1.
 */
#include "test/media_transport/impaired/media_transport_impaired_readings.h"

#include <stdio.h>
#include <time.h>

#include <algorithm>
#include <sstream>

#include "test/support/child_process.h"

namespace kiv_test {

std::vector<std::string> OurIceStates(const std::vector<FileText>& logs, const std::string& call) {
  const std::string marker = "on ice connection change, call_id:" + call;
  const std::string state_marker = ", new_state:";
  std::vector<std::string> states;
  for (const FileText& log : logs) {
    std::istringstream lines(log.content);
    for (std::string line; std::getline(lines, line);) {
      const size_t at = line.find(marker);
      if (at == std::string::npos) continue;
      // With an empty |call| the marker ends right before the id, so the state marker may lie at
      // any distance behind it.
      const size_t state_at = line.find(state_marker, at + marker.size());
      // Another call whose id starts with |call|'s.
      if (state_at == std::string::npos || (!call.empty() && state_at != at + marker.size()))
        continue;
      const std::string rest = line.substr(state_at + state_marker.size());
      states.push_back(rest.substr(0, rest.find_first_of(" \t\r")));
    }
  }
  return states;
}

size_t CountInLogs(const std::vector<FileText>& logs, const std::string& text) {
  size_t count = 0;
  for (const FileText& log : logs) {
    // The search resumes behind the match, so "aa" counts once in "aaa". |text| must not be empty,
    // since the step is its length.
    for (size_t at = log.content.find(text); at != std::string::npos;
         at = log.content.find(text, at + text.size())) {
      ++count;
    }
  }
  return count;
}

double LoggedAtMs(const std::vector<FileText>& logs, const std::string& call,
                  const std::string& text) {
  for (const FileText& log : logs) {
    std::istringstream lines(log.content);
    for (std::string line; std::getline(lines, line);) {
      if (line.find(text) == std::string::npos || line.find(call) == std::string::npos) continue;
      struct tm stamp = {};
      int millis = 0;
      // A matching line without the full stamp is passed over and the search goes on.
      if (sscanf(line.c_str(), "[%d-%d-%d %d:%d:%d.%d]", &stamp.tm_year, &stamp.tm_mon,
                 &stamp.tm_mday, &stamp.tm_hour, &stamp.tm_min, &stamp.tm_sec, &millis) != 7)
        continue;
      // struct tm counts years from 1900 and months from 0, so 2024-03 becomes 124 and 2. The
      // stamp is taken as local time, and -1 lets mktime work out daylight saving.
      stamp.tm_year -= 1900;
      stamp.tm_mon -= 1;
      stamp.tm_isdst = -1;
      return static_cast<double>(mktime(&stamp)) * 1000.0 + millis;
    }
  }
  return -1;
}

std::string PublishUnavailable(const std::vector<std::string>& events) {
  // The code is matched in decimal and as a whole event: "publish:16843781:0".
  const std::string refused = "publish:" + std::to_string(0x01010405) + ":0";
  if (std::find(events.begin(), events.end(), refused) == events.end()) return "";
  return "this service build cannot publish yet (" + refused +
         ": its publish config has no usable track)";
}

uint32_t FirstSsrc(const std::string& sdp) {
  const size_t at = sdp.find("a=ssrc:");
  return at == std::string::npos ? 0 : static_cast<uint32_t>(std::stoul(sdp.substr(at + 7)));
}

std::map<std::string, std::vector<std::string>> ClientHelloRandomsByFlow(
    const TsharkCapture& capture) {
  std::map<std::string, std::vector<std::string>> randoms;
  const auto rows = capture.FieldTable(
      "dtls.handshake.type == 1",
      {"ip.src", "udp.srcport", "ip.dst", "udp.dstport", "dtls.handshake.random"});
  for (const std::vector<std::string>& row : rows) {
    // A ClientHello fragment of a retransmitted flight may not show the
    // random; it says nothing about a new handshake.
    if (row.size() < 5 || row[4].empty()) continue;
    // Ordering the two ends gives both directions of a flow the same key.
    std::string one = row[0] + ":" + row[1], other = row[2] + ":" + row[3];
    if (other < one) std::swap(one, other);
    std::vector<std::string>& seen = randoms[one + " " + other];
    if (std::find(seen.begin(), seen.end(), row[4]) == seen.end()) seen.push_back(row[4]);
  }
  return randoms;
}

std::vector<std::pair<int, int>> RtpSizesOnWire(const std::string& pcap_file, uint32_t ssrc) {
  // RTP on ports negotiated in SDP is not recognised by port, so the heuristic dissector has to be
  // switched on for the SSRC filter to match.
  ChildProcess tshark({"tshark", "-r", pcap_file, "--enable-heuristic", "rtp_udp", "-Y",
                       "rtp.ssrc == " + std::to_string(ssrc), "-T", "fields", "-e", "rtp.seq",
                       "-e", "udp.length"});
  std::vector<std::pair<int, int>> packets;
  std::istringstream rows(tshark.ReadAll(60000));
  for (std::string row; std::getline(rows, row);) {
    int seq = 0, udp_length = 0;
    if (sscanf(row.c_str(), "%d\t%d", &seq, &udp_length) == 2)
      packets.emplace_back(seq, udp_length - 8);  // the UDP header's 8 bytes
  }
  tshark.Wait(10000);
  return packets;
}

}  // namespace kiv_test
