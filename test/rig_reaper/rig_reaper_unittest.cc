// A rig test killed mid-call, as ctest kills one at its bound or as a crash
// ends it (SIGKILL: nothing of it runs afterwards), leaves its fixtures
// running (coturn, the stand-in, tshark, the room server), its peer
// namespace and whatever its application and service had not removed yet;
// the rig's reaper removes all of it, and nothing of a test that still runs.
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

TEST(RigReaperTest, RemovesWhatAKilledRigTestLeftAndNothingOfALiveOne) {
  // What this test owns, alive: a named namespace and a child.
  const std::string own_namespace = "kivreap-" + std::to_string(getpid());
  NoteNamespace(own_namespace);
  if (!RunQuietly({"ip", "netns", "add", own_namespace}))
    GTEST_SKIP() << "cannot add a named network namespace (ip netns add)";
  ChildProcess own_child({"sleep", "600"});
  ASSERT_TRUE(own_child.started());

  // Its output is read all along: a full pipe would stop it.
  OutputDrain rig_output(std::make_unique<ChildProcess>(
      std::vector<std::string>{KIV_RIG_TEST,
                               "--gtest_filter=MediaTransportProductionTest."
                               "PlainServiceAnswersWithAVoiceChannelAndCarriesSrtpAudio"},
      true));
  // Reaped only by the drain, which reads until the child ended.
  ChildProcess& rig = *rig_output.child();
  ASSERT_TRUE(rig.started());
  const std::string ledger =
      LedgerDirectory() + "/" + std::to_string(rig.pid()) + "-" + std::to_string(StartTimeOf(rig.pid()));
  // Mid-call: the service it started logged its connected peer connection.
  std::string service_logs;
  auto in_call = [&] {
    for (pid_t service : ServicesIn(ledger)) {
      service_logs = ArgumentAfter(service, "--logpath");
      if (!service_logs.empty() &&
          TextBelow(service_logs).find("OnIceConnectionChange 2") != std::string::npos)
        return true;
    }
    return false;
  };
  const bool reached = PollUntil([&] { return in_call() || rig.WaitEnded(0); }, kMidCallMs, 20);
  ASSERT_TRUE(reached) << "no call within " << kMidCallMs << " ms";
  if (rig.WaitEnded(0)) {
    rig_output.Stop(0);
    const std::string output = rig_output.Text();
    if (output.find("[  SKIPPED ]") != std::string::npos) GTEST_SKIP() << output;
    FAIL() << "the rig test ended before its call:\n" << output;
  }
  char link[64] = {};
  ASSERT_GT(readlink(("/proc/" + std::to_string(rig.pid()) + "/ns/net").c_str(), link,
                     sizeof(link) - 1),
            0);
  const std::string rig_namespace = link;
  rig_output.Stop(0, SIGKILL);

  const std::vector<std::string> left = LeftoversOfLedger(ledger);
  printf("left by the killed test:\n");
  for (const std::string& item : left) printf("  %s\n", item.c_str());
  EXPECT_GT(left.size(), 1u) << "its fixtures outlive a killed test";

  ChildProcess reaper({KIV_RIG_REAPER}, true);
  printf("%s", reaper.ReadAll(60000).c_str());
  EXPECT_EQ(0, reaper.Wait());

  EXPECT_EQ(std::vector<std::string>{}, LeftoversOfLedger(ledger));
  // Its namespace, and with it its veth end, went with its last process.
  EXPECT_EQ(std::vector<pid_t>{}, ProcessesIn(rig_namespace));
  // What a live test owns stays.
  EXPECT_TRUE(TwoNamespaceNetwork::NamespaceExists(own_namespace));
  EXPECT_EQ(-1, own_child.Wait(0)) << "the live test's child was ended";
  RunQuietly({"ip", "netns", "del", own_namespace});
  // The killed test's run directory (its logs, the reaper keeps them for a
  // look at why a test ran out of time) is this test's to remove.
  const std::string run_dir = service_logs.substr(0, service_logs.rfind('/'));
  if (run_dir.rfind("/tmp/kiv_", 0) == 0) RunQuietly({"rm", "-rf", run_dir});
}

}  // namespace
}  // namespace kiv_test
