/*
 * Sets up a coturn server, an optional lossy relay and a UDP socket for the probe tests, and reads
 * back kernel drop counts and logged figures. The constructor stops at the first failed step and
 * leaves its reason in problem_, so tests check that before using the socket. The destructor
 * undoes whatever was reached.
 */
#include "test/turn_probe/probe_rig.h"

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>

#include <fstream>

#include "gtest/gtest.h"
#include "test/support/coturn_process.h"

namespace kiv_test {
namespace {

constexpr int kAnswerBufferBytes = 4 << 20;

}  // namespace

ProbeRig::ProbeRig(int coturn_port, const std::vector<std::string>& coturn_options)
    : coturn_port_(coturn_port) {
  if (!ns_.ok()) {
    problem_ = ns_.error();
    return;
  }
  if (!ns_.Run({"ip", "link", "set", "lo", "up"})) {
    problem_ = "loopback stays down";
    return;
  }
  std::vector<std::string> options = {"--listening-port", std::to_string(coturn_port)};
  options.insert(options.end(), coturn_options.begin(), coturn_options.end());
  coturn_ = StartCoturnAt("127.0.0.1", dir_, options);
  if (!coturn_) {
    problem_ = "coturn did not start";
    return;
  }
  thread_ = rtc::Thread::CreateWithSocketServer();
  thread_->Start();
  // Invoke blocks until the lambda has run, so socket_ can be tested below without a lock.
  thread_->Invoke<void>(RTC_FROM_HERE, [this] {
    factory_ = std::make_unique<rtc::BasicPacketSocketFactory>(rtc::Thread::Current());
    socket_.reset(factory_->CreateUdpSocket(rtc::SocketAddress("127.0.0.1", 0), 0, 0));
    // Seconds of answers (up to the kernel's cap): on a loaded machine this
    // thread stalls now and then, and a default buffer (about 250 answers)
    // dropped the rest of a probe window's as loss.
    if (socket_) socket_->SetOption(rtc::Socket::OPT_RCVBUF, kAnswerBufferBytes);
  });
  if (!socket_) problem_ = "no UDP socket";
}

ProbeRig::~ProbeRig() {
  // Null when the constructor returned early. The socket goes before the factory, on the thread
  // that reads it, so no packet is being delivered meanwhile.
  if (thread_) {
    thread_->Invoke<void>(RTC_FROM_HERE, [this] {
      socket_.reset();
      factory_.reset();
    });
    thread_->Stop();
  }
  if (relay_) {
    relay_->Signal(SIGTERM);
    relay_->Wait();
  }
  if (coturn_) {
    coturn_->Signal(SIGTERM);
    coturn_->Wait();
  }
}

bool ProbeRig::StartRelay(int delay_ms, double loss) {
  // The relay takes port 3478, so coturn must be on another, such as 3479. Loss applies each way:
  // 0.10 lets 0.9 x 0.9 = 0.81 of round trips through, a loss of 0.19.
  relay_ = std::make_unique<ChildProcess>(std::vector<std::string>{
      "/usr/bin/python3", FixturePath("impairment_relay.py"), "--listen", "127.0.0.1:3478",
      "--upstream", "127.0.0.1:" + std::to_string(coturn_port_), "--delay-ms",
      std::to_string(delay_ms), "--loss", std::to_string(loss), "--seed", "138"});
  std::string rest;
  return relay_->started() && relay_->WaitForLine("ready ", &rest, 30000);
}

int UdpReceiveDrops() {
  // thread-self, since /proc/self would show the main thread's namespace. Closed sockets leave the
  // table with their counts, so read it while they are open.
  std::ifstream table("/proc/thread-self/net/udp");
  std::string line;
  std::getline(table, line);  // the heading
  int drops = 0;
  while (std::getline(table, line)) {
    // Drops are the last column, perhaps followed by spaces: a row ending in "0 37  " adds 37.
    const size_t last = line.find_last_not_of(' ');
    if (last == std::string::npos) continue;
    const size_t first = line.find_last_of(' ', last);
    drops += std::atoi(line.c_str() + (first == std::string::npos ? 0 : first + 1));
  }
  return drops;
}

std::vector<LoggedProbeFigures> LoggedFigures(const std::vector<std::string>& lines) {
  std::vector<LoggedProbeFigures> all;
  for (const std::string& line : lines) {
    const size_t at = line.find("TurnProber: rtt=[");
    if (at == std::string::npos) continue;
    LoggedProbeFigures f;
    // Parsing starts at the marker, past any log prefix; sscanf returns how many fields it filled,
    // so a truncated line gives fewer than 7.
    const int read = sscanf(line.c_str() + at,
                            "TurnProber: rtt=[%d->%d], lenB=%d, sends=%d, loss=%f, bw_kbps=%d, Q=%d",
                            &f.min_rtt_ms, &f.max_rtt_ms, &f.length, &f.sends, &f.loss,
                            &f.bandwidth_kbps, &f.quality);
    EXPECT_EQ(read, 7) << line;
    if (read == 7) all.push_back(f);
  }
  return all;
}

}  // namespace kiv_test
