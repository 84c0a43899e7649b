#include "test/call_acceptance/repair_on_the_wire.h"

#include <stdint.h>
#include <stdlib.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "test/support/tshark_reader.h"

namespace kiv_test {

namespace {

const char kStandIn[] = "10.0.255.1";
// Transport-layer feedback (205) with format 1 is the generic NACK.
const char kNack[] = "rtcp.pt == 205 && rtcp.rtpfb.fmt == 1";
const int kRedPayloadType = 127;

std::vector<std::string> DecodeAs() {
  return {"udp.port==5004,rtp", "udp.port==5005,rtcp", "rtp.pt==" + std::to_string(kRedPayloadType) + ",rtp_rfc2198"};
}

// The `n`-th (from 0) of a field's comma-separated values, empty when it has fewer.
std::string Nth(const std::string& values, int n) {
  // With "127,111" and n = 1, start moves to 4 and "111" comes back; for the last value the length
  // is huge and substr cuts it at the end.
  size_t start = 0;
  for (; n > 0; --n) {
    start = values.find(',', start);
    if (start == std::string::npos) return "";
    ++start;
  }
  return values.substr(start, values.find(',', start) - start);
}

int Count(const std::string& pcap, const std::string& filter) {
  return static_cast<int>(TsharkFields(pcap, filter, {"frame.number"}, DecodeAs()).size());
}

}  // namespace

RepairOnTheWire ReadRepairOnTheWire(const std::string& pcap, int codec_payload_type,
                                    int packet_samples, int jitter_packets) {
  RepairOnTheWire seen;
  seen.nacks_from_subscribers = Count(pcap, std::string(kNack) + " && ip.dst == " + kStandIn);
  seen.nacks_to_publishers = Count(pcap, std::string(kNack) + " && ip.src == " + kStandIn);

  // In capture order: the NACKs the stand-in forwards and the RTP publishers send.
  using Number = std::pair<std::string, uint16_t>;  // (SSRC, sequence number)
  std::set<Number> asked;
  std::map<std::string, uint16_t> newest;
  const std::string filter = std::string("(") + kNack + " && ip.src == " + kStandIn +
                             ") || (rtp && ip.dst == " + kStandIn + ")";
  for (const std::vector<std::string>& row : TsharkFieldTable(
           pcap, filter,
           // The packet's payload type, then each RED block's.
           {"rtp.ssrc", "rtp.seq", "rtp.follow", "rtp.p_type", "rtp.timestamp-offset",
            "rtcp.mediassrc", "rtcp.rtpfb.nack_pid", "rtcp.rtpfb.nack_blp"},
           DecodeAs())) {
    if (row.size() < 8) continue;
    if (row[0].empty()) {  // a NACK: its PID/BLP pairs
      for (int pair = 0; !Nth(row[6], pair).empty(); ++pair) {
        const uint16_t pid = static_cast<uint16_t>(atoi(Nth(row[6], pair).c_str()));
        const unsigned blp = static_cast<unsigned>(strtoul(Nth(row[7], pair).c_str(), nullptr, 16));
        // Bit -1 stands for the PID itself and bit b for PID + b + 1: PID 100 with BLP 0x5 asks
        // for 100, 101 and 103. The cast wraps past 65535, and a request still open is not counted
        // twice.
        for (int bit = -1; bit < 16; ++bit) {
          if (bit < 0 || (blp >> bit) & 1u)
            seen.asked += asked.insert({row[5], static_cast<uint16_t>(pid + bit + 1)}).second;
        }
      }
      continue;
    }
    // The audio only: the publishers' video (and its RTX padding) shares the bundle.
    const int payload_type = atoi(Nth(row[3], 0).c_str());
    if (payload_type != kRedPayloadType && payload_type != codec_payload_type) continue;
    ++seen.published;
    const uint16_t sequence_number = static_cast<uint16_t>(atoi(row[1].c_str()));
    auto last = newest.find(row[0]);
    if (last == newest.end()) {
      newest[row[0]] = sequence_number;
    } else if (static_cast<int16_t>(sequence_number - last->second) > 0) {
      last->second = sequence_number;
    } else if (static_cast<int16_t>(last->second - sequence_number) > jitter_packets &&
               asked.erase({row[0], sequence_number}) > 0) {
      ++seen.answered;
    }
    if (Nth(row[2], 0) != "1") continue;
    ++seen.with_redundancy;
    // Index 0 of the payload types is the packet's own, so the first block's is at 1. With 960
    // samples a packet, an offset of 1920 is a copy from two packets back.
    const int offset = atoi(Nth(row[4], 0).c_str());
    if (atoi(Nth(row[3], 1).c_str()) == codec_payload_type && offset > 0 &&
        offset % packet_samples == 0)
      ++seen.copies_of_the_codec;
  }
  return seen;
}

}  // namespace kiv_test
