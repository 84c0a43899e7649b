#include "ua/api/linux_api/linux_engine/service_launcher.h"

#include <poll.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/forked_child.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/stdout_lines.h"

namespace {

// A service directory whose "KivRtcCoreService" is a shell script.
class FakeServiceDir {
 public:
  explicit FakeServiceDir(const std::string& script_body, mode_t mode = 0755)
      : dir_("kiv_launcher_") {
    chmod(dir_.Write("KivRtcCoreService", "#!/bin/sh\n" + script_body + "\n").c_str(), mode);
  }
  const std::string& dir() const { return dir_.path(); }
  std::string Read(const std::string& name) const { return dir_.Read(name); }

 private:
  kiv_test::ScopedTempDir dir_;
};

// A zombie still has its /proc entry; a reaped child has none.
bool ProcessEntryGone(pid_t pid) {
  return access(("/proc/" + std::to_string(pid)).c_str(), F_OK) != 0;
}

TEST(ServiceLauncher, ArgumentVectorHasH5ModeOrAnEmptyTextThenTheParentPid) {
  const std::string parent = std::to_string(getpid());
  EXPECT_EQ((std::vector<std::string>{"./" "/KivRtcCoreService", "--minport", "1000", "--maxport",
                                      "1200", "--username", "default", "--logpath", "/tmp", "",
                                      "--parentpid", parent}),
            CoreServiceArguments(1000, 1200, nullptr, "/tmp", false));
  EXPECT_EQ("--h5mode", CoreServiceArguments(1, 2, "/opt/kiv", "/l", true)[9]);
  EXPECT_EQ("/opt/kiv/KivRtcCoreService", CoreServiceArguments(1, 2, "/opt/kiv", "/l", true)[0]);
}

TEST(ServiceLauncher, ChildGetsExactlyTheArgumentVector) {
  FakeServiceDir service("for a in \"$@\"; do printf '[%s]' \"$a\"; done > \"$(dirname \"$0\")/args\"");
  auto child = StartCoreService(1000, 1200, service.dir().c_str(), "/tmp/logs", false);
  ASSERT_TRUE(child);
  ASSERT_TRUE(child->WaitForExit(10000));
  EXPECT_EQ(child->pid(), gSubProcessPID.load());
  EXPECT_EQ(0, child->exit_status());
  EXPECT_EQ("[--minport][1000][--maxport][1200][--username][default][--logpath][/tmp/logs][]"
            "[--parentpid][" + std::to_string(getpid()) + "]",
            service.Read("args"));
}

// A program that cannot be run is reported by the start itself, not by a
// port that never comes; its child is reaped.
TEST(ServiceLauncher, ProgramThatCannotRunIsReportedAtOnce) {
  struct Case {
    const char* what;
    mode_t mode;  // 0: no program at all
    int error;
  };
  const Case cases[] = {{"missing", 0, ENOENT}, {"not executable", 0644, EACCES}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kiv_test::ScopedTempDir dir("kiv_launcher_");
    if (c.mode != 0) chmod(dir.Write("KivRtcCoreService", "#!/bin/sh\n").c_str(), c.mode);
    if (c.mode != 0 && geteuid() == 0 && access(dir.File("KivRtcCoreService").c_str(), X_OK) == 0) {
      continue;  // root may run what it cannot: nothing to refuse here
    }
    const pid_t before = gSubProcessPID.load();
    int error = 0;
    EXPECT_FALSE(StartCoreService(1, 2, dir.path().c_str(), "/tmp", true, &error));
    EXPECT_EQ(c.error, error);
    const pid_t child = gSubProcessPID.load();
    EXPECT_NE(before, child);
    EXPECT_TRUE(ProcessEntryGone(child));
  }
}

TEST(ServiceLauncher, KillEndsAndReapsTheChildAndDestructionDoesToo) {
  FakeServiceDir service("exec sleep 30");
  auto killed = StartCoreService(1, 2, service.dir().c_str(), "/tmp", false);
  auto dropped = StartCoreService(1, 2, service.dir().c_str(), "/tmp", false);
  ASSERT_TRUE(killed && dropped);
  EXPECT_FALSE(killed->HasExited());
  KillCoreService(killed.get());
  EXPECT_TRUE(killed->HasExited());
  EXPECT_EQ(SIGKILL, killed->exit_status());
  EXPECT_TRUE(ProcessEntryGone(killed->pid()));
  EXPECT_FALSE(killed->Terminate());  // ended: its pid may be someone else's now
  const pid_t pid = dropped->pid();
  dropped.reset();
  EXPECT_TRUE(ProcessEntryGone(pid));
}

TEST(ServiceLauncher, TerminateAsksTheChildToEnd) {
  FakeServiceDir service("trap 'exit 3' TERM; while :; do sleep 0.05; done");
  auto child = StartCoreService(1, 2, service.dir().c_str(), "/tmp", false);
  ASSERT_TRUE(child);
  EXPECT_FALSE(child->WaitForExit(300));  // runs until told
  EXPECT_TRUE(child->Terminate());
  ASSERT_TRUE(child->WaitForExit(10000));
  EXPECT_EQ(3 << 8, child->exit_status());
}

// No table with a cap: every child is tracked and ended.
TEST(ServiceLauncher, EveryOneOfManyChildrenIsTrackedAndEnded) {
  FakeServiceDir service("exec sleep 30");
  std::vector<std::unique_ptr<CoreServiceChild>> children;
  for (int i = 0; i < 100; ++i) {
    children.push_back(StartCoreService(1, 2, service.dir().c_str(), "/tmp", false));
    ASSERT_TRUE(children.back()) << i;
  }
  std::vector<pid_t> pids;
  for (auto& child : children) {
    EXPECT_FALSE(child->HasExited());
    pids.push_back(child->pid());
  }
  children.clear();
  for (pid_t pid : pids) EXPECT_TRUE(ProcessEntryGone(pid)) << pid;
}

TEST(ServiceLauncher, LeavesTheApplicationsOtherChildrenAlone) {
  FakeServiceDir service("exit 0");
  const pid_t own = fork();
  if (own == 0) _exit(7);
  ASSERT_GT(own, 0);
  auto child = StartCoreService(1, 2, service.dir().c_str(), "/tmp", false);
  ASSERT_TRUE(child);
  ASSERT_TRUE(child->WaitForExit(10000));
  int status = 0;
  ASSERT_EQ(own, waitpid(own, &status, 0));  // still ours to reap
  EXPECT_EQ(7, WEXITSTATUS(status));
}

// A tracer (a debugger, a sanitizer's leak check) that holds the ended
// service keeps it from being reaped for a while: the service has not
// exited for the library until it is reaped, and it is reaped once the
// tracer lets go. Taking "ended" for "reaped" left a zombie behind.
TEST(ServiceLauncher, ServiceHeldByATracerIsReapedOnceTheTracerLetsGo) {
  FakeServiceDir service("exec sleep 30");
  auto child = StartCoreService(1, 2, service.dir().c_str(), "/tmp", false);
  ASSERT_TRUE(child);
  const pid_t pid = child->pid();
  int attached[2], let_go[2];
  ASSERT_EQ(0, pipe(attached));
  ASSERT_EQ(0, pipe(let_go));
  kiv_test::ForkedChild tracer([&] {
    const char ok = ptrace(PTRACE_SEIZE, pid, nullptr, nullptr) == 0 ? 1 : 0;
    if (write(attached[1], &ok, 1) != 1 || !ok) return 1;
    char go;
    if (read(let_go[0], &go, 1) != 1) return 2;
    int status = 0;
    return waitpid(pid, &status, __WALL) == pid ? 0 : 3;
  });
  ASSERT_TRUE(tracer.Go());
  char ok = 0;
  ASSERT_EQ(1, read(attached[0], &ok, 1));
  if (!ok) GTEST_SKIP() << "no right to trace here";
  ASSERT_EQ(0, kill(pid, SIGKILL));
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  ASSERT_GE(pidfd, 0);
  struct pollfd ended = {pidfd, POLLIN, 0};
  ASSERT_EQ(1, poll(&ended, 1, 10000)) << "the service did not end";
  close(pidfd);
  EXPECT_FALSE(child->HasExited()) << "the tracer still holds it";
  EXPECT_FALSE(ProcessEntryGone(pid));
  ASSERT_EQ(1, write(let_go[1], "g", 1));
  EXPECT_EQ(0, tracer.Wait());
  ASSERT_TRUE(child->WaitForExit(10000));
  EXPECT_EQ(SIGKILL, child->exit_status());
  EXPECT_TRUE(ProcessEntryGone(pid));
  for (int fd : {attached[0], attached[1], let_go[0], let_go[1]}) close(fd);
}

// The end of an engine's wait prints the reaper's pid beside the child's
// before each look: once when the child had exited already, before and
// after the wait when it exits meanwhile, and again at the deadline when it
// does not. The wait takes no longer than the child does.
TEST(ServiceLauncher, AwaitedExitPrintsEachLookAtTheReapedPid) {
  struct Case {
    const char* what;
    bool exits_first;          // has ended, unreaped, before the wait
    bool terminated_in_wait;   // ended by SIGTERM once the first line is out
    int timeout_ms;
    std::vector<bool> reaped;  // per line: does it show the child's pid as reaped
  };
  const Case cases[] = {
      {"ended before", true, false, 10000, {true}},
      {"ends during the wait", false, true, 10000, {false, true}},
      {"outlives the wait", false, false, 200, {false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeServiceDir service(c.exits_first ? "exit 0" : "exec sleep 30");
    auto child = StartCoreService(1, 2, service.dir().c_str(), "/tmp", false);
    ASSERT_TRUE(child);
    const pid_t pid = child->pid();
    if (c.exits_first) {
      struct pollfd ended = {child->exit_descriptor(), POLLIN, 0};
      ASSERT_EQ(1, poll(&ended, 1, 10000));
    }
    const int32_t before = gSubProcessPID.load();
    ASSERT_NE(pid, before);
    const std::string ours = ", pid_: " + std::to_string(pid) + " ";
    bool exited;
    std::vector<std::string> looks;
    {
      kiv_test::StdoutLines out;
      ASSERT_TRUE(out.capturing());
      std::thread terminator;
      if (c.terminated_in_wait) {
        terminator = std::thread([&] {
          if (out.lines().WaitForPrefix("gSubProcessPID: ")) kill(pid, SIGTERM);
        });
      }
      const auto start = std::chrono::steady_clock::now();
      exited = AwaitCoreServiceExit(child.get(), c.timeout_ms);
      if (c.terminated_in_wait) {
        terminator.join();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
      }
      for (const std::string& line : out.Finish()) {
        if (line.rfind("gSubProcessPID: ", 0) == 0) looks.push_back(line);
      }
    }
    EXPECT_EQ(c.reaped.back(), exited);
    ASSERT_EQ(c.reaped.size(), looks.size());
    for (size_t i = 0; i < looks.size(); ++i) {
      const int32_t shown = c.reaped[i] ? pid : before;
      EXPECT_EQ("gSubProcessPID: " + std::to_string(shown) + ours, looks[i]) << i;
    }
    // The kill after the wait leaves an ended child alone.
    KillCoreService(child.get());
    EXPECT_TRUE(child->HasExited());
    EXPECT_EQ(c.exits_first ? 0 : c.terminated_in_wait ? SIGTERM : SIGKILL, child->exit_status());
  }
}

// The application's SIGCHLD manners, each in a fresh process of its own.
class ServiceLauncherDeathTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

void ReapEveryChild(int) {
  const int saved = errno;
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
  errno = saved;
}

// A handler that reaps every child does not hold up the wait for ours, and
// stays installed. (Each case returns before its process's _exit, so that
// its service directory is removed.)
int ApplicationReaperCase() {
  signal(SIGCHLD, &ReapEveryChild);
  FakeServiceDir service("exit 0");
  auto child = StartCoreService(1, 2, service.dir().c_str(), "/tmp", false);
  const auto start = std::chrono::steady_clock::now();
  const bool exited = child && child->WaitForExit(20000);
  const bool quick = std::chrono::steady_clock::now() - start < std::chrono::seconds(10);
  struct sigaction now;
  sigaction(SIGCHLD, nullptr, &now);
  const bool kept = now.sa_handler == &ReapEveryChild;
  child.reset();
  return exited && quick && kept ? 0 : 1;
}

TEST_F(ServiceLauncherDeathTest, ApplicationReaperDoesNotHoldUpTheWait) {
  EXPECT_EXIT(_exit(ApplicationReaperCase()), ::testing::ExitedWithCode(0), "");
}

// An application that ignores SIGCHLD keeps ignoring it: its own children
// are still reaped by the system and leave no zombie.
int IgnoredSigchldCase() {
  signal(SIGCHLD, SIG_IGN);
  FakeServiceDir service("exit 0");
  auto child = StartCoreService(1, 2, service.dir().c_str(), "/tmp", false);
  const bool exited = child && child->WaitForExit(20000);
  child.reset();
  const pid_t own = fork();
  if (own == 0) _exit(0);
  // Reaped by the system: the wait finds no child rather than a zombie.
  const bool no_zombie = waitpid(own, nullptr, 0) == -1 && errno == ECHILD;
  struct sigaction now;
  sigaction(SIGCHLD, nullptr, &now);
  return exited && no_zombie && now.sa_handler == SIG_IGN ? 0 : 1;
}

TEST_F(ServiceLauncherDeathTest, IgnoredSigchldStaysIgnored) {
  EXPECT_EXIT(_exit(IgnoredSigchldCase()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
