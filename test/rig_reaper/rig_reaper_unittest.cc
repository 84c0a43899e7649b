// A rig test killed mid-call, as ctest kills one at its bound, as `timeout`
// or a shell kills one, or as a crash ends it (SIGKILL: nothing of it runs
// afterwards), leaves its fixtures running (coturn, the stand-in, tshark,
// the room server), its peer namespace and whatever its application and
// service had not removed yet. Its guard removes all of it without ctest;
// the rig's reaper removes it when the guard was killed too; neither touches
// anything of a test that still runs.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/child_process.h"
#include "test/support/files_below.h"
#include "test/support/output_drain.h"
#include "test/support/poll_until.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/test_ownership.h"
#include "test/support/two_namespace_network.h"

namespace kiv_test {
namespace {

// Generous: the rig starts a dozen programs on a loaded machine.
constexpr int kMidCallMs = 180000;

// The value after |flag| in the command line of |pid|; empty when none.
std::string ArgumentAfter(pid_t pid, const std::string& flag) {
  const std::string cmdline = ScopedTempDir::ReadFile("/proc/" + std::to_string(pid) + "/cmdline");
  std::vector<std::string> args;
  for (size_t at = 0; at < cmdline.size();) {
    const size_t end = std::min(cmdline.find('\0', at), cmdline.size());
    args.push_back(cmdline.substr(at, end - at));
    at = end + 1;
  }
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == flag) return args[i + 1];
  }
  return "";
}

// The services a ledger names.
std::vector<pid_t> ServicesIn(const std::string& ledger) {
  std::vector<pid_t> services;
  const std::string text = ScopedTempDir::ReadFile(ledger);
  for (size_t at = text.find("service "); at != std::string::npos; at = text.find("service ", at + 1))
    services.push_back(static_cast<pid_t>(atoi(text.c_str() + at + 8)));
  return services;
}

// The pids whose network namespace is |ns| ("net:[<inode>]").
std::vector<pid_t> ProcessesIn(const std::string& ns) {
  std::vector<pid_t> found;
  DIR* proc = opendir("/proc");
  while (struct dirent* item = proc ? readdir(proc) : nullptr) {
    const pid_t pid = static_cast<pid_t>(atoi(item->d_name));
    char link[64] = {};
    if (pid > 0 && readlink(("/proc/" + std::to_string(pid) + "/ns/net").c_str(), link,
                            sizeof(link) - 1) > 0 && ns == link) {
      found.push_back(pid);
    }
  }
  if (proc) closedir(proc);
  return found;
}

bool RunQuietly(const std::vector<std::string>& argv) {
  ChildProcess command(argv, true);
  command.ReadAll();
  return command.Wait() == 0;
}

// The pid of the guard of |ledger|; 0 when none runs.
pid_t GuardOf(const std::string& ledger) {
  const std::string entry = "KIV_TEST_GUARD=" + ledger;
  pid_t guard = 0;
  DIR* proc = opendir("/proc");
  while (struct dirent* item = proc ? readdir(proc) : nullptr) {
    const pid_t pid = static_cast<pid_t>(atoi(item->d_name));
    if (pid <= 0) continue;
    const std::string environment =
        ScopedTempDir::ReadFile("/proc/" + std::to_string(pid) + "/environ");
    if (environment.find(entry + '\0') != std::string::npos) guard = pid;
  }
  if (proc) closedir(proc);
  return guard;
}

