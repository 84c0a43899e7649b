/*
 * Runs a Python fixture as a child process on a free loopback port and follows it through lines of
 * text: READY first, then a report that ends in DONE or FAILED. Call Ready() before sending and
 * Finish() after the last packet, because Finish() closes the fixture's input and collects the
 * report.
 */
#include "test/support/gst_ulpfec_receiver.h"

#include "test/support/free_port.h"
#include "test/support/tshark_reader.h"

namespace kiv_test {
GstUlpfecReceiver::GstUlpfecReceiver(int red_payload_type, int fec_payload_type, uint32_t ssrc,
                                     int media_payload_type, const std::string& h264_output)
    : port_(FreeLoopbackPort()), media_payload_type_(media_payload_type) {
  std::vector<std::string> argv = {"/usr/bin/python3",
                                   FixturePath("gst_ulpfec.py"),
                                   "receive",
                                   std::to_string(port_),
                                   std::to_string(red_payload_type),
                                   std::to_string(fec_payload_type),
                                   std::to_string(ssrc)};
  // Both arguments are passed or neither; without an output path the media payload type serves
  // only as the filter in Finish().
  if (!h264_output.empty()) {
    argv.push_back(std::to_string(media_payload_type));
    argv.push_back(h264_output);
  }
  fixture_.reset(new ChildProcess(argv));
}

::testing::AssertionResult GstUlpfecReceiver::SameButNumbers(const std::vector<std::vector<uint8_t>>& sent,
                                                           const std::vector<std::vector<uint8_t>>& media) {
  if (sent.size() != media.size()) {
    return ::testing::AssertionFailure() << media.size() << " packets for " << sent.size() << " sent";
  }
  for (size_t i = 0; i < sent.size(); ++i) {
    std::vector<uint8_t> expected = sent[i];
    std::vector<uint8_t> got = media[i];
    if (expected.size() < 4 || got.size() < 4) return ::testing::AssertionFailure() << "packet " << i << " too short";
    // Bytes 2 and 3 of an RTP header are the sequence number, so they are blanked in both copies
    // before the comparison.
    expected[2] = expected[3] = got[2] = got[3] = 0;
    if (expected != got) return ::testing::AssertionFailure() << "media packet " << i << " differs";
  }
  return ::testing::AssertionSuccess();
}

bool GstUlpfecReceiver::Ready() {
  std::string rest;
  return fixture_->WaitForLine("READY", &rest, 60000);
}

GstUlpfecReceiver::Result GstUlpfecReceiver::Finish() {
  fixture_->CloseStdin();
  Result result;
  std::string line;
  // FAILED or a failed read ends the loop with `done` still false, but the counts and packets
  // gathered so far are returned.
  while (fixture_->ReadLine(&line, 120000) && line != "FAILED") {
    if (line == "DONE") {
      result.done = true;
      break;
    }
    if (line.rfind("PACKET ", 0) == 0) {
      const std::vector<uint8_t> packet = HexBytes(line.substr(7));
      // The low seven bits of byte 1 are the payload type and the top bit is the marker: 0xE0
      // gives 96.
      if (packet.size() > 1 && (packet[1] & 0x7F) == media_payload_type_) result.media.push_back(packet);
    } else if (line.rfind("RECEIVED ", 0) == 0) {
      result.received = std::stoi(line.substr(9));
    } else if (line.rfind("RECOVERED ", 0) == 0) {
      result.recovered = std::stoi(line.substr(10));
    }
  }
  return result;
}

}  // namespace kiv_test
