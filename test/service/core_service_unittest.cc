// The real KivRtcCoreService started as this test's child: its start-up and
// shutdown trace, its command line, its exit codes and its ports.
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "test/service/service_process.h"
#include "test/service/service_test_client.h"
#include "test/support/forked_child.h"
#include "test/support/free_port.h"
#include "test/support/scoped_temp_dir.h"
#include "ua/signal/nexo_agent/nexo_agent_commands.h"
#include "ua/signal/nexo_agent/nexo_agent_header.h"
#include "ua/signal/nexo_agent/nexo_agent_module.h"

namespace {

const char kService[] = KIV_CORE_SERVICE_PATH;

std::vector<std::string> PortRange(int port) {
  return {"--minport=" + std::to_string(port), "--maxport=" + std::to_string(port)};
}

std::vector<std::string> Plus(std::vector<std::string> args,
                              const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// A listening socket on 127.0.0.1:port that the test holds.
class PortHolder {
 public:
  explicit PortHolder(int port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    held_ = bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
            listen(fd_, 1) == 0;
  }
  ~PortHolder() { close(fd_); }
  bool held() const { return held_; }

 private:
  int fd_;
  bool held_ = false;
};

// One request and its answer: the service has taken the connection.
bool Answered(ServiceTestClient* client) {
  uint32_t seq = client->Send(AGENT_CMD_SET_AUDIO_PROFILE, R"({"audiotype":1})");
  ServiceTestClient::Packet answer;
  return seq != 0 && client->WaitFor(AGENT_ACK_SET_AUDIO_PROFILE, seq, &answer);
}

TEST(CoreServiceTest, StartUpAndShutdownTraceAfterDisconnect) {
  const int port = FreeLoopbackPort();
  ASSERT_NE(0, port);
  ServiceProcess service(kService, Plus(PortRange(port), {"--username=alice"}));
  ASSERT_TRUE(service.WaitReady());
  EXPECT_EQ(port, service.port());

  ServiceTestClient client;
  ASSERT_TRUE(client.Connect(service.pid(), service.port()));
  ASSERT_TRUE(Answered(&client)) << "the service took the connection";
  client.Close();
  // Bounds a hang only: how soon main sees the release is not timed here.
  EXPECT_EQ(0, service.WaitExit(5000)) << "main sees a release";
  service.ReadToEnd();

  const std::string p = std::to_string(port);
  const std::string dir = service.log_path();
  const std::vector<std::string> expected = {
      "main::minPort=" + p + ", maxPort=" + p + ", h5mode=0 ",
      "main::logPath " + dir + " ",
      "FLAG_maxport: " + p + ", FLAG_minport: " + p + ",  port: " + p +
          ", username alice, log path: " + dir + " ",
      "set log root path, result: 0, path: " + dir + "/Kiv_RTC_Log_Client/ ",
      // The call factory's process-wide services, made once at start.
      "LossBasedEstimator::ctor",
      "setPort: " + p + " ",
      "InitServerhandler, result 0 ",
      "current pid: " + std::to_string(service.pid()) + ", setPort: " + p + " ",
      "Wait for ending...",
      // A peer close is reported twice; the carrier releases once.
      "leave room and release, result 0 ",
      "release carrier",
      "vyracarrier release complete ",
  };
  EXPECT_EQ(expected, service.lines());
  EXPECT_NE(std::string::npos, service.LogText().find("Log Initialize path: " + dir))
      << service.LogText();
}

TEST(CoreServiceTest, HelpPrintsItsTwoLinesWhateverElseIsGiven) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"--minport=5", "-help", "--maxport", "9"}}) {
    ServiceProcess service(kService, args);
    service.ReadToEnd();
    EXPECT_EQ(0, service.WaitExit());
    EXPECT_EQ((std::vector<std::string>{
                  "--port (The port on which the server is listening.)  type: int  "
                  "default: -1 ",
                  "--username (name of participent)  type: string  default: nullptr "}),
              service.lines());
  }
}

