#include "test/support/test_ownership.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "test/support/child_process.h"
#include "test/support/proc_stat.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/service_leftovers.h"
#include "test/support/two_namespace_network.h"
#include "ua/nexo_shm/nexo_ipc_port_shm.h"

extern char** environ;

namespace kiv_test {
namespace {

// How long a killed process may take to end (a loaded machine).
constexpr int kEndWaitMs = 10000;

struct Ledger {
  pid_t owner = 0;
  long long owner_start = -1;
  std::vector<std::string> namespaces;
  std::vector<std::pair<pid_t, long long>> services;
};

// Whether |pid| runs (not a zombie) and started at |start|.
bool Runs(pid_t pid, long long start) {
  const std::string line = ProcStatLine("/proc/" + std::to_string(pid) + "/stat");
  const size_t name_end = line.rfind(')');
  if (name_end == std::string::npos || name_end + 2 >= line.size() || line[name_end + 2] == 'Z')
    return false;
  return StartTimeOf(pid) == start;
}

// The ledger at |path| ("<dir>/<pid>-<start>"); owner 0 when the name is not one.
Ledger ReadLedger(const std::string& path) {
  Ledger ledger;
  const std::string name = path.substr(path.rfind('/') + 1);
  long long pid = 0;
  if (sscanf(name.c_str(), "%lld-%lld", &pid, &ledger.owner_start) != 2) return ledger;
  ledger.owner = static_cast<pid_t>(pid);
  std::istringstream lines(ScopedTempDir::ReadFile(path));
  for (std::string kind; lines >> kind;) {
    if (kind == "netns") {
      std::string ns;
      if (lines >> ns) ledger.namespaces.push_back(ns);
    } else if (kind == "service") {
      long long service = 0, start = 0;
      if (lines >> service >> start) ledger.services.emplace_back(static_cast<pid_t>(service), start);
    }
  }
  return ledger;
}

void Note(const std::string& line) {
  const int fd = open(OwnLedger().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  // One write per line: notes of several threads never interleave.
  if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
    perror("cannot note in the test's ledger");
  close(fd);
}

// Whether the environment of |pid| names |ledger| as its owner.
bool Carries(pid_t pid, const std::string& ledger) {
  const std::string entry = std::string(kOwnerVariable) + "=" + ledger;
  const std::string environment = ScopedTempDir::ReadFile("/proc/" + std::to_string(pid) + "/environ");
  for (size_t at = 0; at < environment.size();) {
    const size_t end = std::min(environment.find('\0', at), environment.size());
    if (environment.compare(at, end - at, entry) == 0) return true;
    at = end + 1;
  }
  return false;
}

// The processes that carry |ledger|.
std::vector<pid_t> ProcessesOf(const std::string& ledger) {
  std::vector<pid_t> found;
  DIR* proc = opendir("/proc");
  if (!proc) return found;
  while (struct dirent* item = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(atoi(item->d_name));
    if (pid > 0 && Carries(pid, ledger)) found.push_back(pid);
  }
  closedir(proc);
  return found;
}

// "process <pid> (<name>)".
std::string ProcessText(pid_t pid) {
  std::string name = ScopedTempDir::ReadFile("/proc/" + std::to_string(pid) + "/comm");
  if (!name.empty() && name.back() == '\n') name.pop_back();
  return "process " + std::to_string(pid) + " (" + name + ")";
}

// SIGKILLs |pid| while |still_it| holds of it, and waits for its end.
template <typename StillIt>
bool KillAndAwait(pid_t pid, StillIt still_it) {
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0) return false;
  // Checked with the pidfd held and signalled through it: a process that
  // takes the pid meanwhile is never hit.
  bool killed = still_it() && syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0) == 0;
  if (killed) {
    struct pollfd ended = {pidfd, POLLIN, 0};
    killed = poll(&ended, 1, kEndWaitMs) == 1;
  }
  close(pidfd);
  return killed;
}

// The services of |ledger| whose pid no other process took since.
std::vector<pid_t> ServicesStillTheirs(const Ledger& ledger) {
  std::vector<pid_t> services;
  for (const auto& [pid, start] : ledger.services) {
    const long long now = StartTimeOf(pid);
    if (now < 0 || now == start) services.push_back(pid);
  }
  return services;
}

std::vector<std::string> LedgersIn(const std::string& directory) {
  std::vector<std::string> ledgers;
  if (DIR* dir = opendir(directory.c_str())) {
    while (struct dirent* item = readdir(dir)) {
      if (item->d_name[0] != '.') ledgers.push_back(directory + "/" + item->d_name);
    }
    closedir(dir);
  }
  return ledgers;
}

// The environment variable that makes a test program its own ledger's guard.
constexpr char kGuardVariable[] = "KIV_TEST_GUARD";

// The descriptor a guard finds its owner's pidfd at.
constexpr int kOwnerFd = 3;

// Starts this program again as the guard of |ledger|, out of this process's
// session and process group (a kill of the test's group or of its children
// misses it), with no terminal, pipe or socket of the test's (ctest reads the
// test's output until every writer closed it; a peer waits for the test's
// closing its end) but a pidfd of this process. Nothing without a pidfd:
// the rig's reaper then removes what a killed test left.
void StartGuard(const std::string& ledger) {
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, getpid(), 0));
  if (pidfd < 0) return;
  const std::string variable = std::string(kGuardVariable) + "=" + ledger;
  char* const argv[] = {const_cast<char*>("kiv_test_guard"), nullptr};
  // This process's environment but an owner's ledger: a guard belongs to no
  // test, so no other ledger's reaping ends it.
  std::vector<char*> environment;
  for (char** entry = environ; *entry; ++entry) {
    if (strncmp(*entry, kOwnerVariable, strlen(kOwnerVariable)) != 0 ||
        (*entry)[strlen(kOwnerVariable)] != '=')
      environment.push_back(*entry);
  }
  environment.push_back(const_cast<char*>(variable.c_str()));
  environment.push_back(nullptr);
  // Only async-signal-safe calls between fork and exec: other threads of
  // the test may hold locks.
  const pid_t middle = fork();
  if (middle == 0) {
    setsid();
    if (fork() == 0) {
      const int null = open("/dev/null", O_RDWR);
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      if (pidfd == kOwnerFd)
        fcntl(kOwnerFd, F_SETFD, 0);
      else
        dup2(pidfd, kOwnerFd);
      if (syscall(SYS_close_range, kOwnerFd + 1u, ~0u, 0u) != 0) {
        for (int fd = kOwnerFd + 1; fd < 4096; ++fd) close(fd);
      }
      execve("/proc/self/exe", argv, environment.data());
    }
    _exit(0);
  }
  if (middle > 0) waitpid(middle, nullptr, 0);
  close(pidfd);
}

