#include "ua/api/linux_api/linux_engine/service_launcher.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "ua/nexo_shm/nexo_ipc_port_shm.h"
#include "webrtc/rtc_base/logging.h"

#ifndef P_PIDFD
#define P_PIDFD 3
#endif

std::atomic<int32_t> gSubProcessPID{0};

namespace {

// How long a child killed with SIGKILL is given to be reaped.
constexpr int kKillReapWaitMs = 5000;

void WriteText(const char* text) {
  ssize_t ignored = write(STDOUT_FILENO, text, strlen(text));
  (void)ignored;
}

// Formats `value` in decimal into `out` (at least 24 bytes), signal-safely.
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

// Closes every descriptor from 3 up in the child, so that the service
// inherits none of the application's or the library's (sockets, pipes and
// epoll descriptors of the runtime are not all close-on-exec), except
// `keep`. Only system calls: safe between fork and exec.
void CloseInheritedDescriptors(int descriptor_limit, int keep) {
#ifdef SYS_close_range
  const bool below_closed =
      keep == 3 || syscall(SYS_close_range, 3u, static_cast<unsigned>(keep - 1), 0u) == 0;
  if (below_closed && syscall(SYS_close_range, static_cast<unsigned>(keep + 1), ~0u, 0u) == 0) {
    return;
  }
#endif
  for (int fd = 3; fd < descriptor_limit; ++fd) {
    if (fd != keep) close(fd);
  }
}

int DescriptorLimit() {
  struct rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 65536;
  return static_cast<int>(limit.rlim_cur);
}

// The service starts with default signal handling whatever the application
// set: an ignored SIGCHLD or SIGTERM would be inherited through exec.
void ResetSignalsInChild() {
  struct sigaction action;
  memset(&action, 0, sizeof(action));
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int signal_number : {SIGCHLD, SIGTERM, SIGPIPE, SIGINT, SIGHUP}) {
    sigaction(signal_number, &action, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

int64_t NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

std::vector<std::string> CoreServiceArguments(int32_t min_port, int32_t max_port,
                                              const char* service_dir,
                                              const std::string& log_path, bool h5_mode) {
  const std::string program = std::string(service_dir ? service_dir : "./") + "/KivRtcCoreService";
  return {program,           "--minport", std::to_string(min_port), "--maxport",
          std::to_string(max_port), "--username", "default",        "--logpath",
          log_path,          h5_mode ? "--h5mode" : "",
          // The service ends when this process does, also when it dies before
          // the service could see its parent.
          "--parentpid",     std::to_string(getpid())};
}

CoreServiceChild::CoreServiceChild(pid_t pid, int pidfd) : pid_(pid), pidfd_(pidfd) {}

CoreServiceChild::~CoreServiceChild() {
  if (!HasExited()) Kill();
  if (pidfd_ >= 0) close(pidfd_);
}

bool CoreServiceChild::HasExited() { return WaitForExit(0); }

bool CoreServiceChild::WaitForExit(int timeout_ms) {
  const int64_t deadline = NowMs() + timeout_ms;
  while (!TryReap()) {
    const int64_t left = deadline - NowMs();
    if (left <= 0) return false;
    struct pollfd watch = {pidfd_, POLLIN, 0};
    const int ready = poll(&watch, 1, static_cast<int>(left));
    if (ready < 0 && errno != EINTR) return false;
    // The descriptor turns readable when the process has ended, which can be
    // before it may be reaped here (a tracer, such as a sanitizer's, still
    // holds it). Taking readable for reaped left a zombie behind; look again
    // shortly instead of spinning on the readable descriptor.
    if (ready == 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

bool CoreServiceChild::TryReap() {
  if (exited_) return true;
  if (pidfd_ >= 0) {
    siginfo_t info;
    memset(&info, 0, sizeof(info));
    if (syscall(SYS_waitid, P_PIDFD, pidfd_, &info, WEXITED | WNOHANG, nullptr) == 0) {
      if (info.si_pid != pid_) return false;  // Still running, or not reapable yet.
      exit_status_ = info.si_code == CLD_EXITED ? (info.si_status & 0xFF) << 8 : info.si_status;
    } else if (errno != ECHILD) {
      return false;
    }
    // ECHILD: the application's handler reaped it, or SIGCHLD is ignored.
  }
  // Without a descriptor it was reaped by someone else before it could be
  // watched.
  exited_ = true;
  char number[24];
  WriteText("** chiled ");
  WriteText(FormatInt(pid_, number));
  WriteText(" exit ** \n");
  gSubProcessPID.store(pid_);
  return true;
}

bool CoreServiceChild::Signal(int signal_number) {
  if (HasExited()) return false;
  return syscall(SYS_pidfd_send_signal, pidfd_, signal_number, nullptr, 0) == 0;
}

bool CoreServiceChild::Terminate() { return Signal(SIGTERM); }

void CoreServiceChild::Kill() {
  Signal(SIGKILL);
  if (!WaitForExit(kKillReapWaitMs)) {
    RTC_LOG(LS_ERROR) << "service " << pid_ << " did not end after SIGKILL";
  }
}

std::unique_ptr<CoreServiceChild> StartCoreService(int32_t min_port, int32_t max_port,
                                                   const char* service_dir,
                                                   const std::string& log_path, bool h5_mode,
                                                   int* error) {
  printf("StartCoreService %s \n", service_dir ? service_dir : "(null)");
  fflush(stdout);

  // Everything the child needs is prepared before it exists: after fork it
  // only writes, resets its signals, closes descriptors, execs and exits.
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

  // The child reports a failed exec through this pipe; a successful exec
  // closes it (close-on-exec), so the parent learns either at once.
  int exec_report[2];
  if (pipe2(exec_report, O_CLOEXEC) != 0) {
    if (error) *error = errno;
    perror("fork failed");
    return nullptr;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    close(exec_report[0]);
    ResetSignalsInChild();
    char number[24];
    ssize_t ignored = write(STDOUT_FILENO, banner, pid_mark);
    WriteText(FormatInt(getpid(), number));
    WriteText(banner + pid_mark + 2);
    CloseInheritedDescriptors(descriptor_limit, exec_report[1]);
    RemovePortShmOfEarlierPid();
    execv(argv[0], argv.data());
    const int exec_errno = errno;
    WriteText("end of progress execution \n");
    ignored = write(exec_report[1], &exec_errno, sizeof(exec_errno));
    (void)ignored;
    _exit(127);
  }
  close(exec_report[1]);
  if (pid < 0) {
    if (error) *error = errno;
    close(exec_report[0]);
    perror("fork failed");
    return nullptr;
  }
  printf("create a progress and pid is %d \n", pid);
  fflush(stdout);
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  auto child = std::make_unique<CoreServiceChild>(pid, pidfd);

  int exec_errno = 0;
  ssize_t got;
  do {
    got = read(exec_report[0], &exec_errno, sizeof(exec_errno));
  } while (got < 0 && errno == EINTR);
  close(exec_report[0]);
  if (got == static_cast<ssize_t>(sizeof(exec_errno))) {
    RTC_LOG(LS_ERROR) << "StartCoreService cannot run " << arguments[0] << ": "
                      << strerror(exec_errno);
    if (error) *error = exec_errno;
    child->WaitForExit(kKillReapWaitMs);
    return nullptr;
  }
  return child;
}

void KillCoreService(CoreServiceChild* child) {
  if (child != nullptr) child->Kill();
}

bool AwaitCoreServiceExit(CoreServiceChild* child, int timeout_ms) {
  const int64_t deadline = NowMs() + timeout_ms;
  for (;;) {
    // The reap (when it is due) writes gSubProcessPID before the line shows it.
    const bool exited = child->HasExited();
    printf("gSubProcessPID: %d, pid_: %d \n", static_cast<int>(gSubProcessPID.load()),
           static_cast<int>(child->pid()));
    fflush(stdout);
    if (exited) return true;
    const int64_t left = deadline - NowMs();
    if (left <= 0) return false;
    child->WaitForExit(static_cast<int>(left));
  }
}
