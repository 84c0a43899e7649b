#ifndef TEST_SUPPORT_TSHARK_CAPTURE_H_
#define TEST_SUPPORT_TSHARK_CAPTURE_H_

#include <memory>
#include <string>
#include <vector>

#include "test/support/output_drain.h"

namespace kiv_test {

// A packet capture with tshark on one interface of the calling thread's
// network namespace, written to a file and read back with "tshark -r":
//
//   TsharkCapture capture(net.local_veth(), dir.File("veth.pcapng"), kPeerIp);
//   ASSERT_TRUE(capture.started()) << capture.error();
//   ... traffic ...
//   capture.Stop();
//   auto rows = capture.Fields("stun.type == 0x0001", {"stun.att.type"});
//
// tshark keeps the newest packets in its buffers when it is told to end, so
// Stop first sends a marker datagram to |marker_ip| (an address reached over
// the interface; port 9, discard) and waits until tshark has seen it: every
// packet before it is in the file then. Make and stop it on a thread of the
// namespace that holds the interface.
//
// On the shared loopback, other processes' packets would reach the file too:
// a |capture_filter| (pcap syntax, e.g. "udp dst port 5000") keeps only the
// caller's own, and the marker's port is let through beside it. Empty keeps
// everything.
class TsharkCapture {
 public:
  TsharkCapture(const std::string& interface_name, const std::string& file,
                const std::string& marker_ip, const std::string& capture_filter = "");
  // Stops the capture if it still runs.
  ~TsharkCapture();
  TsharkCapture(const TsharkCapture&) = delete;
  TsharkCapture& operator=(const TsharkCapture&) = delete;

  // True once tshark said it captures (packets from then on are in the file).
  bool started() const { return started_; }
  const std::string& error() const { return error_; }
  const std::string& file() const { return file_; }

  // Ends the capture and waits until the file is complete; true when tshark
  // ended cleanly. Once; later calls return the first result.
  bool Stop();

  // After Stop: one row per packet matching |display_filter|, the |fields|
  // separated by '\t' (several values of one field by ','). |decode_as| are
  // "-d" rules such as "udp.port==5000,rtp".
  std::vector<std::string> Fields(const std::string& display_filter,
                                  const std::vector<std::string>& fields,
                                  const std::vector<std::string>& decode_as = {}) const;
  // After Stop: the rows split into their fields.
  std::vector<std::vector<std::string>> FieldTable(
      const std::string& display_filter, const std::vector<std::string>& fields,
      const std::vector<std::string>& decode_as = {}) const;

  // Whether tshark is installed.
  static bool Available();

 private:
  // Sends the marker until tshark printed it; false on time-out.
  bool SeeMarker();

  const std::string file_;
  const std::string marker_ip_;
  std::unique_ptr<OutputDrain> process_;
  bool started_ = false;
  bool stopped_ = false;
  bool stop_result_ = false;
  std::string error_;
};

}  // namespace kiv_test

#endif  // TEST_SUPPORT_TSHARK_CAPTURE_H_
