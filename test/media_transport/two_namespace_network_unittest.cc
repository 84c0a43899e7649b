// The rig's network and capture on their own: a datagram from the peer's
// namespace crosses the veth pair to this thread's namespace, tshark on the
// veth sees it with its addresses and bytes, and nothing of the network is
// left afterwards.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "gtest/gtest.h"
#include "test/support/child_process.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/tshark_capture.h"
#include "test/support/two_namespace_network.h"

namespace kiv_test {
namespace {

constexpr int kWaitMs = 30000;

// A bound UDP socket on |ip|, closed with the object.
class UdpSocket {
 public:
  explicit UdpSocket(const char* ip) : fd_(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, ip, &address.sin_addr);
    bound_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    socklen_t length = sizeof(address);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~UdpSocket() { close(fd_); }
  bool bound() const { return bound_; }
  int port() const { return port_; }
  // The next datagram within |timeout_ms|, empty on time-out.
  std::string Receive(int timeout_ms) {
    timeval limit = {timeout_ms / 1000, (timeout_ms % 1000) * 1000};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    char buffer[2048];
    const ssize_t n = recv(fd_, buffer, sizeof(buffer), 0);
    return n > 0 ? std::string(buffer, n) : std::string();
  }

 private:
  const int fd_;
  bool bound_ = false;
  int port_ = 0;
};

TEST(TwoNamespaceNetworkTest, CarriesADatagramAcrossTheVethThatTsharkSeesAndLeavesNothing) {
  if (!TsharkCapture::Available()) GTEST_SKIP() << "tshark is not installed";
  ScopedTempDir dir("kiv_two_ns_");
  std::string peer_namespace;
  {
    TwoNamespaceNetwork net;
    if (!net.ok()) GTEST_SKIP() << "no namespaces here: " << net.error();
    peer_namespace = net.peer_namespace();
    EXPECT_TRUE(TwoNamespaceNetwork::NamespaceExists(peer_namespace));
    UdpSocket local(TwoNamespaceNetwork::kLocalIp);
    ASSERT_TRUE(local.bound());

    TsharkCapture capture(net.local_veth(), dir.File("veth.pcapng"), TwoNamespaceNetwork::kPeerIp);
    ASSERT_TRUE(capture.started()) << capture.error();
    const std::string payload = "kiv-two-namespaces";
    // The sender binds the peer's address: it exists only over there.
    ChildProcess sender(
        net.PeerCommand({"/usr/bin/python3", "-c",
                         "import socket, sys; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); "
                         "s.bind((sys.argv[1], 0)); s.sendto(sys.argv[3].encode(), (sys.argv[2], "
                         "int(sys.argv[4])))",
                         TwoNamespaceNetwork::kPeerIp, TwoNamespaceNetwork::kLocalIp, payload,
                         std::to_string(local.port())}),
        true);
    EXPECT_EQ(payload, local.Receive(kWaitMs));
    EXPECT_EQ(0, sender.Wait(kWaitMs));
    ASSERT_TRUE(capture.Stop());

    const auto rows = capture.FieldTable("udp.dstport == " + std::to_string(local.port()),
                                         {"ip.src", "ip.dst", "data.data"});
    ASSERT_EQ(1u, rows.size());
    ASSERT_EQ(3u, rows[0].size());
    EXPECT_EQ(TwoNamespaceNetwork::kPeerIp, rows[0][0]);
    EXPECT_EQ(TwoNamespaceNetwork::kLocalIp, rows[0][1]);
    std::string hex;
    for (unsigned char c : payload) {
      char pair[3];
      snprintf(pair, sizeof(pair), "%02x", c);
      hex += pair;
    }
    EXPECT_EQ(hex, rows[0][2]);
  }
  EXPECT_FALSE(TwoNamespaceNetwork::NamespaceExists(peer_namespace));
}

}  // namespace
}  // namespace kiv_test