// The program that starts the service dies before the service's main runs:
// the service, orphaned before it could see its parent, still ends by itself.
TEST(CoreServiceTest, ServiceWhoseParentDiedBeforeItStartedEnds) {
  int report[2];
  ASSERT_EQ(0, pipe2(report, O_CLOEXEC));
  // Everything the children use is made before they exist (the fork copies
  // it); the dying parent writes its own pid into the last argument.
  kiv_test::ScopedTempDir logs("kiv_orphan_");
  const std::string port = std::to_string(kiv_test::FreeLoopbackPort());
  std::vector<std::string> args = {kService,    "--minport", port, "--maxport", port, "--logpath",
                                   logs.path(), "",          "--parentpid", std::string(24, '\0')};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  kiv_test::ForkedChild parent([&]() -> int {
    char digits[24];
    int count = 0;
    for (pid_t rest = getpid(); rest > 0; rest /= 10) digits[count++] = '0' + rest % 10;
    for (int i = 0; i < count; ++i) argv[9][i] = digits[count - 1 - i];
    int parent_gone[2];
    if (pipe(parent_gone) != 0) return 1;
    const pid_t service = fork();
    if (service == 0) {
      // Runs the service only once its parent has ended: the read sees the
      // end of the pipe when the parent's write end goes with it.
      close(parent_gone[1]);
      char byte;
      while (read(parent_gone[0], &byte, 1) > 0) {
      }
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      execv(argv[0], argv.data());
      _exit(127);
    }
    return write(report[1], &service, sizeof(service)) == sizeof(service) ? 0 : 1;
  });
  ASSERT_GT(parent.pid(), 0);
  ASSERT_TRUE(parent.Go());
  ASSERT_EQ(0, parent.Wait());
  close(report[1]);
  pid_t service = 0;
  ASSERT_EQ(static_cast<ssize_t>(sizeof(service)), read(report[0], &service, sizeof(service)));
  close(report[0]);

  // Not our child: its end is awaited through a pidfd (gone already is fine).
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, service, 0));
  if (pidfd < 0) {
    EXPECT_EQ(ESRCH, errno);
    return;
  }
  pollfd ended = {pidfd, POLLIN, 0};
  const int ready = poll(&ended, 1, 10000);
  close(pidfd);
  if (ready != 1) kill(service, SIGKILL);
  EXPECT_EQ(1, ready) << "the orphaned service " << service << " still runs";
}

TEST(CoreServiceTest, BadPortRangeEndsAtOnceWithStatusZero) {
  struct Case {
    std::vector<std::string> args;
    const char* first_line;
  };
  const Case kCases[] = {
      {{"--minport=1300"}, "main::minPort=1300, maxPort=1200, h5mode=0 "},
      {{"--minport=-5", "--maxport=10"}, "main::minPort=-5, maxPort=10, h5mode=0 "},
      {{"--minport=10", "--maxport=-1", "--h5mode"}, "main::minPort=10, maxPort=-1, h5mode=1 "},
  };
  for (const Case& c : kCases) {
    ServiceProcess service(kService, c.args);
    service.ReadToEnd();
    EXPECT_EQ(0, service.WaitExit());
    EXPECT_EQ((std::vector<std::string>{c.first_line, "main::logPath " + service.log_path() +
                                                          " "}),
              service.lines());
  }
}

TEST(CoreServiceTest, TakenPortMovesByTenAndTheDrawnPortIsStillPrinted) {
  const int port = FreeLoopbackPort();
  ASSERT_NE(0, port);
  PortHolder holder(port);
  ASSERT_TRUE(holder.held());
  // --port changes nothing: the start port is drawn from the range.
  ServiceProcess service(kService, Plus(PortRange(port), {"--port=5000"}));
  ASSERT_TRUE(service.WaitReady());
  EXPECT_EQ(port + 10, service.port());
  const std::vector<std::string>& lines = service.lines();
  EXPECT_NE(lines.end(),
            std::find(lines.begin(), lines.end(), "setPort: " + std::to_string(port + 10) + " "));
  EXPECT_EQ("current pid: " + std::to_string(service.pid()) + ", setPort: " +
                std::to_string(port) + " ",
            lines[lines.size() - 2]);

  ServiceTestClient client;
  ASSERT_TRUE(client.Connect(service.pid(), service.port()));
  EXPECT_TRUE(Answered(&client));
}

TEST(CoreServiceTest, ServerThatCannotBindEndsWithStatus255) {
  // No port above the start can be bound: 65535 is taken and +10 is no port.
  PortHolder holder(65535);
  if (!holder.held()) GTEST_SKIP() << "port 65535 is in use elsewhere";
  ServiceProcess service(kService, PortRange(65535));
  service.ReadToEnd();
  EXPECT_EQ(255, service.WaitExit());
  ASSERT_FALSE(service.lines().empty());
  EXPECT_EQ("InitServerhandler, result -2 ", service.lines().back());
}

