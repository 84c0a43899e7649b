#include "ua/api/linux_api/linux_engine/service_launcher.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

std::atomic<int32_t> gSubProcessPID{0};

namespace {

// Service children started by this process. A slot holds a pid while the
// child is alive or a zombie, and its negative once the child was reaped.
constexpr int kMaxChildren = 64;
std::atomic<pid_t> g_children[kMaxChildren];

// Written by the reaper, watched by waiting threads.
int g_wakeup_fd = -1;

struct sigaction g_previous_action;
std::atomic<bool> g_previous_saved{false};
std::mutex g_install_mutex;

void WriteText(const char* text) {
  ssize_t ignored = write(STDOUT_FILENO, text, strlen(text));
  (void)ignored;
}

// Formats `value` in decimal into `out` (at least 12 bytes), signal-safely.
char* FormatInt(long value, char* out) {
  char digits[24];
  int n = 0;
  bool negative = value < 0;
  unsigned long v = negative ? -static_cast<unsigned long>(value) : value;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  char* p = out;
  if (negative) *p++ = '-';
  while (n > 0) *p++ = digits[--n];
  *p = '\0';
  return out;
}

// Reaps every registered child that has exited. Safe in a signal handler.
void ReapServiceChildren() {
  for (std::atomic<pid_t>& slot : g_children) {
    pid_t pid = slot.load();
    if (pid <= 0) continue;
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) != pid) continue;
    pid_t expected = pid;
    if (!slot.compare_exchange_strong(expected, -pid)) continue;
    char number[24];
    WriteText("** chiled ");
    WriteText(FormatInt(pid, number));
    WriteText(" exit ** \n");
    gSubProcessPID.store(pid);
    if (g_wakeup_fd >= 0) {
      uint64_t one = 1;
      ssize_t ignored = write(g_wakeup_fd, &one, sizeof(one));
      (void)ignored;
    }
  }
}

void ChainToPreviousHandler(int signal_number, siginfo_t* info, void* context) {
  if (!g_previous_saved.load()) return;
  if (g_previous_action.sa_flags & SA_SIGINFO) {
    if (g_previous_action.sa_sigaction != nullptr) {
      g_previous_action.sa_sigaction(signal_number, info, context);
    }
  } else if (g_previous_action.sa_handler != SIG_DFL &&
             g_previous_action.sa_handler != SIG_IGN) {
    g_previous_action.sa_handler(signal_number);
  }
}

void InstallReaper() {
  std::lock_guard<std::mutex> lock(g_install_mutex);
  if (g_wakeup_fd < 0) g_wakeup_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  struct sigaction action;
  memset(&action, 0, sizeof(action));
  action.sa_sigaction = &OnChildExit;
  action.sa_flags = SA_SIGINFO | SA_RESTART | SA_NOCLDSTOP;
  sigemptyset(&action.sa_mask);
  struct sigaction previous;
  sigaction(SIGCHLD, &action, &previous);
  // Re-installing finds our own handler; keep the application's one.
  const bool ours = (previous.sa_flags & SA_SIGINFO) && previous.sa_sigaction == &OnChildExit;
  if (!ours) {
    g_previous_action = previous;
    g_previous_saved.store(true);
  }
}

// Closes every descriptor from 3 up in the child, so that the service
// inherits none of the application's or the library's (sockets, pipes and
// epoll descriptors of the runtime are not all close-on-exec). Only system
// calls: safe between fork and exec.
void CloseInheritedDescriptors(int descriptor_limit) {
#ifdef SYS_close_range
  if (syscall(SYS_close_range, 3u, ~0u, 0u) == 0) return;
#endif
  for (int fd = 3; fd < descriptor_limit; ++fd) close(fd);
}

int DescriptorLimit() {
  struct rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 65536;
  return static_cast<int>(limit.rlim_cur);
}

bool Register(pid_t pid) {
  for (std::atomic<pid_t>& slot : g_children) {
    pid_t current = slot.load();
    if (current < 0 || current == 0) {  // free, or a child reaped long ago
      if (slot.compare_exchange_strong(current, pid)) return true;
    }
  }
  return false;
}

}  // namespace