// The guard: waits for the end of the ledger's owner, however it ends (a
// SIGKILL from ctest's bound, from `timeout` or from a shell), then removes
// what the ledger names, as the rig's reaper would. The owner's pidfd, not
// its pid and start time: under an emulator (qemu-user) the owner's own
// /proc/self/stat is the emulator's account, so the ledger's start time
// need not match the one the guard reads.
[[noreturn]] void Guard(const std::string& ledger) {
  prctl(PR_SET_NAME, "kiv_test_guard");
  struct pollfd ended = {kOwnerFd, POLLIN, 0};
  while (poll(&ended, 1, -1) < 0 && errno == EINTR) {
  }
  close(kOwnerFd);
  ReapGoneOwners(LedgerDirectory(), ledger);
  _exit(0);
}

// A test program started as a guard is one before anything else runs.
const bool kGuardChecked = [] {
  if (const char* ledger = getenv(kGuardVariable)) Guard(ledger);
  return true;
}();

}  // namespace

std::string LedgerDirectory() { return KIV_TEST_LEDGER_DIR; }

const std::string& OwnLedger() {
  static const std::string ledger = [] {
    mkdir(LedgerDirectory().c_str(), 0700);
    const std::string path = LedgerDirectory() + "/" + std::to_string(getpid()) + "-" +
                             std::to_string(StartTimeOf(getpid()));
    // A guard's own children (ip) need no ledger, nor a guard.
    if (getenv(kGuardVariable)) return path;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) close(fd);
    StartGuard(path);
    return path;
  }();
  return ledger;
}

