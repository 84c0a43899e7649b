#ifndef TEST_TURN_PROBE_PROBE_RIG_H_
#define TEST_TURN_PROBE_PROBE_RIG_H_

#include <memory>
#include <string>
#include <vector>

#include "test/support/child_process.h"
#include "test/support/scoped_net_namespace.h"
#include "test/support/scoped_temp_dir.h"
#include "webrtc/p2p/base/basicpacketsocketfactory.h"
#include "webrtc/rtc_base/asyncpacketsocket.h"
#include "webrtc/rtc_base/thread.h"

namespace kiv_test {

// A namespace of the test's own with loopback up, coturn on 127.0.0.1 at
// |coturn_port|, and a socket thread with a UDP socket on 127.0.0.1 (made on
// that thread, so its packets arrive there).
class ProbeRig {
 public:
  explicit ProbeRig(int coturn_port = 3478, const std::vector<std::string>& coturn_options = {});
  ~ProbeRig();

  // Empty when the rig stands; else why not (a skip when no namespace).
  std::string problem() const { return problem_; }
  bool no_namespace() const { return !ns_.ok(); }
  ScopedNetNamespace& ns() { return ns_; }
  const ScopedTempDir& dir() const { return dir_; }
  rtc::Thread* thread() { return thread_.get(); }
  rtc::AsyncPacketSocket* socket() { return socket_.get(); }

  // Starts the impairment relay on 127.0.0.1:3478 towards coturn, |delay_ms|
  // and |loss| each way, seeded; false when it did not come up.
  bool StartRelay(int delay_ms, double loss);

 private:
  ScopedNetNamespace ns_;
  ScopedTempDir dir_;
  std::unique_ptr<ChildProcess> coturn_;
  std::unique_ptr<ChildProcess> relay_;
  int coturn_port_;
  std::unique_ptr<rtc::Thread> thread_;
  std::unique_ptr<rtc::BasicPacketSocketFactory> factory_;
  std::unique_ptr<rtc::AsyncPacketSocket> socket_;
  std::string problem_;
};

// The datagrams the kernel dropped on full receive buffers, summed over the
// UDP sockets of the calling thread's network namespace (coturn's and the
// probe's): a thread held by a loaded machine loses its answers there.
int UdpReceiveDrops();

// The figures of one calculation as the requester logs them
// ("TurnProber: rtt=[min->max], lenB=..., sends=..., loss=..., bw_kbps=...,
// Q=..."): the smallest rtt is only in this line.
struct LoggedProbeFigures {
  int min_rtt_ms = 0;
  int max_rtt_ms = 0;
  int length = 0;
  int sends = 0;
  float loss = 0;
  int bandwidth_kbps = 0;
  int quality = 0;
};

// The figures of every such line among |lines|, in their order; a line that
// does not parse is reported as a test failure and left out.
std::vector<LoggedProbeFigures> LoggedFigures(const std::vector<std::string>& lines);

}  // namespace kiv_test

#endif  // TEST_TURN_PROBE_PROBE_RIG_H_
