/*
 * Builds inside, router and server network namespaces joined by two veth pairs, by running ip,
 * sysctl and iptables. The constructor works in stages and returns at the first that fails, with
 * error_ set; ok_ becomes true only at its end. Commands for the router and server are wrapped in
 * `ip netns exec` and, like the rest, run through inside_. The destructor also copes with a partly
 * built network.
 */
#include "test/support/nat_network.h"

#include <unistd.h>

#include <atomic>

#include "test/support/test_ownership.h"

namespace kiv_test {
namespace {

std::vector<std::string> Prefixed(const std::string& ns, const std::vector<std::string>& argv) {
  std::vector<std::string> full = {"ip", "netns", "exec", ns};
  full.insert(full.end(), argv.begin(), argv.end());
  return full;
}

}  // namespace

NatNetwork::NatNetwork(bool masquerade) {
  inside_ = std::make_unique<ScopedNetNamespace>();
  // Returning here leaves both names empty, so the destructor has no named namespace to delete.
  if (!inside_->ok()) {
    error_ = inside_->error();
    return;
  }
  static std::atomic<int> counter{0};
  // The process id separates concurrent test processes and the counter the objects within one,
  // giving for example kivnat-r-4711-0 and then kivnat-r-4711-1.
  const std::string id = std::to_string(getpid()) + "-" + std::to_string(counter++);
  router_ = "kivnat-r-" + id;
  server_ = "kivnat-s-" + id;
  NoteNamespace(router_);
  NoteNamespace(server_);
  if (!Run({"ip", "netns", "add", router_}) || !Run({"ip", "netns", "add", server_})) {
    error_ = "cannot add named network namespaces (ip netns add)";
    return;
  }
  // The chain stops at the first failure, and its order matters: a link must exist before it gets
  // an address, and the default route is accepted only once the interface is up with an address
  // whose /24 covers the gateway.
  const bool built =
      Run({"ip", "link", "set", "lo", "up"}) &&
      Run({"ip", "link", "add", "kivin", "type", "veth", "peer", "name", "kivrin", "netns",
           router_}) &&
      Run({"ip", "addr", "add", std::string(kInsideIp) + "/24", "dev", "kivin"}) &&
      Run({"ip", "link", "set", "kivin", "up"}) &&
      Run({"ip", "route", "add", "default", "via", "192.0.2.1"}) &&
      InRouter({"ip", "link", "set", "lo", "up"}) &&
      InRouter({"ip", "addr", "add", "192.0.2.1/24", "dev", "kivrin"}) &&
      InRouter({"ip", "link", "set", "kivrin", "up"}) &&
      InRouter({"ip", "link", "add", "kivrout", "type", "veth", "peer", "name", "kivsrv", "netns",
                server_}) &&
      InRouter({"ip", "addr", "add", std::string(kRouterOutsideIp) + "/24", "dev", "kivrout"}) &&
      InRouter({"ip", "link", "set", "kivrout", "up"}) &&
      InRouter({"sysctl", "-q", "-w", "net.ipv4.ip_forward=1"}) &&
      InServer({"ip", "link", "set", "lo", "up"}) &&
      InServer({"ip", "addr", "add", std::string(kServerIp) + "/24", "dev", "kivsrv"}) &&
      InServer({"ip", "link", "set", "kivsrv", "up"}) &&
      InServer({"ip", "route", "add", "default", "via", kRouterOutsideIp});
  if (!built) {
    error_ = "cannot build the veth pairs and routes";
    return;
  }
  if (masquerade &&
      !InRouter({"iptables", "-t", "nat", "-A", "POSTROUTING", "-o", "kivrout", "-j",
                 "MASQUERADE"})) {
    error_ = "iptables MASQUERADE does not work here";
    return;
  }
  ok_ = true;
}

NatNetwork::~NatNetwork() {
  // Deleting the named namespaces removes their veth ends and with them the
  // inside's; the inside namespace goes with |inside_|.
  if (!server_.empty())
    Run({"ip", "netns", "del", server_});
  if (!router_.empty())
    Run({"ip", "netns", "del", router_});
  // Released last, because the deletions above run through it.
  inside_.reset();
}

bool NatNetwork::Run(const std::vector<std::string>& argv) { return inside_->Run(argv); }

bool NatNetwork::InRouter(const std::vector<std::string>& argv) {
  return Run(Prefixed(router_, argv));
}

bool NatNetwork::InServer(const std::vector<std::string>& argv) {
  return Run(Prefixed(server_, argv));
}

// Starts nothing; the caller runs the returned command line.
std::vector<std::string> NatNetwork::ServerCommand(const std::vector<std::string>& argv) const {
  return Prefixed(server_, argv);
}

}  // namespace kiv_test
