#ifndef TEST_MEDIA_TRANSPORT_IMPAIRED_MEDIA_TRANSPORT_IMPAIRED_RELAY_H_
#define TEST_MEDIA_TRANSPORT_IMPAIRED_MEDIA_TRANSPORT_IMPAIRED_RELAY_H_

#include <memory>
#include <string>

#include "test/support/child_process.h"

namespace kiv_test {

// The impairment relay fixture (test/fixtures/impairment_relay.py) as a child
// process of the calling thread (so in its network namespace): UDP sent to
// its listening address goes on to `upstream`, and the answers back, both
// directions impaired alike with one seeded profile.
//
//   ImpairedRelay relay({"10.9.0.3", 3478, "10.9.0.1:3478", 100, 0.10, 7});
//   ASSERT_TRUE(relay.started());
//   ... hand out relay.address() instead of the upstream's ...
//   ImpairedRelay::Counters counted = relay.Stop();
class ImpairedRelay {
 public:
  struct Settings {
    std::string listen_ip;   // the relay's own address
    int listen_port = 0;     // 0: any free port
    std::string upstream;    // "host:port" of the server behind it
    double delay_ms = 0;     // each way
    double loss = 0;         // share of packets dropped, each way
    int seed = 1;
  };
  // What one direction of the relay did; all -1 when it could not be read.
  struct Direction {
    long long received = -1;
    long long sent = -1;
    long long lost = -1;
  };
  struct Counters {
    bool ok = false;
    Direction up;    // from the clients towards the upstream
    Direction down;  // from the upstream back to the clients
  };

  explicit ImpairedRelay(const Settings& settings);
  ~ImpairedRelay() = default;
  ImpairedRelay(const ImpairedRelay&) = delete;
  ImpairedRelay& operator=(const ImpairedRelay&) = delete;

  // True once the relay listens.
  bool started() const { return port_ > 0; }
  int port() const { return port_; }
  // "listen_ip:port", where clients send.
  std::string address() const;

  // Ends the relay (SIGTERM) and returns its counters; once only.
  Counters Stop();

 private:
  const Settings settings_;
  std::unique_ptr<ChildProcess> process_;
  int port_ = 0;
};

}  // namespace kiv_test

#endif  // TEST_MEDIA_TRANSPORT_IMPAIRED_MEDIA_TRANSPORT_IMPAIRED_RELAY_H_
