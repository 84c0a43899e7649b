#include "test/support/coturn_process.h"

namespace kiv_test {
namespace {

// Coturn's command line: long-term credentials (user test:secret, realm
// example.org), listening and relaying on |ip|, logging to its standard
// output, its database and pid file in |dir|, then |options|. At a raised
// priority, as the rig's other servers: the tests measure what our side
// makes of a server's answers, and on a loaded machine a starved coturn
// held every answer of a probe window back by about 200 ms (on the wire).
std::vector<std::string> CoturnCommand(const std::string& ip, const ScopedTempDir& dir,
                                       const std::vector<std::string>& options) {
  std::vector<std::string> argv = {
      "nice", "-n", "-10", "turnserver", "-n", "--no-cli", "--lt-cred-mech", "--user=test:secret",
      "--realm=example.org", "--listening-ip", ip, "--relay-ip", ip, "--no-dtls", "--log-file",
      "stdout", "--simple-log", "--userdb", dir.File("turndb"), "--pidfile",
      dir.File("turnserver.pid")};
  argv.insert(argv.end(), options.begin(), options.end());
  return argv;
}

// Starts |argv| and reads its log up to "Total General servers", waiting up
// to 30 s for each line: a machine running every test binary at once has
// kept coturn silent for more than 10 s before its first line.
std::unique_ptr<ChildProcess> StartAndWait(const std::vector<std::string>& argv,
                                           std::string* output) {
  auto coturn = std::make_unique<ChildProcess>(argv, true);
  if (!coturn->started())
    return nullptr;
  std::string line;
  while (coturn->ReadLine(&line, 30000)) {
    if (output)
      *output += line + "\n";
    if (line.find("Total General servers") != std::string::npos)
      return coturn;
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<ChildProcess> StartCoturn(const NatNetwork& net, const ScopedTempDir& dir,
                                          const std::vector<std::string>& options) {
  return StartAndWait(net.ServerCommand(CoturnCommand(NatNetwork::kServerIp, dir, options)),
                      nullptr);
}

std::unique_ptr<ChildProcess> StartCoturnAt(const std::string& ip, const ScopedTempDir& dir,
                                            const std::vector<std::string>& options,
                                            std::string* output) {
  return StartAndWait(CoturnCommand(ip, dir, options), output);
}

}  // namespace kiv_test
