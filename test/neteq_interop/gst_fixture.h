/*
 * Runs a Python script as a child process and turns its output, one packet in hex digits per line,
 * into byte vectors. The line END marks success: if the output stops before it, or a line is not
 * read within 30 s, the packets read so far are dropped and the result is empty.
 */
#ifndef TEST_NETEQ_INTEROP_GST_FIXTURE_H_
#define TEST_NETEQ_INTEROP_GST_FIXTURE_H_

#include <string>
#include <vector>

#include "test/support/child_process.h"

namespace webrtc {
namespace test {

// The RTP packets GStreamer makes for `arguments` of
// test/fixtures/neteq/gst_rtp_payloads.py; empty when it fails.
inline std::vector<std::vector<uint8_t>> GstRtpPackets(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {"/usr/bin/python3",
                                   kiv_test::FixturePath("neteq/gst_rtp_payloads.py")};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  kiv_test::ChildProcess fixture(argv);
  std::vector<std::vector<uint8_t>> packets;
  std::string line;
  while (fixture.ReadLine(&line, 30000)) {
    if (line == "END") return packets;
    std::vector<uint8_t> packet;
    // Two digits make a byte, so "80e5" gives 0x80 and 0xE5; an odd last digit is ignored.
    for (size_t i = 0; i + 1 < line.size(); i += 2)
      packet.push_back(static_cast<uint8_t>(std::stoi(line.substr(i, 2), nullptr, 16)));
    packets.push_back(packet);
  }
  return {};
}

}  // namespace test
}  // namespace webrtc

#endif  // TEST_NETEQ_INTEROP_GST_FIXTURE_H_
