#ifndef TEST_SUPPORT_LOOPBACK_UDP_SOCKET_H_
#define TEST_SUPPORT_LOOPBACK_UDP_SOCKET_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace kiv_test {

// A UDP socket bound to 127.0.0.1 for tests that talk to an outside peer
// process. Closed with the object.
class LoopbackUdpSocket {
 public:
  // Port 0 binds a free port; ok() is false when the bind failed.
  explicit LoopbackUdpSocket(int port = 0);
  ~LoopbackUdpSocket();
  LoopbackUdpSocket(const LoopbackUdpSocket&) = delete;
  LoopbackUdpSocket& operator=(const LoopbackUdpSocket&) = delete;

  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  int port() const;
  // True when all `length` bytes went to 127.0.0.1:`port`.
  bool SendTo(const uint8_t* data, size_t length, int port) const;
  // The next datagram within `timeout_ms` (and the port it came from when
  // `from_port` is set); false when none came.
  bool Receive(std::vector<uint8_t>* datagram, int timeout_ms, int* from_port = nullptr) const;

 private:
  int fd_;
};

}  // namespace kiv_test

#endif  // TEST_SUPPORT_LOOPBACK_UDP_SOCKET_H_
