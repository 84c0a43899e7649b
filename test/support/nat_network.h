#ifndef TEST_SUPPORT_NAT_NETWORK_H_
#define TEST_SUPPORT_NAT_NETWORK_H_

#include <memory>
#include <string>
#include <vector>

#include "test/support/scoped_net_namespace.h"

namespace kiv_test {

// Moves the calling thread into a new network namespace, the inside of a
// NAT (documentation ranges):
//
//   this thread 192.0.2.2 -- 192.0.2.1 router 198.51.100.1 -- 198.51.100.2 server
//
// The router masquerades what leaves towards the server. Processes for the
// server side run through RunOnServer / ServerCommand. Everything is removed
// on destruction, also after a failed assertion.
class NatNetwork {
 public:
  static constexpr const char* kInsideIp = "192.0.2.2";
  static constexpr const char* kRouterOutsideIp = "198.51.100.1";
  static constexpr const char* kServerIp = "198.51.100.2";

  // |masquerade| false leaves the router a plain router (no NAT).
  explicit NatNetwork(bool masquerade = true);
  ~NatNetwork();
  NatNetwork(const NatNetwork&) = delete;
  NatNetwork& operator=(const NatNetwork&) = delete;

  // False with the reason when it could not be made (no root, no iptables).
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

  // |argv| prefixed to run in the server's namespace.
  std::vector<std::string> ServerCommand(const std::vector<std::string>& argv) const;

 private:
  bool Run(const std::vector<std::string>& argv);
  bool InRouter(const std::vector<std::string>& argv);
  bool InServer(const std::vector<std::string>& argv);

  std::unique_ptr<ScopedNetNamespace> inside_;
  std::string router_;
  std::string server_;
  bool ok_ = false;
  std::string error_;
};

}  // namespace kiv_test

#endif  // TEST_SUPPORT_NAT_NETWORK_H_
