#ifndef TEST_SUPPORT_TWO_NAMESPACE_NETWORK_H_
#define TEST_SUPPORT_TWO_NAMESPACE_NETWORK_H_

#include <memory>
#include <string>
#include <vector>

#include "test/support/scoped_net_namespace.h"

namespace kiv_test {

// Moves the calling thread into a new network namespace (the local side) and
// joins it to a second, named one (the peer side) with a veth pair; each side
// has one address and a default route over the pair (documentation range):
//
//   this thread 203.0.113.1 [local_veth] -- [peer_veth] 203.0.113.2 peer
//
// Processes this thread starts live on the local side; those of the peer run
// through PeerCommand. Names carry the pid and a counter, so several tests
// can run at once. Everything is removed on destruction, also after a failed
// assertion; Gone() tells whether the peer namespace really went.
class TwoNamespaceNetwork {
 public:
  static constexpr const char* kLocalIp = "203.0.113.1";
  static constexpr const char* kPeerIp = "203.0.113.2";

  TwoNamespaceNetwork();
  ~TwoNamespaceNetwork();
  TwoNamespaceNetwork(const TwoNamespaceNetwork&) = delete;
  TwoNamespaceNetwork& operator=(const TwoNamespaceNetwork&) = delete;

  // False with the reason when it could not be made (no root, no ip).
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

  // The veth end on the local side (where tshark captures).
  const std::string& local_veth() const { return local_veth_; }
  // The peer's named namespace ("ip netns" name).
  const std::string& peer_namespace() const { return peer_; }
  // |argv| prefixed to run in the peer's namespace.
  std::vector<std::string> PeerCommand(const std::vector<std::string>& argv) const;

  // Whether a namespace named |name| is listed by "ip netns list".
  static bool NamespaceExists(const std::string& name);

 private:
  bool Run(const std::vector<std::string>& argv);

  std::unique_ptr<ScopedNetNamespace> local_;
  std::string peer_;
  std::string local_veth_;
  bool ok_ = false;
  std::string error_;
};

}  // namespace kiv_test

#endif  // TEST_SUPPORT_TWO_NAMESPACE_NETWORK_H_
