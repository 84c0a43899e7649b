#ifndef TEST_SUPPORT_STANDIN_CAPTURE_H_
#define TEST_SUPPORT_STANDIN_CAPTURE_H_

#include <string>

namespace kiv_test {

// The RTP rate (kbit/s of whole RTP packets: header, extensions, payload)
// of the busiest stream the forwarding stand-in sent in its
// --pcap capture (it is 10.0.255.1, RTP on port 5004), as tshark reads it,
// over the capture from `skip_seconds` after that stream's first packet to
// its last; 0 when there is none.
double LargestSentRtpKbps(const std::string& pcap, double skip_seconds);

}  // namespace kiv_test

#endif  // TEST_SUPPORT_STANDIN_CAPTURE_H_
