/*
 * Builds a small two-ended network for tests by running ip commands: a fresh local namespace, a
 * named peer namespace and a veth pair with addresses and default routes between them. The
 * constructor does all the work and stops at the first failure, leaving the reason in error_; ok_
 * turns true only after the last route is in. Commands go through local_, so it must be ok before
 * the first Run and must outlive the deletion of the peer in the destructor.
 */
#include "test/support/two_namespace_network.h"

#include <unistd.h>

#include <atomic>

#include "test/support/child_process.h"
#include "test/support/test_ownership.h"

namespace kiv_test {
namespace {

constexpr char kPeerVeth[] = "kivpeer0";

}  // namespace

TwoNamespaceNetwork::TwoNamespaceNetwork() {
  local_ = std::make_unique<ScopedNetNamespace>();
  if (!local_->ok()) {
    error_ = local_->error();
    return;
  }
  // The pid separates processes and the counter separates objects within one: process 812 makes
  // "kive2e-812-0", then "kive2e-812-1".
  static std::atomic<int> counter{0};
  const std::string id = std::to_string(getpid()) + "-" + std::to_string(counter++);
  peer_ = "kive2e-" + id;
  // The local namespace is new and holds only this pair: a fixed name is
  // unique in it.
  local_veth_ = "kivlocal0";
  NoteNamespace(peer_);
  if (!Run({"ip", "netns", "add", peer_})) {
    error_ = "cannot add a named network namespace (ip netns add)";
    // An empty peer_ tells the destructor there is no namespace to delete. When a later step
    // fails, peer_ stays set and is still removed.
    peer_.clear();
    return;
  }
  const std::vector<std::string> in_peer = {"ip", "netns", "exec", peer_};
  auto peer = [&](std::vector<std::string> argv) {
    argv.insert(argv.begin(), in_peer.begin(), in_peer.end());
    return Run(argv);
  };
  // Order matters and && stops at the first failure: the pair must exist before its ends get
  // addresses, and a default route needs its gateway reachable through an address on a link that
  // is up.
  const bool built =
      Run({"ip", "link", "set", "lo", "up"}) &&
      Run({"ip", "link", "add", local_veth_, "type", "veth", "peer", "name", kPeerVeth, "netns",
           peer_}) &&
      Run({"ip", "addr", "add", std::string(kLocalIp) + "/24", "dev", local_veth_}) &&
      Run({"ip", "link", "set", local_veth_, "up"}) &&
      Run({"ip", "route", "add", "default", "via", kPeerIp}) &&
      peer({"ip", "link", "set", "lo", "up"}) &&
      peer({"ip", "addr", "add", std::string(kPeerIp) + "/24", "dev", kPeerVeth}) &&
      peer({"ip", "link", "set", kPeerVeth, "up"}) &&
      peer({"ip", "route", "add", "default", "via", kLocalIp});
  if (!built) {
    error_ = "cannot build the veth pair and its routes";
    return;
  }
  ok_ = true;
}

TwoNamespaceNetwork::~TwoNamespaceNetwork() {
  // Deleting the named namespace removes the veth pair with it; the local
  // namespace goes with |local_| once its last process ends.
  if (!peer_.empty())
    Run({"ip", "netns", "del", peer_});
  local_.reset();
}

std::vector<std::string> TwoNamespaceNetwork::PeerCommand(
    const std::vector<std::string>& argv) const {
  std::vector<std::string> full = {"ip", "netns", "exec", peer_};
  full.insert(full.end(), argv.begin(), argv.end());
  return full;
}

bool TwoNamespaceNetwork::NamespaceExists(const std::string& name) {
  return access(("/run/netns/" + name).c_str(), F_OK) == 0;
}

bool TwoNamespaceNetwork::Run(const std::vector<std::string>& argv) { return local_->Run(argv); }

}  // namespace kiv_test