// A rig test run as a child of this test, mid-call; and a namespace and a
// child of this (live) test's own that no removal may touch.
class RigReaperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NoteNamespace(own_namespace_);
    if (!RunQuietly({"ip", "netns", "add", own_namespace_}))
      GTEST_SKIP() << "cannot add a named network namespace (ip netns add)";
    own_namespace_added_ = true;
    ASSERT_TRUE(own_child_.started());
  }

  void TearDown() override {
    if (own_namespace_added_) RunQuietly({"ip", "netns", "del", own_namespace_});
    // The killed test's run directory (its logs, which removal keeps for a
    // look at why a test ran out of time) is this test's to remove.
    const std::string run_dir = service_logs_.substr(0, service_logs_.rfind('/'));
    if (run_dir.rfind("/tmp/kiv_", 0) == 0) RunQuietly({"rm", "-rf", run_dir});
  }

  // Starts the rig test and waits until its call is up, its guard found;
  // false (with the test failed, or with why it skipped in skipped_) when it
  // ended before.
  bool StartRigTestMidCall() {
    // Its output is read all along: a full pipe would stop it.
    rig_output_ = std::make_unique<OutputDrain>(std::make_unique<ChildProcess>(
        std::vector<std::string>{KIV_RIG_TEST,
                                 "--gtest_filter=MediaTransportProductionTest."
                                 "PlainServiceAnswersWithAVoiceChannelAndCarriesSrtpAudio"},
        true));
    // Reaped only by the drain, which reads until the child ended.
    ChildProcess& rig = *rig_output_->child();
    EXPECT_TRUE(rig.started());
    if (!rig.started()) return false;
    ledger_ = LedgerDirectory() + "/" + std::to_string(rig.pid()) + "-" +
              std::to_string(StartTimeOf(rig.pid()));
    // Mid-call: the service it started logged its connected peer connection.
    auto in_call = [&] {
      for (pid_t service : ServicesIn(ledger_)) {
        service_logs_ = ArgumentAfter(service, "--logpath");
        if (!service_logs_.empty() &&
            TextBelow(service_logs_).find("OnIceConnectionChange 2") != std::string::npos)
          return true;
      }
      return false;
    };
    const bool reached = PollUntil([&] { return in_call() || rig.WaitEnded(0); }, kMidCallMs, 20);
    EXPECT_TRUE(reached) << "no call within " << kMidCallMs << " ms";
    if (!reached) return false;
    if (rig.WaitEnded(0)) {
      rig_output_->Stop(0);
      const std::string output = rig_output_->Text();
      if (output.find("[  SKIPPED ]") != std::string::npos)
        skipped_ = output;
      else
        ADD_FAILURE() << "the rig test ended before its call:\n" << output;
      return false;
    }
    char link[64] = {};
    EXPECT_GT(readlink(("/proc/" + std::to_string(rig.pid()) + "/ns/net").c_str(), link,
                       sizeof(link) - 1),
              0);
    rig_namespace_ = link;
    guard_ = GuardOf(ledger_);
    EXPECT_GT(guard_, 0) << "the rig test has no guard";
    return guard_ > 0;
  }

  void KillRigTest() { rig_output_->Stop(0, SIGKILL); }

  // Nothing of the killed test is left, and everything of this one is.
  void ExpectOnlyTheLiveTestsThingsLeft() {
    EXPECT_EQ(std::vector<std::string>{}, LeftoversOfLedger(ledger_));
    // Its namespace, and with it its veth end, went with its last process.
    EXPECT_EQ(std::vector<pid_t>{}, ProcessesIn(rig_namespace_));
    EXPECT_TRUE(TwoNamespaceNetwork::NamespaceExists(own_namespace_));
    EXPECT_EQ(-1, own_child_.Wait(0)) << "the live test's child was ended";
  }

  static void Print(const char* title, const std::vector<std::string>& items) {
    printf("%s:\n", title);
    for (const std::string& item : items) printf("  %s\n", item.c_str());
  }

  const std::string own_namespace_ = "kivreap-" + std::to_string(getpid());
  bool own_namespace_added_ = false;
  ChildProcess own_child_{{"sleep", "600"}};
  std::unique_ptr<OutputDrain> rig_output_;
  std::string ledger_;
  std::string rig_namespace_;
  std::string service_logs_;
  std::string skipped_;
  pid_t guard_ = 0;
};

// Killed from outside ctest: no reaper runs, the guard removes it all.
TEST_F(RigReaperTest, AKilledRigTestsGuardRemovesWhatItLeftAndNothingOfALiveOne) {
  if (!StartRigTestMidCall()) {
    if (!skipped_.empty()) GTEST_SKIP() << skipped_;
    return;
  }
  const std::vector<std::string> running = LeftoversOfLedger(ledger_);
  Print("the rig test's, mid-call", running);
  EXPECT_GT(running.size(), 2u) << "its fixtures, its service and its ledger";
  KillRigTest();
  EXPECT_TRUE(PollUntil([&] { return LeftoversOfLedger(ledger_).empty(); }, 60000, 50))
      << ::testing::PrintToString(LeftoversOfLedger(ledger_));
  EXPECT_TRUE(PollUntil([&] { return GuardOf(ledger_) == 0; }, 10000, 20)) << "the guard stays";
  ExpectOnlyTheLiveTestsThingsLeft();
}

// Killed with its guard: the rig's reaper removes it all.
TEST_F(RigReaperTest, TheReaperRemovesWhatATestKilledWithItsGuardLeftAndNothingOfALiveOne) {
  if (!StartRigTestMidCall()) {
    if (!skipped_.empty()) GTEST_SKIP() << skipped_;
    return;
  }
  ASSERT_EQ(0, kill(guard_, SIGKILL));
  EXPECT_TRUE(PollUntil([&] { return GuardOf(ledger_) == 0; }, 10000, 20));
  KillRigTest();
  const std::vector<std::string> left = LeftoversOfLedger(ledger_);
  Print("left by the killed test", left);
  EXPECT_GT(left.size(), 1u) << "its fixtures outlive a killed test";

  ChildProcess reaper({KIV_RIG_REAPER}, true);
  printf("%s", reaper.ReadAll(60000).c_str());
  EXPECT_EQ(0, reaper.Wait());
  ExpectOnlyTheLiveTestsThingsLeft();
}

}  // namespace
}  // namespace kiv_test
