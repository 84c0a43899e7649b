#include "ua/api/linux_api/linux_engine/service_launcher.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "gtest/gtest.h"
#include "test/support/test_ca.h"

namespace {

// A service directory whose "KivRtcCoreService" is a shell script.
class FakeServiceDir {
 public:
  explicit FakeServiceDir(const std::string& script_body)
      : dir_(kiv_test::MakeTempDir("kiv_launcher_")) {
    const std::string path = dir_ + "/KivRtcCoreService";
    std::ofstream(path) << "#!/bin/sh\n" << script_body << "\n";
    chmod(path.c_str(), 0755);
  }
  ~FakeServiceDir() { kiv_test::RemoveTree(dir_); }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};

bool WaitReaped(pid_t pid, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!IsCoreServiceReaped(pid)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    WaitForChildExitWakeup(50);
  }
  return true;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ServiceLauncher, ArgumentVectorEndsWithH5ModeOrAnEmptyText) {
  EXPECT_EQ((std::vector<std::string>{"./" "/KivRtcCoreService", "--minport", "1000", "--maxport",
                                      "1200", "--username", "default", "--logpath", "/tmp", ""}),
            CoreServiceArguments(1000, 1200, nullptr, "/tmp", false));
  EXPECT_EQ("--h5mode", CoreServiceArguments(1, 2, "/opt/kiv", "/l", true).back());
  EXPECT_EQ("/opt/kiv/KivRtcCoreService", CoreServiceArguments(1, 2, "/opt/kiv", "/l", true)[0]);
}

TEST(ServiceLauncher, ChildGetsExactlyTheArgumentVector) {
  FakeServiceDir service("for a in \"$@\"; do printf '[%s]' \"$a\"; done > \"$(dirname \"$0\")/args\"");
  const pid_t pid = StartCoreService(1000, 1200, service.dir().c_str(), "/tmp/logs", false);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitReaped(pid, 10000));
  EXPECT_EQ(pid, gSubProcessPID.load());
  EXPECT_EQ("[--minport][1000][--maxport][1200][--username][default][--logpath][/tmp/logs][]",
            ReadFile(service.dir() + "/args"));
}

TEST(ServiceLauncher, MissingProgramExitsTheChildAndIsReaped) {
  const std::string dir = kiv_test::MakeTempDir("kiv_launcher_empty_");
  const pid_t pid = StartCoreService(1, 2, dir.c_str(), "/tmp", true);
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(WaitReaped(pid, 10000));
  EXPECT_FALSE(KillCoreService(pid));  // reaped: its pid may belong to someone else now
  kiv_test::RemoveTree(dir);
}

TEST(ServiceLauncher, KillsOnlyItsOwnUnreapedChildren) {
  FakeServiceDir service("exec sleep 30");
  const pid_t pid = StartCoreService(1, 2, service.dir().c_str(), "/tmp", false);
  ASSERT_GT(pid, 0);
  EXPECT_FALSE(KillCoreService(getppid()));
  EXPECT_FALSE(KillCoreService(getpid()));
  EXPECT_FALSE(IsCoreServiceReaped(pid));
  EXPECT_TRUE(KillCoreService(pid));
  EXPECT_TRUE(WaitReaped(pid, 10000));
}

TEST(ServiceLauncher, LeavesTheApplicationsOtherChildrenAlone) {
  FakeServiceDir service("exit 0");
  const pid_t own = fork();
  if (own == 0) _exit(7);
  ASSERT_GT(own, 0);
  const pid_t service_pid = StartCoreService(1, 2, service.dir().c_str(), "/tmp", false);
  ASSERT_TRUE(WaitReaped(service_pid, 10000));
  int status = 0;
  ASSERT_EQ(own, waitpid(own, &status, 0));  // still ours to reap
  EXPECT_EQ(7, WEXITSTATUS(status));
}

// Runs in a fresh process (death-test style) so that the application handler
// is the one installed before the reaper.
std::atomic<int> g_application_handler_calls{0};
void ApplicationHandler(int) { g_application_handler_calls++; }

TEST(ServiceLauncherDeathTest, ChainsToTheApplicationsHandler) {
  EXPECT_EXIT(
      {
        signal(SIGCHLD, &ApplicationHandler);
        FakeServiceDir service("exit 0");
        const pid_t pid = StartCoreService(1, 2, service.dir().c_str(), "/tmp", false);
        const bool reaped = WaitReaped(pid, 10000);
        for (int i = 0; i < 100 && g_application_handler_calls == 0; ++i) usleep(10000);
        _exit(reaped && g_application_handler_calls > 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
