#ifndef TEST_MEDIA_TRANSPORT_IMPAIRED_MEDIA_TRANSPORT_IMPAIRED_READINGS_H_
#define TEST_MEDIA_TRANSPORT_IMPAIRED_MEDIA_TRANSPORT_IMPAIRED_READINGS_H_

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "test/support/files_below.h"
#include "test/support/tshark_capture.h"

namespace kiv_test {

// The ICE connection states our peer connection of |call| went through, in
// order, as the provider logged them ("on ice connection change, call_id:C,
// new_state:S") in any of |logs|; those of every call when |call| is empty.
std::vector<std::string> OurIceStates(const std::vector<FileText>& logs, const std::string& call);

// How often |text| occurs in |logs| altogether.
size_t CountInLogs(const std::vector<FileText>& logs, const std::string& text);
inline bool LogsHold(const std::vector<FileText>& logs, const std::string& text) {
  return CountInLogs(logs, text) > 0;
}

// The wall-clock time (ms since the epoch) of the first line of |logs| that
// holds both |text| and |call|, read from its "[YYYY-MM-DD HH:MM:SS.mmm]"
// stamp; -1 when there is none.
double LoggedAtMs(const std::vector<FileText>& logs, const std::string& call,
                  const std::string& text);

// Why our service could not publish at all, from the application's
// events; empty when nothing says so. A service build without publish sinks
// for video refuses every publish with 0x01010405 before it makes an offer.
std::string PublishUnavailable(const std::vector<std::string>& events);

// The first a=ssrc of |sdp|, 0 when it has none.
uint32_t FirstSsrc(const std::string& sdp);

// After the capture stopped: per UDP flow ("a:port b:port", the lower end
// first), the distinct ClientHello randoms seen on it. A retransmitted or
// cookie-answering ClientHello keeps its random; a new one means the
// handshake started again.
std::map<std::string, std::vector<std::string>> ClientHelloRandomsByFlow(
    const TsharkCapture& capture);

// After the capture stopped: the RTP sequence number and UDP payload size
// of every packet in |pcap_file| that reads as RTP of |ssrc|, whatever its
// port.
std::vector<std::pair<int, int>> RtpSizesOnWire(const std::string& pcap_file, uint32_t ssrc);

}  // namespace kiv_test

#endif  // TEST_MEDIA_TRANSPORT_IMPAIRED_MEDIA_TRANSPORT_IMPAIRED_READINGS_H_
