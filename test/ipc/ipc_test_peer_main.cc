// The other process of the IPC tests. Modes:
//   service <start_port> [quiet] the core service's end: accepts its parent;
//                               quiet reports no packets (for benchmarks)
//   client <port> <service_pid> the engine library's end
//   raw-connect <port>          a plain TCP connection that only listens
//   consume <pid> <count>       takes <count> slots from the camera queue
// It reports on stdout, one line per event, and ends when stdin closes.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>

#include "test/ipc/ipc_test_protocol.h"
#include "ua/nexo_shm/nexo_ipc_shm_queue.h"
#include "ua/signal/nexo_agent/nexo_agent_bodies.h"
#include "ua/signal/nexo_agent/nexo_agent_commands.h"
#include "ua/signal/nexo_agent/nexo_agent_handler.h"
#include "webrtc/rtc_base/logging.h"

namespace {

// Makes the three stdio calls in Print one unit. Signals and log messages can arrive on other
// threads than main's, and their text would otherwise mix within a line.
std::mutex g_print_mutex;

void Print(const std::string& line) {
  std::lock_guard<std::mutex> lock(g_print_mutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  // Stdout is fully buffered when it is a pipe; without the flush a test would wait for a line
  // still held in this process.
  std::fflush(stdout);
}

// Puts log messages on the same stdout as the events. The "log: " prefix keeps them from being
// counted as "recv " or "frame " lines, while a search for text within a line still finds them.
class StdoutLogSink : public rtc::LogSink {
 public:
  void OnLogMessage(const std::string& message) override {
    std::string line = message;
    // Print adds its own newline, so one left here would show up as an empty line.
    while (!line.empty() && line.back() == '\n')
      line.pop_back();
    Print("log: " + line);
  }
};

void WaitForStdinEnd() {
  std::string ignored;
  while (std::getline(std::cin, ignored)) {
  }
}

// Answers as the core service would, and reports every packet.
class ServicePeer : public sigslot::has_slots<> {
 public:
  // The slots are connected here, before RunService calls InitServer, so the first client cannot
  // arrive unnoticed.
  ServicePeer(AgentServerHandler* handler, bool quiet)
      : handler_(handler), quiet_(quiet) {
    handler_->SignalClientConnect.connect(this, &ServicePeer::OnClientConnect);
    handler_->SignalProcessPacket.connect(this, &ServicePeer::OnPacket);
    handler_->SignalDisconnect.connect(this, &ServicePeer::OnDisconnect);
    handler_->SignalTimeOut.connect(this, &ServicePeer::OnTimeOut);
  }

 private:
  void OnClientConnect() {
    Print("client-connect");
    handler_->SendNotify(AGENT_NOTIFY_REMOTE_USER_ONLINE, BuildUserIdBody("peer"));
  }
  void OnDisconnect() { Print("disconnect"); }
  void OnTimeOut() { Print("timed-out"); }

  void OnPacket(const AGENT_HEADER& header, const uint8_t* payload, uint32_t length) {
    // Quiet drops only the report; the packet is still answered below.
    if (!quiet_)
      Print(ipc_test::DescribePacket(header, payload, length));
    // Takes the last payload byte to be a terminator and leaves it out: four bytes "abc" plus zero
    // give "abc". The test for zero keeps length - 1 from wrapping around to 4294967295.
    const std::string body(reinterpret_cast<const char*>(payload),
                           length > 0 ? length - 1 : 0);
    switch (header.cmd) {
      // Both commands get the same acknowledgement with result 0; the request's seq goes back with
      // it, so the client can pair the two.
      case AGENT_CMD_JOIN_CHANNEL:
      case AGENT_CMD_PRE_INIT:
        handler_->SendAnswer(header.seq, AGENT_ACK_JOIN_CHANNEL, BuildResultBody(0), 0);
        break;
      case AGENT_CMD_LEAVE_CHANNEL:
        handler_->SendAnswer(header.seq, AGENT_ACK_LEAVE_CHANNEL, BuildResultBody(0),
                             kAgentLeaveAnswerDelayMs);
        break;
      case ipc_test::kEcho:
        handler_->SendAnswer(header.seq, ipc_test::kEcho, body, 0);
        break;
      case ipc_test::kSendEveryKind:
        ipc_test::SendEveryServiceKind(handler_, header.seq);
        break;
      default:
        break;
    }
  }

  AgentServerHandler* handler_;
  const bool quiet_;
};

class ClientPeer : public sigslot::has_slots<> {
 public:
  explicit ClientPeer(AgentClientHandler* handler) {
    handler->SignalConnectSucc.connect(this, &ClientPeer::OnConnect);
    handler->SignalDisconnect.connect(this, &ClientPeer::OnDisconnect);
  }

 private:
  void OnConnect() { Print("connected"); }
  void OnDisconnect() { Print("disconnect"); }
};

int RunService(int start_port, bool quiet) {
  // Declared before the peer so that it is destroyed after it: the peer keeps a plain pointer to
  // the handler and is connected to its signals.
  AgentServerHandler handler;
  ServicePeer peer(&handler, quiet);
  const int result = handler.InitServer(start_port);
  if (result != 0) {
    Print("init failed " + std::to_string(result));
    return 3;
  }
  // Reports the port the handler ended up with, which a test must use instead of start_port. It is
  // printed only after InitServer succeeded, so a client may connect as soon as it reads the line.
  Print("ready " + std::to_string(handler.port()));
  WaitForStdinEnd();
  handler.Close();
  return 0;
}

int RunClient(int port, int service_pid) {
  AgentClientHandler handler;
  ClientPeer peer(&handler);
  // The result is printed whether or not Init worked, and the process then stays until stdin ends;
  // the test has to judge the number itself.
  Print("init " + std::to_string(handler.Init("127.0.0.1", port, service_pid)));
  WaitForStdinEnd();
  handler.Close();
  return 0;
}

int RunRawConnect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Also covers a failed socket call, since connect on a descriptor of -1 fails too.
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    Print("connect failed");
    return 1;
  }
  Print("connected");
  // The read blocks until something happens: a return of 0 means the other end closed in order,
  // while an arriving byte prints "open". A connection left idle prints neither.
  char byte;
  // The service closes a connection it refuses.
  Print(recv(fd, &byte, 1, 0) == 0 ? "closed" : "open");
  close(fd);
  WaitForStdinEnd();
  return 0;
}