TEST(CoreServiceTest, UnknownFlagIsReportedAndTheFlagsBeforeItStand) {
  const int port = FreeLoopbackPort();
  ASSERT_NE(0, port);
  ServiceProcess service(kService, Plus(PortRange(port), {"--bogus", "--username=never"}),
                         {}, /*merge_stderr=*/true);
  ASSERT_TRUE(service.WaitReady());
  EXPECT_EQ(port, service.port());
  const std::vector<std::string>& lines = service.lines();
  EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(),
                                   "Error: unrecognized flag --bogus"));
  for (const std::string& line : lines) EXPECT_EQ(std::string::npos, line.find("never"));
}

// A library on a loaded machine may take seconds from its connect to its
// first packet: the service allows for that start-up, and from the first
// packet on a silence of 2,401 ms is a heartbeat time-out.
TEST(CoreServiceTest, HeartbeatTimeOutReleasesWithMinusOne) {
  struct Case {
    const char* what;
    bool first_packet;
    int release_wait_ms;
  };
  const Case cases[] = {{"silent after a first keepalive", true, 30000},
                        {"silent from the connect on", false, 40000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int port = FreeLoopbackPort();
    ASSERT_NE(0, port);
    ServiceProcess service(kService, PortRange(port));
    ASSERT_TRUE(service.WaitReady());
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(service.port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
    const auto connected = std::chrono::steady_clock::now();
    if (c.first_packet) {
      AGENT_HEADER keepalive = {};
      keepalive.packet_size = kAgentHeaderSize;
      keepalive.mark = kAgentClientMark;
      ASSERT_EQ(32, send(fd, &keepalive, sizeof(keepalive), MSG_NOSIGNAL));
    }
    ASSERT_TRUE(service.WaitForLine("leave room and release, result ", c.release_wait_ms));
    EXPECT_EQ("leave room and release, result -1 ", service.lines().back());
    const auto waited = std::chrono::steady_clock::now() - connected;
    if (!c.first_packet) {
      // The start-up allowance, not the silence rule, ended it.
      EXPECT_GE(waited,
                std::chrono::milliseconds(kAgentStartUpTimeoutMs - kAgentKeepaliveIntervalMs));
    }
    std::cout << c.what << ": released after "
              << std::chrono::duration_cast<std::chrono::milliseconds>(waited).count()
              << " ms\n";
    // The limits only bound a hang: a loaded machine takes seconds to end a
    // service.
    EXPECT_EQ(0, service.WaitExit(30000));
    close(fd);
  }
}

// The real engine over the SDK core: a join the core cannot make (no
// allocation server, no credentials) is answered with the core's failure
// code, and the leave the engine makes by itself after it is not answered.
TEST(CoreServiceTest, RefusedJoinIsAnsweredWithTheFailureAndNoLeaveAnswerFollows) {
  const int port = FreeLoopbackPort();
  ASSERT_NE(0, port);
  ServiceProcess service(kService, PortRange(port));
  ASSERT_TRUE(service.WaitReady());
  ServiceTestClient client;
  ASSERT_TRUE(client.Connect(service.pid(), service.port()));
  ServiceTestClient::Packet answer;

  uint32_t join = client.Send(AGENT_CMD_JOIN_CHANNEL, R"({"auth":{"channel":"c"}})");
  ASSERT_TRUE(client.WaitFor(AGENT_ACK_JOIN_CHANNEL, join, &answer, 10000));
  EXPECT_NE(std::string::npos, answer.text().find("\"msg\":\"failed\""));
  EXPECT_EQ(std::string::npos, answer.text().find("\"code\":0,")) << answer.text();

  uint32_t profile = client.Send(AGENT_CMD_SET_AUDIO_PROFILE, R"({"audiotype":1})");
  ASSERT_TRUE(client.WaitFor(AGENT_ACK_SET_AUDIO_PROFILE, profile, &answer));
  EXPECT_EQ("{\"code\":0,\"msg\":\"\"}\n", answer.text());
  // Nobody asked for a leave: no leave answer may come.
  EXPECT_FALSE(client.WaitFor(AGENT_ACK_LEAVE_CHANNEL, 0, &answer, 2500));
}

}  // namespace
