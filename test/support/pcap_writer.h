#ifndef TEST_SUPPORT_PCAP_WRITER_H_
#define TEST_SUPPORT_PCAP_WRITER_H_

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

namespace webrtc {
class Clock;
}

namespace kiv_test {

// Writes UDP datagrams as IPv4 packets into a classic pcap file (link type
// raw IPv4), each stamped with the time of the given clock, so that tshark
// can read what a test built on a fake clock:
//
//   webrtc::SimulatedClock clock(1000000);
//   PcapWriter pcap(dir.File("rtp.pcap"), &clock);
//   pcap.WriteUdp(kFrom, kTo, packet.Data(), packet.Size());
//   clock.AdvanceTimeMilliseconds(20);
//   ...
//   ASSERT_TRUE(pcap.Close());
//   // tshark -r rtp.pcap -d udp.port==5004,rtp ...
class PcapWriter {
 public:
  // One end of a datagram; `ip` in dotted form.
  struct Endpoint {
    std::string ip;
    uint16_t port;
  };

  PcapWriter(const std::string& path, const webrtc::Clock* clock);
  ~PcapWriter();
  PcapWriter(const PcapWriter&) = delete;
  PcapWriter& operator=(const PcapWriter&) = delete;

  // False when the file could not be created.
  bool ok() const { return file_ != nullptr; }
  // Appends one datagram at the clock's current time; false on a write
  // error, a bad address or a payload beyond one IPv4 packet.
  bool WriteUdp(const Endpoint& from, const Endpoint& to, const uint8_t* payload, size_t size);
  // Flushes and closes; true when every write succeeded. Once.
  bool Close();

 private:
  FILE* file_ = nullptr;
  const webrtc::Clock* const clock_;
  uint16_t ip_id_ = 0;
  bool failed_ = false;
  bool closed_ = false;
};

// Writes `datagrams` from 127.0.0.1:40000 to 127.0.0.1:`port`, 1 ms apart
// on a fake clock, into the capture `path`; false on any failure.
bool WriteLoopbackCapture(const std::string& path, const std::vector<std::vector<uint8_t>>& datagrams, int port);

}  // namespace kiv_test

#endif  // TEST_SUPPORT_PCAP_WRITER_H_
