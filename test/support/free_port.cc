/*
 * Binds port 0 so that the kernel picks a free loopback port, reads the number back, and accepts
 * it only when the port ten above can be bound too.
 */
#include "test/support/free_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kiv_test {
namespace {

// Binds 127.0.0.1:port; the socket, or -1.
int BindLoopback(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

int FreeLoopbackPort() {
  for (int attempt = 0; attempt < 50; ++attempt) {
    int fd = BindLoopback(0);
    if (fd < 0) continue;
    sockaddr_in address = {};
    socklen_t length = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    // Released so that the caller can bind it.
    close(fd);
    int port = ntohs(address.sin_port);
    // Port 65530 is refused here: its neighbour 65540 would wrap to 4 in BindLoopback's uint16_t
    // cast.
    if (port + 10 > 65535) continue;
    int neighbour = BindLoopback(port + 10);
    if (neighbour < 0) continue;
    close(neighbour);
    return port;
  }
  return 0;
}

}  // namespace kiv_test
