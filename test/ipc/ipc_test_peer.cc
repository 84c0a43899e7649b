/*
 * Runs the peer program as a child process and records what both ends of a connection do, so that
 * a test can wait for it. A Peer reads the child's stdout only while one of its Wait methods runs
 * and appends each line to lines_; Count and Packets therefore see just what earlier waits have
 * read. A ClientProbe is filled from the other side: the handler's signals add to signals_ and
 * packets_, and its Wait methods watch those records.
 */
#include "test/ipc/ipc_test_peer.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "test/support/free_port.h"
#include "ua/nexo_shm/nexo_ipc_port_shm.h"

namespace ipc_test {

namespace {
// The peer program is built beside the tests (test/ipc) of the same build
// directory; benchmarks run from bench/ipc.
std::string PeerPath() {
  char self[4096];
  // readlink adds no terminating zero, so the string below is built from the returned length.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
  std::string dir = n > 0 ? std::string(self, n) : std::string(".");
  // When readlink failed, dir is "." and has no slash; rfind then gives npos and substr keeps "."
  // whole.
  dir = dir.substr(0, dir.rfind('/'));
  for (const std::string& candidate :
       {dir + "/ipc_test_peer", dir + "/../../test/ipc/ipc_test_peer"}) {
    if (access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return "ipc_test_peer";
}

std::vector<std::string> PeerArgs(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {PeerPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

Peer::Peer(const std::vector<std::string>& args) : child_(PeerArgs(args)) {}

Peer::~Peer() {
  // End of input is what the peer's modes wait for before they return. SIGKILL is for one that
  // never gets there, such as a consumer still polling for slots that were not pushed.
  child_.CloseStdin();
  if (!child_.WaitEnded(3000)) {
    child_.Signal(SIGKILL);
    child_.WaitEnded(3000);
  }
  // A service peer may have left its hand-off segment behind. It goes before
  // the child is reaped (by child_'s destructor): once reaped, its pid may
  // be a new service's already, whose fresh segment this would remove.
  if (child_.pid() > 0)
    RemovePortShm(child_.pid());
}

bool Peer::WaitFor(const std::string& prefix, std::string* rest, int timeout_ms) {
  // One deadline covers all the lines read, so a talkative peer cannot stretch the wait: with
  // 10000 ms given and 4000 spent, the next ReadLine may take 6000 at most.
  const int64_t deadline = NowMs() + timeout_ms;
  std::string line;
  for (;;) {
    const int64_t left = deadline - NowMs();
    if (left <= 0 || !child_.ReadLine(&line, static_cast<int>(left)))
      return false;
    // Lines that do not match are kept too, for Count, Packets and WaitForText. A later WaitFor
    // does not look back at them, so events waited for one by one must be named in the order they
    // are printed.
    lines_.push_back(line);
    if (line.compare(0, prefix.size(), prefix) == 0) {
      if (rest != nullptr)
        *rest = line.substr(prefix.size());
      return true;
    }
  }
}

bool Peer::WaitForCount(const std::string& prefix, int count, int timeout_ms) {
  const int64_t deadline = NowMs() + timeout_ms;
  // Lines kept earlier count first, so this returns at once when they suffice. Otherwise each
  // WaitFor adds one match: with 90 kept and 93 wanted, it is called three times.
  while (Count(prefix) < count) {
    const int64_t left = deadline - NowMs();
    if (left <= 0 || !WaitFor(prefix, nullptr, static_cast<int>(left)))
      return false;
  }
  return true;
}

bool Peer::WaitForText(const std::string& text, int timeout_ms) {
  const int64_t deadline = NowMs() + timeout_ms;
  // The index starts at the oldest kept line and only grows, so each line is tested once, and the
  // child is read only when the kept lines run out.
  for (size_t i = 0;; ++i) {
    while (i >= lines_.size()) {
      std::string line;
      const int64_t left = deadline - NowMs();
      if (left <= 0 || !child_.ReadLine(&line, static_cast<int>(left)))
        return false;
      lines_.push_back(line);
    }
    if (lines_[i].find(text) != std::string::npos)
      return true;
  }
}

int Peer::Count(const std::string& prefix) const {
  int count = 0;
  for (const std::string& line : lines_)
    count += line.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
  return count;
}

std::vector<PacketReport> Peer::Packets() const {
  std::vector<PacketReport> packets;
  for (const std::string& line : lines_) {
    PacketReport report;
    // The prefix is tested here because ParsePacketReport also accepts a line without it.
    if (line.compare(0, 5, "recv ") == 0 && ParsePacketReport(line, &report))
      packets.push_back(report);
  }
  return packets;
}

std::unique_ptr<Peer> StartServicePeer(int start_port, int* port, bool quiet) {
  std::vector<std::string> args = {"service", std::to_string(start_port)};
  if (quiet)
    args.push_back("quiet");
  auto peer = std::make_unique<Peer>(args);
  std::string rest;
  // A peer whose InitServer failed prints another line and exits, so no "ready " comes. The result
  // is then null and *port is left as it was.
  if (!peer->WaitFor("ready ", &rest))
    return nullptr;
  *port = std::stoi(rest);
  return peer;
}

int TestStartPort() { return kiv_test::FreeLoopbackPort(); }

ClientProbe::ClientProbe(AgentClientHandler* handler) {
  // Signals raised before these connections are made are not recorded, so the probe has to exist
  // before the handler is started.
  handler->SignalConnectSucc.connect(this, &ClientProbe::OnConnect);
  handler->SignalProcessPacket.connect(this, &ClientProbe::OnPacket);
  handler->SignalTimeOut.connect(this, &ClientProbe::OnTimeOut);
  handler->SignalDisconnect.connect(this, &ClientProbe::OnDisconnect);
}

void ClientProbe::OnConnect() {
  signals_.Add(kConnect);
}

void ClientProbe::OnPacket(const AGENT_HEADER& header, const uint8_t* payload,
                           uint32_t length) {
  PacketReport report;
  report.header = header;
  // The bytes are copied with their explicit length, so zero bytes survive and the record does not
  // depend on the caller's buffer.
  report.payload.assign(reinterpret_cast<const char*>(payload), length);
  packets_.Add(std::move(report));
}

void ClientProbe::OnTimeOut() {
  signals_.Add(kTimeOut);
}

void ClientProbe::OnDisconnect() {
  signals_.Add(kDisconnect);
}

bool ClientProbe::WaitConnected(int timeout_ms) {
  return signals_.WaitFor(kConnect, 1, std::chrono::milliseconds(timeout_ms));
}

bool ClientProbe::WaitDisconnects(int count, int timeout_ms) {
  return signals_.WaitFor(kDisconnect, count, std::chrono::milliseconds(timeout_ms));
}

bool ClientProbe::WaitTimeOuts(int count, int timeout_ms) {
  return signals_.WaitFor(kTimeOut, count, std::chrono::milliseconds(timeout_ms));
}

bool ClientProbe::WaitPacket(const std::function<bool(const PacketReport&)>& match,
                             PacketReport* out, int timeout_ms) {
  return packets_.WaitForMatch(match, 0, out, std::chrono::milliseconds(timeout_ms));
}

std::vector<PacketReport> ClientProbe::packets() const {
  return packets_.All();
}

int ClientProbe::connects() const {
  return static_cast<int>(signals_.Count(kConnect));
}

int ClientProbe::disconnects() const {
  return static_cast<int>(signals_.Count(kDisconnect));
}

int ClientProbe::timeouts() const {
  return static_cast<int>(signals_.Count(kTimeOut));
}

}  // namespace ipc_test
