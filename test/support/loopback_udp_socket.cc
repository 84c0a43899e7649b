/*
 * Keeps one IPv4 UDP descriptor on the loopback address and moves single datagrams through it. A
 * failed open or bind leaves the descriptor at -1, which both ok() and the destructor test. Ports
 * are in host byte order for callers and converted at the socket calls.
 */
#include "test/support/loopback_udp_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kiv_test {
namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

LoopbackUdpSocket::LoopbackUdpSocket(int port) : fd_(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
  const sockaddr_in address = Loopback(port);
  // A failed bind closes the descriptor and resets it to -1, so that the destructor does not close
  // it again.
  if (fd_ >= 0 && bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    close(fd_);
    fd_ = -1;
  }
}

LoopbackUdpSocket::~LoopbackUdpSocket() {
  if (fd_ >= 0) close(fd_);
}

int LoopbackUdpSocket::port() const {
  sockaddr_in address = {};
  socklen_t length = sizeof(address);
  // Asks the kernel, since a socket bound with port 0 learns its number only there. If the call
  // fails, the zeroed address makes the result 0.
  getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

bool LoopbackUdpSocket::SendTo(const uint8_t* data, size_t length, int port) const {
  const sockaddr_in address = Loopback(port);
  return sendto(fd_, data, length, 0, reinterpret_cast<const sockaddr*>(&address),
                sizeof(address)) == static_cast<ssize_t>(length);
}

bool LoopbackUdpSocket::Receive(std::vector<uint8_t>* datagram, int timeout_ms, int* from_port) const {
  pollfd entry = {fd_, POLLIN, 0};
  // Zero means timeout and a negative result an error; both leave `datagram` untouched. A negative
  // `timeout_ms` waits without limit.
  if (poll(&entry, 1, timeout_ms) <= 0) return false;
  // Room for the largest datagram taken whole; recvfrom cuts a longer one to 2048 bytes. The
  // vector is then shrunk to the size received.
  datagram->resize(2048);
  sockaddr_in source = {};
  socklen_t source_length = sizeof(source);
  const ssize_t n =
      recvfrom(fd_, datagram->data(), datagram->size(), 0, reinterpret_cast<sockaddr*>(&source), &source_length);
  if (n < 0) return false;
  datagram->resize(static_cast<size_t>(n));
  if (from_port != nullptr) *from_port = ntohs(source.sin_port);
  return true;
}

}  // namespace kiv_test
