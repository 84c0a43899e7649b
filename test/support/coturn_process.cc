#include "test/support/coturn_process.h"

namespace kiv_test {

std::unique_ptr<ChildProcess> StartCoturn(const NatNetwork& net, const ScopedTempDir& dir,
                                          const std::vector<std::string>& options) {
  std::vector<std::string> argv = {
      "turnserver", "-n", "--no-cli", "--lt-cred-mech", "--user=test:secret",
      "--realm=example.org", "--listening-ip", NatNetwork::kServerIp, "--relay-ip",
      NatNetwork::kServerIp, "--no-dtls", "--log-file", "stdout", "--simple-log", "--userdb",
      dir.File("turndb"), "--pidfile", dir.File("turnserver.pid")};
  argv.insert(argv.end(), options.begin(), options.end());
  auto coturn = std::make_unique<ChildProcess>(net.ServerCommand(argv), true);
  if (!coturn->started())
    return nullptr;
  std::string line;
  while (coturn->ReadLine(&line, 10000)) {
    if (line.find("Total General servers") != std::string::npos)
      return coturn;
  }
  return nullptr;
}

}  // namespace kiv_test