int RunConsume(int pid, int count) {
  void* base = MapExternalCameraQueue(pid);
  if (base == nullptr) {
    Print("map failed");
    return 1;
  }
  Print("mapped");
  ShmQueue queue(base, kShmVideoQueueLayout);
  for (int taken = 0; taken < count;) {
    const uint8_t* slot = queue.SlotToRead();
    if (slot == nullptr) {
      // An empty queue is polled again and does not count as a slot taken.
      usleep(100);
      continue;
    }
    ShmVideoFrame frame;
    // A slot with an impossible head is reported but still committed and counted below. With 100
    // slots of which 7 lie, the loop ends after 93 "frame " lines and 7 "dropped" ones.
    if (!ReadShmVideoFrameSlot(slot, &frame)) {
      Print("dropped");
    } else {
      Print("frame " + std::to_string(frame.timestamp) + " " +
            (ipc_test::IsPatternFrame(frame) ? "ok" : "corrupt"));
    }
    // Comes after the pixels are checked, because a committed slot may be refilled by the
    // producer.
    queue.CommitRead();
    ++taken;
  }
  // Removes this process's mapping only; the test unmaps its own.
  munmap(base, kShmVideoQueueLayout.total_size);
  WaitForStdinEnd();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  StdoutLogSink sink;
  rtc::LogMessage::AddLogSink(&sink, rtc::LS_INFO);
  const std::string mode = argc > 1 ? argv[1] : "";
  // Stays 2 when the mode is unknown or has the wrong number of arguments.
  int result = 2;
  if (mode == "service" && (argc == 3 || argc == 4))
    result = RunService(std::atoi(argv[2]), argc == 4 && std::string(argv[3]) == "quiet");
  else if (mode == "client" && argc == 4)
    result = RunClient(std::atoi(argv[2]), std::atoi(argv[3]));
  else if (mode == "raw-connect" && argc == 3)
    result = RunRawConnect(std::atoi(argv[2]));
  else if (mode == "consume" && argc == 4)
    result = RunConsume(std::atoi(argv[2]), std::atoi(argv[3]));
  else
    std::fprintf(stderr, "usage: see the top of ipc_test_peer_main.cc\n");
  // The sink lives on main's stack, so logging must let go of it before main returns.
  rtc::LogMessage::RemoveLogSink(&sink);
  return result;
}