std::string OwnerEnvironmentEntry() { return std::string(kOwnerVariable) + "=" + OwnLedger(); }

void NoteNamespace(const std::string& name) { Note("netns " + name + "\n"); }

void NoteService(pid_t pid, long long start_time) {
  Note("service " + std::to_string(pid) + " " + std::to_string(start_time) + "\n");
}

long long StartTimeOf(pid_t pid) {
  return ProcStatField("/proc/" + std::to_string(pid) + "/stat", 22).value_or(-1);
}

std::vector<std::string> ReapGoneOwners(const std::string& directory, const std::string& only) {
  std::vector<std::string> removed;
  std::vector<std::pair<std::string, Ledger>> gone;
  // A namespace name a live owner noted is its own now (pids are reused).
  std::set<std::string> live_namespaces;
  for (const std::string& path : LedgersIn(directory)) {
    Ledger ledger = ReadLedger(path);
    if (ledger.owner > 0 && Runs(ledger.owner, ledger.owner_start)) {
      live_namespaces.insert(ledger.namespaces.begin(), ledger.namespaces.end());
    } else if (ledger.owner > 0 && (only.empty() || path == only)) {
      gone.emplace_back(path, std::move(ledger));
    }
  }
  for (const auto& entry : gone) {
    const std::string& path = entry.first;
    const Ledger& ledger = entry.second;
    // Processes first: they hold the namespaces and the services' files.
    for (int round = 0; round < 5; ++round) {
      const std::vector<pid_t> left = ProcessesOf(path);
      if (left.empty()) break;
      for (pid_t pid : left) {
        const std::string text = ProcessText(pid);
        if (KillAndAwait(pid, [&] { return Carries(pid, path); })) removed.push_back(text);
      }
    }
    for (const auto& service : ledger.services) {
      auto runs = [&] { return Runs(service.first, service.second); };
      if (runs() && KillAndAwait(service.first, runs))
        removed.push_back("service " + std::to_string(service.first));
    }
    for (pid_t service : ServicesStillTheirs(ledger)) {
      for (const std::string& item : LeftoversOf(service)) {
        if (item == "port segment")
          removed.push_back("port segment of " + std::to_string(service));
        else if (unlink(("/dev/shm/" + item).c_str()) == 0)
          removed.push_back("/dev/shm/" + item);
      }
      RemovePortShm(service);
    }
    for (const std::string& ns : ledger.namespaces) {
      if (!TwoNamespaceNetwork::NamespaceExists(ns) || live_namespaces.count(ns)) continue;
      ChildProcess del({"ip", "netns", "del", ns}, true);
      del.ReadAll();
      if (del.Wait() == 0) removed.push_back("netns " + ns);
    }
    unlink(path.c_str());
  }
  return removed;
}

std::vector<std::string> LeftoversOfLedger(const std::string& path) {
  const Ledger ledger = ReadLedger(path);
  std::vector<std::string> left;
  for (pid_t pid : ProcessesOf(path)) left.push_back(ProcessText(pid));
  for (pid_t service : ServicesStillTheirs(ledger)) {
    for (const std::string& item : LeftoversOf(service))
      left.push_back("service " + std::to_string(service) + ": " + item);
  }
  for (const std::string& ns : ledger.namespaces) {
    if (TwoNamespaceNetwork::NamespaceExists(ns)) left.push_back("netns " + ns);
  }
  if (access(path.c_str(), F_OK) == 0) left.push_back("ledger " + path);
  return left;
}

}  // namespace kiv_test
