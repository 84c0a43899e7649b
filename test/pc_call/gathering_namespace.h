#ifndef TEST_PC_CALL_GATHERING_NAMESPACE_H_
#define TEST_PC_CALL_GATHERING_NAMESPACE_H_

#include <string>

#include "test/support/scoped_net_namespace.h"

namespace kiv_test {

// The calling thread in a network namespace of its own where peer
// connections gather a host candidate (loopback is never gathered): loopback
// up for local servers, a veth pair inside the namespace with kAddress on
// one end, and the default route towards kRouteProbe on it, which tells
// the host address of unbound sockets. Nothing is left behind: the
// namespace has no name and goes with the object.
//
//   GatheringNamespace net;
//   if (!net.ok()) GTEST_SKIP() << net.error();
class GatheringNamespace {
 public:
  static constexpr char kAddress[] = "10.77.0.1";
  static constexpr char kRouteProbe[] = "10.77.0.2";

  GatheringNamespace() {
    if (!namespace_.ok()) {
      error_ = "needs a network namespace of its own (root): " + namespace_.error();
      return;
    }
    ok_ = namespace_.Run({"ip", "link", "set", "lo", "up"}) &&
          namespace_.Run({"ip", "link", "add", "kivmedia0", "type", "veth", "peer", "name",
                          "kivmedia1"}) &&
          namespace_.Run({"ip", "addr", "add", std::string(kAddress) + "/24", "dev",
                          "kivmedia0"}) &&
          namespace_.Run({"ip", "link", "set", "kivmedia0", "up"}) &&
          namespace_.Run({"ip", "link", "set", "kivmedia1", "up"}) &&
          namespace_.Run({"ip", "route", "add", "default", "via", kRouteProbe});
    if (!ok_)
      error_ = "cannot set up the namespace's interface (see the command's output)";
  }
  GatheringNamespace(const GatheringNamespace&) = delete;
  GatheringNamespace& operator=(const GatheringNamespace&) = delete;

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

 private:
  ScopedNetNamespace namespace_;
  bool ok_ = false;
  std::string error_;
};

}  // namespace kiv_test

#endif  // TEST_PC_CALL_GATHERING_NAMESPACE_H_
