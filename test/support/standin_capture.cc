/*
 * Has tshark list the sent RTP packets, groups them by destination address, takes the group with
 * the most bytes and averages its rate over the time left after the skipped start.
 */
#include "test/support/standin_capture.h"

#include <map>
#include <sstream>
#include <vector>

#include "test/support/video_tools.h"

namespace kiv_test {

namespace {

constexpr long kUdpHeaderBytes = 8;

struct Packet {
  double time;
  long rtp_bytes;
};

}  // namespace

double LargestSentRtpKbps(const std::string& pcap, double skip_seconds) {
  const std::string fields = RunTool(
      {"tshark", "-r", pcap, "-d", "udp.port==5004,rtp", "-Y", "ip.src==10.0.255.1 && rtp",
       "-T", "fields", "-E", "separator=/t", "-e", "frame.time_epoch", "-e", "ip.dst", "-e",
       "udp.length"});
  std::map<std::string, std::vector<Packet>> streams;
  std::istringstream lines(fields);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream row(line);
    std::string time, destination, udp_length;
    std::getline(row, time, '\t');
    std::getline(row, destination, '\t');
    std::getline(row, udp_length, '\t');
    if (time.empty() || udp_length.empty()) continue;
    // The UDP length counts its own 8-byte header, so 1208 means 1200 bytes of RTP.
    streams[destination].push_back({std::stod(time), std::stol(udp_length) - kUdpHeaderBytes});
  }
  const std::vector<Packet>* busiest = nullptr;
  long most = 0;
  for (const auto& stream : streams) {
    long bytes = 0;
    for (const Packet& packet : stream.second) bytes += packet.rtp_bytes;
    // The choice is made on the whole capture, before the start is skipped.
    if (bytes > most) most = bytes, busiest = &stream.second;
  }
  if (!busiest || busiest->size() < 2) return 0;
  const double from = busiest->front().time + skip_seconds;
  double first = 0, last = 0;
  long bytes = 0;
  for (const Packet& packet : *busiest) {
    if (packet.time < from) continue;
    if (first == 0) first = packet.time;
    last = packet.time;
    bytes += packet.rtp_bytes;
  }
  // With 250000 bytes over 2 s this gives 1000 kbit/s. A single packet left after the skip spans
  // no time and gives 0.
  return last > first ? bytes * 8 / 1000.0 / (last - first) : 0;
}

}  // namespace kiv_test
