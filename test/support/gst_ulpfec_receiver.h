#ifndef TEST_SUPPORT_GST_ULPFEC_RECEIVER_H_
#define TEST_SUPPORT_GST_ULPFEC_RECEIVER_H_

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/child_process.h"

namespace kiv_test {

// GStreamer's RED and ULPFEC receive chain (test/fixtures/gst_ulpfec.py
// receive) listening on a loopback port: what it took and gave back once
// the sender is done.
class GstUlpfecReceiver {
 public:
  struct Result {
    bool done = false;  // The fixture reported its end.
    int received = -1;  // Datagrams it took.
    int recovered = -1;  // Packets its FEC decoder rebuilt.
    // The packets the decoder gave out of `media_payload_type`.
    std::vector<std::vector<uint8_t>> media;
  };

  // With `h264_output`, the media also go through rtph264depay into that
  // byte stream.
  GstUlpfecReceiver(int red_payload_type, int fec_payload_type, uint32_t ssrc, int media_payload_type,
                    const std::string& h264_output = "");

  // Whether `media` is `sent` in order, byte for byte but for the
  // sequence numbers, which the decoder renumbers.
  static ::testing::AssertionResult SameButNumbers(const std::vector<std::vector<uint8_t>>& sent,
                                                   const std::vector<std::vector<uint8_t>>& media);

  int port() const { return port_; }
  // Whether it listens (within 60 s).
  bool Ready();
  // Closes its input and reads its report.
  Result Finish();

 private:
  const int port_;
  const int media_payload_type_;
  std::unique_ptr<ChildProcess> fixture_;
};

}  // namespace kiv_test

#endif  // TEST_SUPPORT_GST_ULPFEC_RECEIVER_H_
