/*
 * Checks the capture writer by letting tshark parse its files, so that addresses, times, checksums
 * and payloads are judged by an independent reader. Both tests skip when tshark is not available,
 * and both close the capture before reading it, because buffered records may not have reached the
 * file until then.
 */
#include "test/support/pcap_writer.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/tshark_capture.h"
#include "test/support/tshark_reader.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace kiv_test {
namespace {

TEST(PcapWriterTest, TsharkReadsDatagramsAtTheClocksTimesWithValidChecksums) {
  if (!TsharkCapture::Available()) GTEST_SKIP() << "tshark is not installed";
  ScopedTempDir dir;
  const std::string path = dir.File("udp.pcap");
  webrtc::SimulatedClock clock(1000000);
  PcapWriter pcap(path, &clock);
  ASSERT_TRUE(pcap.ok());
  // Both payloads have an odd size, so the UDP checksum has to pad the last byte.
  const uint8_t first[] = {0xde, 0xad, 0xbe, 0xef, 0x01};
  const uint8_t second[] = {0x80};
  ASSERT_TRUE(pcap.WriteUdp({"127.0.0.1", 5004}, {"127.0.0.2", 5006}, first, sizeof(first)));
  // Not a whole number of milliseconds: 1000000 + 20250 us must come back as 1.020250000, which
  // shows that microseconds survive.
  clock.AdvanceTimeMicroseconds(20250);
  ASSERT_TRUE(pcap.WriteUdp({"127.0.0.2", 5006}, {"127.0.0.1", 5004}, second, sizeof(second)));
  // The address is refused before anything is written, so the file still holds exactly the two
  // good records.
  EXPECT_FALSE(pcap.WriteUdp({"not an address", 1}, {"127.0.0.1", 2}, second, 1));
  EXPECT_FALSE(pcap.Close());  // The refused write is reported at the end.

  const auto rows = TsharkFieldTable(
      path, "", {"frame.time_epoch", "ip.src", "ip.dst", "udp.srcport", "udp.dstport", "data.data"},
      {});
  const std::vector<std::vector<std::string>> expected = {
      {"1.000000000", "127.0.0.1", "127.0.0.2", "5004", "5006", "deadbeef01"},
      {"1.020250000", "127.0.0.2", "127.0.0.1", "5006", "5004", "80"},
  };
  // Fatal on a mismatch, because the loop below indexes expected by the row number.
  ASSERT_EQ(2u, rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(expected[i], rows[i]) << i;
  }
  // Checksums as tshark verifies them: 1 is good, 0 bad, 2 unverified.
  const auto checked = TsharkRead(path, {"-o", "ip.check_checksum:TRUE", "-o",
                                         "udp.check_checksum:TRUE", "-T", "fields", "-e",
                                         "ip.checksum.status", "-e", "udp.checksum.status"});
  // One line per packet, the IP status and the UDP status separated by a tab.
  EXPECT_EQ("1\t1\n1\t1\n", checked);
}

TEST(PcapWriterTest, StunOnAPortThatADissectorClaimsReadsAsStun) {
  if (!TsharkCapture::Available()) GTEST_SKIP() << "tshark is not installed";
  ScopedTempDir dir;
  const std::string path = dir.File("stun.pcap");
  webrtc::SimulatedClock clock(1000000);
  PcapWriter pcap(path, &clock);
  // A binding request without attributes: type, length 0, the magic cookie
  // and a transaction id.
  const uint8_t binding_request[] = {0x00, 0x01, 0x00, 0x00, 0x21, 0x12, 0xa4, 0x42, 1, 2, 3, 4,
                                     5,    6,    7,    8,    9,    10,   11,   12};
  // 34962 is PROFINET's: read by port, the request is a PROFINET frame.
  ASSERT_TRUE(pcap.WriteUdp({"203.0.113.2", 34962}, {"203.0.113.1", 49950}, binding_request,
                            sizeof(binding_request)));
  ASSERT_TRUE(pcap.Close());
  // The value is the request's first two bytes, 0x00 0x01; a single element means that one packet
  // yielded a STUN type.
  EXPECT_EQ(std::vector<std::string>{"0x0001"}, TsharkFields(path, "", {"stun.type"}));
}

}  // namespace
}  // namespace kiv_test