std::vector<std::string> CoreServiceArguments(int32_t min_port, int32_t max_port,
                                              const char* service_dir,
                                              const std::string& log_path, bool h5_mode) {
  const std::string program = std::string(service_dir ? service_dir : "./") + "/KivRtcCoreService";
  return {program,           "--minport", std::to_string(min_port), "--maxport",
          std::to_string(max_port), "--username", "default",        "--logpath",
          log_path,          h5_mode ? "--h5mode" : ""};
}

void OnChildExit(int signal_number, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  ReapServiceChildren();
  ChainToPreviousHandler(signal_number, info, context);
  errno = saved_errno;
}

pid_t StartCoreService(int32_t min_port, int32_t max_port, const char* service_dir,
                       const std::string& log_path, bool h5_mode) {
  printf("StartCoreService %s \n", service_dir ? service_dir : "(null)");
  fflush(stdout);
  InstallReaper();

  // Everything the child needs is prepared before it exists: after fork it
  // only writes, restores its signal mask, closes descriptors, execs and exits.
  const std::vector<std::string> arguments =
      CoreServiceArguments(min_port, max_port, service_dir, log_path, h5_mode);
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  char banner[1024];
  snprintf(banner, sizeof(banner),
           "current pid=%%d, pid=0, minPort=%s, maxPort=%s, arg_h5mode=%s, logStr=%s, "
           "start programe: %s \n",
           arguments[2].c_str(), arguments[4].c_str(), arguments[9].c_str(),
           log_path.c_str(), arguments[0].c_str());
  const size_t pid_mark = strstr(banner, "%d") - banner;
  const int descriptor_limit = DescriptorLimit();

  // SIGCHLD stays blocked on this thread until the child is registered; a
  // reaper run on another thread in between is caught up by the scan below.
  sigset_t block, previous_mask;
  sigemptyset(&block);
  sigaddset(&block, SIGCHLD);
  pthread_sigmask(SIG_BLOCK, &block, &previous_mask);
  const pid_t pid = fork();
  if (pid == 0) {
    pthread_sigmask(SIG_SETMASK, &previous_mask, nullptr);
    char number[24];
    ssize_t ignored = write(STDOUT_FILENO, banner, pid_mark);
    WriteText(FormatInt(getpid(), number));
    WriteText(banner + pid_mark + 2);
    (void)ignored;
    CloseInheritedDescriptors(descriptor_limit);
    execv(argv[0], argv.data());
    WriteText("end of progress execution \n");
    _exit(127);
  }
  if (pid > 0) Register(pid);
  pthread_sigmask(SIG_SETMASK, &previous_mask, nullptr);
  if (pid < 0) {
    perror("fork failed");
  } else {
    printf("create a progress and pid is %d \n", pid);
    fflush(stdout);
    ReapServiceChildren();
  }
  return pid;
}

bool KillCoreService(pid_t pid) {
  if (pid <= 0) return false;
  for (std::atomic<pid_t>& slot : g_children) {
    if (slot.load() == pid) return kill(pid, SIGKILL) == 0;
  }
  return false;
}

bool IsCoreServiceReaped(pid_t pid) {
  if (pid <= 0) return true;
  for (std::atomic<pid_t>& slot : g_children) {
    const pid_t current = slot.load();
    if (current == pid) return false;
    if (current == -pid) return true;
  }
  return true;  // not one of ours (or its slot was reused after the reap)
}

void WaitForChildExitWakeup(int timeout_ms) {
  if (g_wakeup_fd < 0) {
    usleep(static_cast<useconds_t>(timeout_ms) * 1000);
    return;
  }
  // Several waiters may share the wake-up; each re-checks its own child, and
  // the short slices bound the delay of a waiter whose wake-up another took.
  struct pollfd p = {g_wakeup_fd, POLLIN, 0};
  if (poll(&p, 1, timeout_ms < 100 ? timeout_ms : 100) == 1) {
    uint64_t count;
    ssize_t ignored = read(g_wakeup_fd, &count, sizeof(count));
    (void)ignored;
  }
}
